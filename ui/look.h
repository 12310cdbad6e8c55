#pragma once
// The window's palette and the rules that turn a control's state into colours and sizes.
// Plain functions without windows, so that tests can check them with tables.
#include <windows.h>

#include <array>

inline constexpr COLORREF ColorWindow = RGB(0x0D, 0x0B, 0x0B);
inline constexpr COLORREF ColorCard = RGB(0x1B, 0x16, 0x16);
inline constexpr COLORREF ColorBorder = RGB(0x4A, 0x26, 0x26);
inline constexpr COLORREF ColorAccent = RGB(0xCC, 0x12, 0x12);
inline constexpr COLORREF ColorText = RGB(0xEC, 0xE4, 0xE0);
inline constexpr COLORREF ColorDimText = RGB(0x96, 0x86, 0x84);
inline constexpr COLORREF ColorDisabledText = RGB(0x5C, 0x50, 0x50);
inline constexpr COLORREF ColorBoxFill = RGB(0x18, 0x15, 0x13);
inline constexpr COLORREF ColorBrightText = RGB(0xFC, 0xF0, 0xEC);

// The colours the window paints with, by their roles: its own dark ones, or the system's while high
// contrast is on, which are drawn flat (no gradients) and add the push buttons' own colours.
struct Palette {
    bool system;
    COLORREF window, card, border, accent, text, dimText, disabledText, boxFill, brightText;
    COLORREF buttonFace, buttonText, highlightText;
    bool operator==(const Palette&) const = default;
};
inline constexpr Palette DarkPalette{false,          ColorWindow,     ColorCard,    ColorBorder,
                                     ColorAccent,    ColorText,       ColorDimText, ColorDisabledText,
                                     ColorBoxFill,   ColorBrightText, ColorCard,    ColorText,
                                     ColorBrightText};
// High contrast's colours (GetSysColor): window, window text, highlight, grey text, button face and
// text; the cards are the window, their frames and the hints its text.
Palette SystemPalette();

// The custom-draw item state bits the painting looks at.
struct ItemState {
    bool pressed = false;
    bool disabled = false;
    bool focused = false;
    bool hot = false;
};

// The two rows of the accent line along the top of a card, column i of a card `width` wide.
COLORREF CardAccentPixel(int row, int i, int width, const Palette& palette = DarkPalette);
// Height of the bold card title font made from a font of height `height`.
LONG CardTitleHeight(LONG height);

// Row i of a vertical gradient over `rows` rows, from `top` to `bottom`.
COLORREF GradientRow(COLORREF top, COLORREF bottom, int i, int rows);

struct GradientLook {
    COLORREF top, bottom, frame;
};
struct FlatLook {
    COLORREF fill, frame;
};
// The primary button while enabled; pressed wins over hot.
GradientLook PrimaryButtonLook(const ItemState& state, const Palette& palette = DarkPalette);
// Every other push button, and the primary one while disabled.
FlatLook PushButtonLook(const ItemState& state, const Palette& palette = DarkPalette);
COLORREF PushButtonTextColor(const ItemState& state, bool primary, const Palette& palette = DarkPalette);

// Side of the square box (or circle) of a check box or radio button `height` pixels high.
int CheckBoxSize(int height);
int CheckPenWidth(int box);
// The check mark's three points relative to the box's top-left corner.
std::array<POINT, 3> CheckMarkPoints(int box);
COLORREF CheckFrameColor(const ItemState& state, bool checked, const Palette& palette = DarkPalette);
COLORREF CheckMarkColor(const ItemState& state, const Palette& palette = DarkPalette);
COLORREF RadioDotColor(const ItemState& state, const Palette& palette = DarkPalette);
COLORREF CheckLabelColor(const ItemState& state, const Palette& palette = DarkPalette);
inline constexpr COLORREF CheckedBoxTop = RGB(0xF0, 0x3A, 0x30);
inline constexpr COLORREF CheckedBoxBottom = ColorAccent;
// The inside of a checked, enabled box, top row to bottom row.
GradientLook CheckedBoxLook(const Palette& palette = DarkPalette);

// The outline that shows the keyboard focus (inside a push button, around a label).
COLORREF FocusOutlineColor(bool primary, const Palette& palette = DarkPalette);

// Text colour of a static, edit or button control for its colour message.
COLORREF ControlTextColor(bool disabled, bool accent, bool dim, const Palette& palette = DarkPalette);
