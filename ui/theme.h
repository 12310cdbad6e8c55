#pragma once
#include "ui/gdi.h"
#include "ui/look.h"

#include <windows.h>

#include <string>
#include <vector>

// A group box replaced by a painted frame: no window, only a rectangle on its parent.
struct Card {
    HWND parent;
    RECT rect;
    std::wstring title;
};

// One brush per colour for the whole run; callers never delete it.
HBRUSH SolidBrush(COLORREF colour);

// Whether the window is to draw with the system's colours: high contrast is on (SPI_GETHIGHCONTRAST),
// or GRAVELORN_SETUP_HIGH_CONTRAST says 1 (0: off), which is how a test, or a user whose system
// can't switch it, asks for it.
bool HighContrastOn();

// The dark title bar; with the system's palette the system's own.
void ApplyDarkTitleBar(HWND window, const Palette& palette = DarkPalette);
// A frame `thickness` pixels wide just inside the rectangle.
void DrawFrame(HDC dc, const RECT& rect, COLORREF colour, int thickness);
// The dark themes and the progress bar's colours (with the system's palette, the system's themes).
void ApplyControlTheme(HWND control, const Palette& palette = DarkPalette);

// The card colour when the point (in the parent's client coordinates) lies on one of its cards,
// else the window's.
COLORREF BackgroundAt(const std::vector<Card>& cards, HWND parent, POINT point,
                      const Palette& palette = DarkPalette);
// The colour under the centre of a control: one of the cards' or the window's.
COLORREF BackgroundUnder(const std::vector<Card>& cards, HWND control, const Palette& palette = DarkPalette);

struct CtlColorAnswer {
    bool handled = false;
    HBRUSH brush = nullptr;
};
CtlColorAnswer OnCtlColor(const std::vector<Card>& cards, const Palette& palette, UINT message, HDC dc,
                          HWND control);

// A static text of the window that is painted, not a window: its 96-DPI rectangle, its text, and
// whether it is the header's title (the title font, accent colour) or plain (the UI font, text colour).
struct Label {
    RECT design;
    std::wstring text;
    bool title;
};

// The window's own painting: its background, the header's icon and labels and the cards, drawn
// once per size and DPI into a bitmap that every paint, and every control that asks for its
// background, copies from. UI thread only.
class WindowBackdrop {
  public:
    // Added while the window is built; the cards move (in client pixels) when the DPI changes.
    std::vector<Card> Cards;
    std::vector<Label> Labels;
    // The header's icon (icon resource 1), painted at this 96-DPI rectangle's scaled size.
    RECT HeaderIcon{};

    // What the picture is drawn for: the DPI, the fonts, the layout's growth and the colours.
    struct Look {
        UINT dpi;
        HFONT uiFont;
        HFONT titleFont;
        int growth;
        const Palette& palette;
    };
    void Paint(HWND window, HDC dc, const RECT& area, const Look& look);
    // The DPI, the fonts, the growth or the colours changed: the next paint draws the bitmap again.
    void Forget();

  private:
    bool Draw(HWND window, HDC reference, int width, int height, const Look& look);
    Dib picture_;
    UINT dpi_ = 0; // that the picture was drawn for
};
