#include "app/window_mode.h"

#include "app/options.h"
#include "services/report.h"
#include "services/state.h"
#include "ui/capture.h"
#include "ui/controls.h"
#include "ui/main_window.h"
#include "ui/ui_state.h"

#include <commctrl.h>

static void StartUp() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    JobObject = CreateKillOnCloseJob();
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
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    return CaptureWindowPng(MainWindow, file) ? 0 : 1;
}

static void RunMessageLoop() {
    MSG message;
    for (BOOL got; (got = GetMessageW(&message, nullptr, 0, 0)) != 0;) {
        if (got == -1) continue;
        if (IsDialogMessageW(MainWindow, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

int RunWindowMode(HINSTANCE instance, int showCommand, const std::vector<std::wstring>& args) {
    StartUp();
    std::wstring updateFolder = LastOptionValue(args, L"--update");
    AutoUpdate = !updateFolder.empty();
    if (!RegisterMainWindowClass(instance) || !CreateMainWindow(instance, updateFolder)) {
        MessageBoxW(nullptr, L"Setup couldn't open its window.", SetupCaption, MB_ICONERROR);
        return 1;
    }
    ShowWindow(MainWindow, showCommand);
    std::wstring snapshot = FirstOptionValue(args, L"--snapshot");
    if (!snapshot.empty()) return Snapshot(snapshot);
    if (AutoUpdate) PostMessageW(MainWindow, WM_COMMAND, IDC_INSTALL, 0);
    RunMessageLoop();
    if (Worker.joinable()) Worker.join();
    JobObject.reset();
    CoUninitialize();
    return 0;
}
