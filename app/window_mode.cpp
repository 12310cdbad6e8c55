#include "app/window_mode.h"

#include "app/options.h"
#include "services/caption.h"
#include "services/process.h"
#include "services/report.h"
#include "services/unique.h"
#include "ui/actions.h"
#include "ui/capture.h"
#include "ui/controls.h"
#include "ui/main_window.h"
#include "ui/window_proc.h"

#include <commctrl.h>

static void StartUp() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    SetUpJobObject();
    CreateUiFont();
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

static void RunMessageLoop() {
    MSG message;
    for (BOOL got; (got = GetMessageW(&message, nullptr, 0, 0)) != 0;) {
        if (got == -1) continue;
        if (HandleDialogKeys(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

int RunWindowMode(HINSTANCE instance, int showCommand, const std::vector<std::wstring>& args) {
    StartUp();
    std::wstring updateFolder = LastOptionValue(args, L"--update");
    if (!RegisterMainWindowClass(instance) || !CreateMainWindow(instance, updateFolder)) {
        MessageBoxW(nullptr, L"Setup couldn't open its window.", SetupCaption, MB_ICONERROR);
        return 1;
    }
    ShowWindow(MainWindow, showCommand);
    // The window is painted whole first: COM (a good part of the start under Wine) is needed only
    // by the dialogs, the taskbar, the shortcut and the capture, which come later on this thread.
    RedrawWindow(MainWindow, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    ComApartment com;
    std::wstring snapshot = FirstNonEmptyOptionValue(args, L"--snapshot");
    if (!snapshot.empty()) return Snapshot(snapshot);
    if (AutoUpdate) PostMessageW(MainWindow, WM_COMMAND, IDC_INSTALL, 0);
    RunMessageLoop();
    WaitForWorker();
    CloseJobObject();
    return 0;
}
