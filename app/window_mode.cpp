#include "app/window_mode.h"

#include "app/options.h"
#include "services/caption.h"
#include "services/process.h"
#include "services/report.h"
#include "services/unique.h"
#include "ui/actions.h"
#include "ui/capture.h"
#include "ui/controls.h"
#include "ui/dpi.h"
#include "ui/field_names.h"
#include "ui/focus.h"
#include "ui/main_window.h"
#include "ui/window_proc.h"
#include "ui/window_state.h"

#include <commctrl.h>

static void StartUp(WindowState& window) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    SetUpJobObject();
    CreateUiFont(window);
}

// Draws the window once, lets the pending paint messages through and saves the picture.
static int Snapshot(const std::wstring& file) {
    UpdateWindow(MainWindow);
    MSG message;
    for (int i = 0; i < 50 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return CaptureWindowPng(MainWindow, file) ? 0 : 1;
}

static void RunMessageLoop(WindowState& window) {
    MSG message;
    for (BOOL got; (got = GetMessageW(&message, nullptr, 0, 0)) != 0;) {
        if (got == -1) continue;
        if (HandleDialogKeys(window, message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

int RunWindowMode(HINSTANCE instance, int showCommand, const std::vector<std::wstring>& args) {
    // Lives longer than the window, which finds it through its user data.
    WindowState window;
    StartUp(window);
    std::wstring updateFolder = LastOptionValue(args, L"--update");
    if (!RegisterMainWindowClass(instance) || !CreateMainWindow(window, instance, updateFolder)) {
        MessageBoxW(nullptr, L"Setup couldn't open its window.", SetupCaption, MB_ICONERROR);
        return 1;
    }
    ShowWindow(MainWindow, showCommand);
    // The window is painted whole first: COM (a good part of the start under Wine) is needed only
    // by the dialogs, the taskbar, the shortcut and the capture, which come later on this thread.
    RedrawWindow(MainWindow, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    ComApartment com;
    // The fields' names and descriptions need COM, which the window's first paint went without.
    AnnotateFields();
    std::wstring snapshot = FirstNonEmptyOptionValue(args, L"--snapshot");
    if (!snapshot.empty()) return Snapshot(snapshot);
    if (window.AutoUpdate) PostMessageW(MainWindow, WM_COMMAND, IDC_INSTALL, 0);
    RunMessageLoop(window);
    WaitForWorker(window);
    CloseJobObject();
    return 0;
}
