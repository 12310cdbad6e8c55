/*
 * Makes a static control paint its text on one or two lines. MakeStatusLine puts StatusProc in
 * front of the control, and from then on each paint reads the control's text afresh, turns it into
 * one paragraph, has FirstLine split it and draws the parts. StatusFits goes through the same
 * LayOut without drawing, so its answer agrees with what is painted. Nothing is kept between
 * paints but the DPI, which travels as the subclass's reference data.
 */
#include "ui/status_line.h"

#include "ui/gdi.h"
#include "ui/layout.h"

#include <commctrl.h>

// Breaks at either end vanish instead of becoming spaces: "\r\nA\r\n\r\nB\n" gives "A B".
std::wstring StatusShown(const std::wstring& text) {
    std::wstring shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'\r' && text[i] != L'\n') {
            shown += text[i];
            continue;
        }
        while (i + 1 < text.size() && (text[i + 1] == L'\r' || text[i + 1] == L'\n'))
            ++i;
        if (!shown.empty() && i + 1 < text.size()) shown += L' ';
    }
    return shown;
}

LineBreak FirstLine(HDC dc, const std::wstring& text, int width) {
    int fit = 0;
    SIZE size{};
    // A failed measurement counts as a fit, so the text stays whole on one line.
    if (!GetTextExtentExPointW(dc, text.c_str(), int(text.size()), width, &fit, nullptr, &size))
        return {text.size(), text.size()};
    std::size_t end = std::size_t(fit);
    if (end >= text.size()) return {text.size(), text.size()};
    // Back to the last space that fits; a word longer than the line is broken where it has to be.
    std::size_t space = text.rfind(L' ', end);
    // The search starts at the first character that didn't fit, so a word ending right at the edge
    // stays whole: "copy files now" with 10 fitting characters is cut at 10 and goes on at 11. A
    // space at index 0 is passed over, as it would leave the first line empty.
    if (space != std::wstring::npos && space > 0) end = space;
    std::size_t next = end;
    while (next < text.size() && text[next] == L' ')
        ++next;
    while (end > 0 && text[end - 1] == L' ')
        --end;
    return {end, next};
}

namespace {

struct StatusLayout {
    std::wstring first, second;
    RECT firstLine, secondLine;
    bool fits;
};

// The font must already be selected into `dc`, since the measuring depends on it. secondLine is
// set only when `second` has text.
StatusLayout LayOut(HWND status, HDC dc, UINT dpi) {
    RECT client{};
    GetClientRect(status, &client);
    std::wstring text(std::size_t(GetWindowTextLengthW(status)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(status, text.data(), int(text.size()))));
    text = StatusShown(text);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    int line = metrics.tmHeight;
    LineBreak cut = FirstLine(dc, text, client.right);
    StatusLayout layout;
    layout.first = text.substr(0, cut.end);
    layout.second = text.substr(cut.next);
    if (layout.second.empty()) {
        int top = Scale(StatusLineTop, dpi) - Scale(StatusDesign.top, dpi);
        layout.firstLine = {0, top, client.right, top + line};
        layout.fits = true;
        return layout;
    }
    int top = (client.bottom - 2 * line) / 2;
    layout.firstLine = {0, top, client.right, top + line};
    layout.secondLine = {0, top + line, client.right, top + 2 * line};
    RECT rest{0, 0, 0, 0};
    DrawTextW(dc, layout.second.c_str(), int(layout.second.size()), &rest,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    layout.fits = rest.right <= client.right;
    return layout;
}

void Paint(HWND status, HDC dc, UINT dpi) {
    RECT client{};
    GetClientRect(status, &client);
    // The colours are the window's answer to the static's question, as for any static.
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessageW(GetParent(status), WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(status)));
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
    Selection font(dc, reinterpret_cast<HFONT>(SendMessageW(status, WM_GETFONT, 0, 0)));
    // Set after the colour message, because OnCtlColor leaves the DC opaque.
    SetBkMode(dc, TRANSPARENT);
    StatusLayout layout = LayOut(status, dc, dpi);
    constexpr UINT format = DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP;
    DrawTextW(dc, layout.first.c_str(), int(layout.first.size()), &layout.firstLine, format);
    if (!layout.second.empty())
        DrawTextW(dc, layout.second.c_str(), int(layout.second.size()), &layout.secondLine,
                  format | DT_END_ELLIPSIS);
}

LRESULT CALLBACK StatusProc(HWND status, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                            DWORD_PTR dpi) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(status, &paint);
        Paint(status, dc, UINT(dpi));
        EndPaint(status, &paint);
        return 0;
    }
    case WM_PRINTCLIENT: Paint(status, reinterpret_cast<HDC>(wParam), UINT(dpi)); return 0;
    case WM_ERASEBKGND: return 1;
    // A new text may take another number of lines: all of the line is painted again.
    case WM_SETTEXT: {
        LRESULT result = DefSubclassProc(status, message, wParam, lParam);
        InvalidateRect(status, nullptr, FALSE);
        return result;
    }
    case WM_NCDESTROY: RemoveWindowSubclass(status, StatusProc, id); break;
    default: break;
    }
    return DefSubclassProc(status, message, wParam, lParam);
}

} // namespace

void MakeStatusLine(HWND status, UINT dpi) {
    // The same procedure and id as before only replace the DPI, so a second call adds no second
    // layer.
    SetWindowSubclass(status, StatusProc, 1, dpi);
    InvalidateRect(status, nullptr, FALSE);
}

bool StatusFits(HWND status) {
    WindowDc dc(status);
    Selection font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(status, WM_GETFONT, 0, 0)));
    // Any DPI will do: it only moves a single line's top and has no part in `fits`.
    return LayOut(status, dc.get(), USER_DEFAULT_SCREEN_DPI).fits;
}
