#pragma once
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
extern std::vector<Card> Cards;

// One brush per colour for the whole run; callers never delete it.
HBRUSH SolidBrush(COLORREF colour);

void ApplyDarkTitleBar(HWND window);
// A frame `thickness` pixels wide just inside the rectangle.
void DrawFrame(HDC dc, const RECT& rect, COLORREF colour, int thickness);
void ApplyControlTheme(HWND control);
void AddCard(HWND parent, const RECT& rect, const wchar_t* title);

// ColorCard when the point (in the parent's client coordinates) lies on one of its cards.
COLORREF BackgroundAt(const std::vector<Card>& cards, HWND parent, POINT point);
// The colour under the centre of a control: a card's or the window's.
COLORREF BackgroundUnder(HWND control);

struct CtlColorAnswer {
    bool handled = false;
    HBRUSH brush = nullptr;
};
CtlColorAnswer OnCtlColor(UINT message, HDC dc, HWND control);

// A static text of the window that is painted, not a window: its 96-DPI rectangle, its text, and
// whether it is the header's title (TitleFont, accent colour) or plain (UiFont, text colour).
struct Label {
    RECT design;
    std::wstring text;
    bool title;
};
extern std::vector<Label> Labels;
void AddLabel(const RECT& design, const wchar_t* text, bool title);
// The header's icon (icon resource 1), painted at this 96-DPI rectangle's scaled size.
void SetHeaderIcon(const RECT& design);

// The window's own painting: its background, the header's icon and labels and the cards, drawn
// once per size and DPI into a bitmap that every paint, and every control that asks for its
// background, copies from.
void PaintBackdrop(HWND window, HDC dc, const RECT& area, HFONT uiFont, HFONT titleFont);
// The DPI or the fonts changed: the next paint draws the bitmap again.
void ForgetBackdrop();
