/*
 * Chooses the colours and a few sizes for the window's cards, buttons, check boxes and labels,
 * without drawing anything. The colour functions depend only on the item's state and the palette
 * passed in; a palette with its system flag set takes them to the system's colours instead of the
 * fixed ones. PrimaryButtonLook builds on PushButtonLook in that case, and the gradient functions
 * give one pixel or row per call.
 */
#include "ui/look.h"

#include <algorithm>

// The values go by position, so their order must stay that of Palette's declaration.
Palette SystemPalette() {
    COLORREF window = GetSysColor(COLOR_WINDOW), text = GetSysColor(COLOR_WINDOWTEXT);
    return {true,
            window,
            window,
            text,
            GetSysColor(COLOR_HIGHLIGHT),
            text,
            text,
            GetSysColor(COLOR_GRAYTEXT),
            window,
            GetSysColor(COLOR_HIGHLIGHTTEXT),
            GetSysColor(COLOR_BTNFACE),
            GetSysColor(COLOR_BTNTEXT),
            GetSysColor(COLOR_HIGHLIGHTTEXT)};
}

// Cuts the fraction off and doesn't clamp: callers must stay within 0 to 255.
static BYTE Channel(double value) {
    return BYTE(int(value));
}

COLORREF CardAccentPixel(int row, int i, int width, const Palette& palette) {
    // High contrast draws the card's frame there.
    if (palette.system) return row == 0 ? palette.border : palette.card;
    // Keeps the divisor from being zero at width 1.
    double d = width >= 3 ? width - 1 : 1;
    // The fade ends about 71% of the way across: at width 141, pixel 50 is halfway (red 139 in row
    // 0) and from pixel 100 on the colour stays the same.
    double t = std::min(1.0, 1.4 * i / d);
    if (row == 0) return RGB(Channel(204 - 130 * t), Channel(18 + 20 * t), Channel(18 + 20 * t));
    return RGB(Channel(106 - 79 * t), Channel(20 + 2 * t), Channel(20 + 2 * t));
}

// A negative font height means character height and is kept; zero or a positive one is replaced by
// -12.
LONG CardTitleHeight(LONG height) {
    return height < 0 ? height : -12;
}

static double Mix(int top, int bottom, double t) {
    return top + (bottom - top) * t;
}

// The last row gets exactly the bottom colour: of 5 rows, row 2 lies halfway, so red 196 over 112
// gives 154. A single row gets the top colour.
COLORREF GradientRow(COLORREF top, COLORREF bottom, int i, int rows) {
    double d = rows >= 3 ? rows - 1 : 1;
    double t = std::min(1.0, i / d);
    return RGB(Channel(Mix(GetRValue(top), GetRValue(bottom), t)),
               Channel(Mix(GetGValue(top), GetGValue(bottom), t)),
               Channel(Mix(GetBValue(top), GetBValue(bottom), t)));
}

static constexpr COLORREF HotFrame = RGB(0xFF, 0xE2, 0xA0);
static constexpr COLORREF PrimaryFrame = RGB(0x78, 0x1E, 0x00);

GradientLook PrimaryButtonLook(const ItemState& state, const Palette& palette) {
    if (palette.system) {
        FlatLook flat = PushButtonLook(state, palette);
        // Equal top and bottom colours make the gradient a flat fill.
        return {flat.fill, flat.fill, flat.frame};
    }
    // Pressed is tested before hot, so a pressed button under the pointer keeps the dark fill and
    // only its frame lights up.
    if (state.pressed)
        return {RGB(0x60, 0x04, 0x04), RGB(0x3C, 0x02, 0x02), state.hot ? HotFrame : PrimaryFrame};
    if (state.hot) return {RGB(0xEC, 0x28, 0x22), RGB(0x8C, 0x08, 0x08), HotFrame};
    return {RGB(0xC4, 0x14, 0x12), RGB(0x70, 0x04, 0x04), PrimaryFrame};
}

