#pragma once
#include "ui/gdi.h"
#include "ui/theme.h"

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

// What painting the window's buttons needs of the window.
struct ButtonPainting {
    UINT dpi;
    // Whether focus and the mnemonics' underlines are shown (the keyboard cues).
    bool keyboardCues;
    // Behind the check boxes and radio buttons.
    const std::vector<Card>& cards;
    // The primary button's caption is bold, in the button's own font; kept between paints.
    BoldFont& primaryFont;
    const Palette& palette;
};

struct CustomDrawAnswer {
    bool handled = false;
    LRESULT result = 0;
};
// Paints push buttons, check boxes and radio buttons in the palette's colours.
CustomDrawAnswer OnCustomDraw(const NMHDR* header, const ButtonPainting& painting);
void DrawPushButton(const NMCUSTOMDRAW& draw, HWND button, const ButtonPainting& painting);
void DrawCheckOrRadio(const NMCUSTOMDRAW& draw, HWND button, bool radio, const ButtonPainting& painting);

// A check box marked so (WrapsMark) wraps its label at words over rows as high as a one-line box
// (CheckRowHeight at 96 DPI), its box beside the first; any other keeps one line, ending in "...".
inline constexpr int CheckRowHeight = 20;
// Where the label of a check box or radio button `control` lies, for rows `rowHeight` high.
RECT CheckLabelRoom(const RECT& control, int rowHeight, UINT dpi);
// The lines `text` takes in `width` pixels with the font selected into `dc`, wrapped at words
// ("&" marks a mnemonic, as in the labels).
int LabelLines(HDC dc, const std::wstring& text, int width);
// The label shows all of its text: on its one line, or in the rows of a wrapping box.
bool CheckLabelFits(HWND button, UINT dpi);
