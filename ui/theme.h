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

void ApplyDarkTitleBar(HWND window);
// A frame `thickness` pixels wide just inside the rectangle.
void DrawFrame(HDC dc, const RECT& rect, COLORREF colour, int thickness);
void ApplyControlTheme(HWND control);

// ColorCard when the point (in the parent's client coordinates) lies on one of its cards.
COLORREF BackgroundAt(const std::vector<Card>& cards, HWND parent, POINT point);
// The colour under the centre of a control: one of the cards' or the window's.
COLORREF BackgroundUnder(const std::vector<Card>& cards, HWND control);

struct CtlColorAnswer {
    bool handled = false;
    HBRUSH brush = nullptr;
};
CtlColorAnswer OnCtlColor(const std::vector<Card>& cards, UINT message, HDC dc, HWND control);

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

    void Paint(HWND window, HDC dc, const RECT& area, UINT dpi, HFONT uiFont, HFONT titleFont);
    // The DPI or the fonts changed: the next paint draws the bitmap again.
    void Forget();

  private:
    bool Draw(HWND window, HDC reference, int width, int height, UINT dpi, HFONT uiFont, HFONT titleFont);
    Dib picture_;
    UINT dpi_ = 0; // that the picture was drawn for
};
