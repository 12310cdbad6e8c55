// The setup window while a build floods it: the real window and the real build stage in window
// mode, in one process. While the build prints, a prober thread measures how long the window takes
// to answer (a sent WM_NULL, and a BM_CLICK posted to "Show details" until the window's size
// changes); afterwards the same on the idle window. Also: how fast the build's lines reach
// setup.log, and how fast they reach the pane (the outcome is shown only once the pane has every
// line, so its box marks the pane's end).
//   bench_window_flood <checkout folder> <folder whose python.exe floods> [--shown]
#include "bench/flood_job.h"
#include "install/stages.h"
#include "services/failed.h"
#include "services/log.h"
#include "services/process.h"
#include "services/report.h"
#include "ui/controls.h"
#include "ui/dpi.h"
#include "ui/focus.h"
#include "ui/main_window.h"
#include "ui/window_proc.h"
#include "ui/window_state.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

double Now() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

struct Latencies {
    std::vector<double> null, click;
};

int WindowHeight() {
    RECT rect{};
    GetWindowRect(MainWindow, &rect);
    return rect.bottom - rect.top;
}

// One probe of each kind; false when the window didn't answer within 10 s.
bool Probe(Latencies& latencies) {
    double start = Now();
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(MainWindow, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result)) return false;
    latencies.null.push_back(Now() - start);
    int before = WindowHeight();
    start = Now();
    PostMessageW(GetDlgItem(MainWindow, IDC_DETAILS_TOGGLE), BM_CLICK, 0, 0);
    while (WindowHeight() == before) {
        if (Now() - start > 10000) return false;
        Sleep(0);
    }
    latencies.click.push_back(Now() - start);
    return true;
}

void Print(const char* name, std::vector<double> values) {
    if (values.empty()) {
        printf(" %s_median=0 %s_worst=0 %s_count=0", name, name, name);
        return;
    }
    std::sort(values.begin(), values.end());
    printf(" %s_median=%.3f %s_worst=%.3f %s_count=%zu", name, values[values.size() / 2], name, values.back(),
           name, values.size());
}

BOOL CALLBACK PressOk(HWND window, LPARAM found) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (wcscmp(name, L"#32770") != 0 || !IsWindowVisible(window) || !GetDlgItem(window, IDOK)) return TRUE;
    PostMessageW(GetDlgItem(window, IDOK), BM_CLICK, 0, 0);
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    bool shown = argc > 3 && std::wstring(argv[3]) == L"--shown";
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    Job job = FloodJob(argv[1], argv[2]);
    WindowState window;
    CreateUiFont(window);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterMainWindowClass(instance) || !CreateMainWindow(window, instance, L"")) return 1;
    ShowWindow(MainWindow, SW_SHOW);
    if (shown) ShowDetails(window, true);
    UpdateWindow(MainWindow);

    SetBusy(window, true);

    std::atomic<double> workerEnd{0}, paneEnd{0};
    std::atomic<bool> flooding{true};
    double start = Now();
    std::thread worker([&] {
        try {
            RunBuild(job);
        } catch (const Failed& failed) {
            Log(failed.message);
        }
        CloseLog();
        workerEnd = Now();
        flooding = false;
        PostDone(true, {L"Done."});
    });
    Latencies busy, idle;
    std::thread prober([&] {
        Sleep(300);
        while (flooding && Probe(busy))
            Sleep(50);
        // The outcome's box: it opens once the pane has every line.
        for (bool found = false; !found; Sleep(1))
            EnumThreadWindows(GetWindowThreadProcessId(MainWindow, nullptr), PressOk, LPARAM(&found));
        paneEnd = Now();
        Sleep(300);
        for (int i = 0; i < 40 && Probe(idle); ++i)
            Sleep(50);
        PostMessageW(MainWindow, WM_CLOSE, 0, 0);
    });
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (HandleDialogKeys(window, message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    worker.join();
    prober.join();
    printf("window worker_ms=%.1f pane_ms=%.1f", workerEnd - start, paneEnd - start);
    Print("busy_null", busy.null);
    Print("busy_click", busy.click);
    Print("idle_null", idle.null);
    Print("idle_click", idle.click);
    printf("\n");
    return 0;
}
