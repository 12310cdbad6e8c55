#pragma once
#include "ui/gdi.h"
#include "ui/theme.h"

#include <windows.h>
#include <commctrl.h>

#include <vector>

// What painting the window's buttons needs of the window.
struct ButtonPainting {
    UINT dpi;
    // Whether focus is shown (the keyboard cues).
    bool keyboardCues;
    // Behind the check boxes and radio buttons.
    const std::vector<Card>& cards;
    // The primary button's caption is bold, in the button's own font; kept between paints.
    BoldFont& primaryFont;
};

struct CustomDrawAnswer {
    bool handled = false;
    LRESULT result = 0;
};
// Paints push buttons, check boxes and radio buttons in the theme's colours.
CustomDrawAnswer OnCustomDraw(const NMHDR* header, const ButtonPainting& painting);
void DrawPushButton(const NMCUSTOMDRAW& draw, HWND button, const ButtonPainting& painting);
void DrawCheckOrRadio(const NMCUSTOMDRAW& draw, HWND button, bool radio, const ButtonPainting& painting);
