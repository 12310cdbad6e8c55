/*
 * Remembers which control has the keyboard and decides whether keyboard cues are drawn. OnActivate
 * stores the focused control when the window goes inactive, and RestoreFocus brings it back or
 * falls back to FirstFocus. Key presses only turn the cues on; WM_UPDATEUISTATE can also turn them
 * off.
 */
#include "ui/focus.h"

#include "services/report.h"
#include "ui/controls.h"
#include "ui/window_state.h"

HWND FirstFocus() {
    // A disabled field is passed over even when empty, as the source is while an update is
    // offered.
    for (int id : {IDC_SOURCE_PATH, IDC_FOLDER_PATH})
        if (IsWindowEnabled(Control(id)) && GetWindowTextLengthW(Control(id)) == 0) return Control(id);
    return Control(IDC_INSTALL);
}

static bool CanTakeFocus(HWND control) {
    return control && IsWindow(control) && IsWindowVisible(control) && IsWindowEnabled(control);
}

void RestoreFocus(WindowState& state) {
    if (!CanTakeFocus(state.RememberedFocus)) state.RememberedFocus = FirstFocus();
    SetFocus(state.RememberedFocus);
}

LRESULT OnActivate(WindowState& state, HWND window, WPARAM wParam) {
    if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(window, focus)) state.RememberedFocus = focus;
    } else if (!HIWORD(wParam)) {
        // Not for a minimized window, which has a nonzero high word here.
        RestoreFocus(state);
    }
    return 0;
}

bool KeyboardCuesAlwaysShown() {
    BOOL always = FALSE;
    SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &always, 0);
    return always != FALSE;
}

static bool MovesFocus(WPARAM key) {
    return key == VK_TAB || key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN ||
           key == VK_MENU;
}

static void ShowKeyboardCues(WindowState& state, bool shown) {
    if (shown == state.KeyboardCues) return;
    state.KeyboardCues = shown;
    RedrawWindow(MainWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

bool HandleDialogKeys(WindowState& state, MSG& message) {
    // Looked at before IsDialogMessageW, which may consume the key. Alt arrives as WM_SYSKEYDOWN.
    if ((message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) && MovesFocus(message.wParam))
        ShowKeyboardCues(state, true);
    return IsDialogMessageW(MainWindow, &message);
}

LRESULT OnUpdateUiState(WindowState& state, HWND window, WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) & UISF_HIDEFOCUS) {
        // The flag is a hiding one, so clearing it shows the cues and setting it hides them,
        // unless the system always shows them.
        if (LOWORD(wParam) == UIS_CLEAR) ShowKeyboardCues(state, true);
        if (LOWORD(wParam) == UIS_SET && !KeyboardCuesAlwaysShown()) ShowKeyboardCues(state, false);
    }
    return DefWindowProcW(window, WM_UPDATEUISTATE, wParam, lParam);
}
