#pragma once
#include <windows.h>
#include <commctrl.h>

struct CustomDrawAnswer {
    bool handled = false;
    LRESULT result = 0;
};
// Paints push buttons, check boxes and radio buttons in the theme's colours.
CustomDrawAnswer OnCustomDraw(const NMHDR* header);
void DrawPushButton(const NMCUSTOMDRAW& draw, HWND button);
void DrawCheckOrRadio(const NMCUSTOMDRAW& draw, HWND button, bool radio);
