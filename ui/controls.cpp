/*
 * Finds and reads the setup window's controls by identifier, and marks controls through window
 * properties.
 */
#include "ui/controls.h"

#include "services/report.h"

void Mark(HWND control, const wchar_t* mark) {
    SetPropW(control, mark, HANDLE(1));
}

bool IsMarked(HWND control, const wchar_t* mark) {
    return GetPropW(control, mark) != nullptr;
}

HWND Control(int id) {
    return GetDlgItem(MainWindow, id);
}

std::wstring ControlText(int id) {
    HWND control = Control(id);
    // One more character for the terminating null; the text is then cut to the length really
    // copied.
    std::wstring text(size_t(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(control, text.data(), int(text.size()))));
    return text;
}

bool IsChecked(int id) {
    return SendMessageW(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}
