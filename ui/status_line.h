#pragma once
// The status line: the job's text on one line where it fits (where the window's design puts it),
// else on two in the room beside the buttons, the second ending in "..." when even that is too
// little; the tip over it then shows all of it.
#include <windows.h>

#include <cstddef>
#include <string>

// The status line's room at 96 DPI, and where a text of one line starts in it.
inline constexpr RECT StatusDesign = {12, 358, 422, 392};
inline constexpr int StatusLineTop = 364;

// Makes `status` (a static control) paint itself so, laid out for `dpi`; again at each new DPI.
void MakeStatusLine(HWND status, UINT dpi);
// Whether the status line shows all of its text.
bool StatusFits(HWND status);

// The status text as it is shown: one paragraph, each run of line breaks one space.
std::wstring StatusShown(const std::wstring& text);
// Where the first line of `text` ends when it is wrapped at words in `width` pixels with the font
// selected into `dc` (text.size() when all of it fits), and where the next line starts.
struct LineBreak {
    std::size_t end;
    std::size_t next;
};
LineBreak FirstLine(HDC dc, const std::wstring& text, int width);
