/*
 * Gives the controls in WithTips a tooltip that has text only while they can't show theirs in
 * full. AddTextTips registers them with a text callback, so the tooltip asks when it needs the
 * text; OnTipText then has ShowsWholeText measure the control and answers with an empty text or
 * the full one. A changed text therefore needs no new registration.
 */
#include "ui/tips.h"

#include "services/report.h"
#include "ui/controls.h"
#include "ui/layout.h"
#include "ui/owner_draw.h"
#include "ui/status_line.h"
#include "ui/window_state.h"

#include <commctrl.h>

#include <string>

static constexpr int WithTips[] = {IDC_STATUS,        IDC_SOURCE_HINT, IDC_SPACE_HINT, IDC_SOURCE_ISO,
                                   IDC_SOURCE_FOLDER, IDC_SHORTCUT,    IDC_FREE_SPACE, IDC_DELETE_ISO};

// The controls have to exist by now, as each tool stores its control's window handle.
void AddTextTips(WindowState& state) {
    HWND tips = CreateWindowExW(
        WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, MainWindow, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!tips) return;
    // Wrapped at about the width of the window's hints, so that a long text is a readable block.
    SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, Scale(480, state.WindowDpi));
    for (int id : WithTips) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = MainWindow;
        // The handle serves as the tool's id, which is how OnTipText gets the control back from
        // idFrom.
        tool.uId = UINT_PTR(Control(id));
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        SendMessageW(tips, TTM_ADDTOOLW, 0, LPARAM(&tool));
    }
}

// A static's one line (the hints) shows all of its text.
static bool LineFits(HWND control) {
    RECT client{};
    GetClientRect(control, &client);
    std::wstring text = ControlText(GetDlgCtrlID(control));
    WindowDc dc(control);
    // A DC starts with the system's default font, so the control's own is selected before
    // measuring.
    Selection font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT extent{0, 0, 0, 0};
    DrawTextW(dc.get(), text.c_str(), int(text.size()), &extent, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return extent.right <= client.right;
}

static bool ShowsWholeText(const WindowState& state, HWND control) {
    switch (GetDlgCtrlID(control)) {
    case IDC_STATUS: return StatusFits(control);
    case IDC_SOURCE_HINT:
    case IDC_SPACE_HINT: return LineFits(control);
    default: return CheckLabelFits(control, state.WindowDpi);
    }
}

bool OnTipText(WindowState& state, NMHDR* header) {
    if (!header || header->code != UINT(TTN_GETDISPINFOW)) return false;
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
    auto control = reinterpret_cast<HWND>(header->idFrom);
    // An empty text means no tip, and this answer stands unless the control's text turns out to be
    // cut.
    info->szText[0] = L'\0';
    info->lpszText = info->szText;
    if (!IsWindow(control) || ShowsWholeText(state, control)) return true;
    // The tip keeps the pointer until it asks again.
    state.TipText = ControlText(GetDlgCtrlID(control));
    // A label's mnemonic mark is no text of its own.
    if (GetDlgCtrlID(control) != IDC_STATUS && GetDlgCtrlID(control) != IDC_SOURCE_HINT &&
        GetDlgCtrlID(control) != IDC_SPACE_HINT)
        std::erase(state.TipText, L'&');
    info->lpszText = state.TipText.data();
    return true;
}