// Disabled comes before pressed, and pressed before hot; focus changes only the frame.
FlatLook PushButtonLook(const ItemState& state, const Palette& palette) {
    if (palette.system) {
        if (state.disabled) return {palette.buttonFace, palette.disabledText};
        if (state.pressed) return {palette.accent, palette.buttonText};
        return {palette.buttonFace, state.focused || state.hot ? palette.accent : palette.buttonText};
    }
    if (state.disabled) return {ColorCard, ColorBorder};
    if (state.pressed) return {RGB(0x46, 0x26, 0x12), state.focused || state.hot ? ColorAccent : ColorBorder};
    if (state.hot) return {RGB(0x2E, 0x1E, 0x1E), ColorAccent};
    return {RGB(0x26, 0x22, 0x1F), state.focused ? ColorAccent : ColorBorder};
}

COLORREF PushButtonTextColor(const ItemState& state, bool primary, const Palette& palette) {
    if (state.disabled) return palette.disabledText;
    // Must go with PushButtonLook, which fills a pressed button with the highlight colour: the
    // text needs that colour's partner to stay readable.
    if (palette.system) return state.pressed ? palette.highlightText : palette.buttonText;
    return primary ? ColorBrightText : ColorText;
}

// A height of 24 gives 16 (16.8 cut down). Results under 13 become 12, the smallest box.
int CheckBoxSize(int height) {
    int s = std::min(int(0.7 * height), height - 4);
    return s >= 13 ? s : 12;
}

// A seventh of the box, but at least 2: a box of 16 gets 2, one of 21 gets 3.
int CheckPenWidth(int box) {
    return box / 7 >= 3 ? box / 7 : 2;
}

// Percentages of the box from its top left corner, in stroke order. A box of 16 gives (3,8),
// (6,11) and (12,4); the size must not be negative, as it is taken as unsigned.
std::array<POINT, 3> CheckMarkPoints(int box) {
    unsigned n = unsigned(box);
    return {{{LONG(22 * n / 100), LONG(52 * n / 100)},
             {LONG(42 * n / 100), LONG(72 * n / 100)},
             {LONG(78 * n / 100), LONG(30 * n / 100)}}};
}

COLORREF CheckFrameColor(const ItemState& state, bool checked, const Palette& palette) {
    if (state.disabled) return palette.system ? palette.disabledText : palette.border;
    // The system palette ignores `checked` here; CheckedBoxLook's fill marks the checked box.
    if (palette.system) return state.focused || state.hot ? palette.accent : palette.text;
    return checked || state.focused || state.hot ? palette.accent : palette.border;
}

GradientLook CheckedBoxLook(const Palette& palette) {
    if (palette.system) return {palette.accent, palette.accent, palette.accent};
    return {CheckedBoxTop, CheckedBoxBottom, ColorAccent};
}

COLORREF CheckMarkColor(const ItemState& state, const Palette& palette) {
    if (state.disabled) return palette.disabledText;
    // The mark lies on CheckedBoxLook's accent fill, hence the highlight's text colour in high
    // contrast.
    return palette.system ? palette.highlightText : palette.brightText;
}

COLORREF RadioDotColor(const ItemState& state, const Palette& palette) {
    if (state.disabled) return palette.disabledText;
    return palette.system ? palette.text : palette.accent;
}

COLORREF CheckLabelColor(const ItemState& state, const Palette& palette) {
    if (state.disabled) return palette.disabledText;
    return state.hot && !palette.system ? RGB(0xFF, 0xEC, 0xD6) : palette.text;
}

COLORREF FocusOutlineColor(bool primary, const Palette& palette) {
    if (palette.system) return primary ? palette.buttonText : palette.text;
    return primary ? palette.brightText : palette.text;
}

COLORREF ControlTextColor(bool disabled, bool accent, bool dim, const Palette& palette) {
    // Disabled overrides both flags, and accent wins over dim when both are set.
    if (disabled) return palette.disabledText;
    // High contrast has no accent or dim text: all of it is the window's text.
    if (accent) return palette.system ? palette.text : palette.accent;
    return dim ? palette.dimText : palette.text;
}
