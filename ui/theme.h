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
void PaintCards(HWND window, HDC dc, HFONT font);
