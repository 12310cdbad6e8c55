// Starts a program like a parent would (stdout and stderr on one pipe that it drains), and prints
// one line per run: wall time, the child's peak working set, what it printed and its exit code.
//   bench_harness [--repeat N] [--window] -- <command line>
//   bench_harness --desktop: makes sure the desktop process runs, then exits.
// With --window the run ends at the first complete paint of the child's window: a visible
// top-level window of the child whose own and whose children's update regions are all empty.
#include "services/unique.h"
#include "tests/support/child.h"

#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Measurement {
    double ms = 0;
    SIZE_T peak = 0;
    unsigned long long lines = 0;
    unsigned long long bytes = 0;
    DWORD exitCode = 1;
};

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// Wine answers for a live process only, so the peak is sampled while the child runs.
void SamplePeak(HANDLE process, SIZE_T& peak) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(process, &counters, sizeof counters) && counters.PeakWorkingSetSize > peak)
        peak = counters.PeakWorkingSetSize;
}

struct PaintCheck {
    DWORD processId;
    bool painted = false;
};

BOOL CALLBACK ChildUnpainted(HWND child, LPARAM pending) {
    if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(pending) = true;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CheckPainted(HWND window, LPARAM param) {
    auto* check = reinterpret_cast<PaintCheck*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != check->processId || !IsWindowVisible(window) || GetWindow(window, GW_OWNER)) return TRUE;
    if (GetUpdateRect(window, nullptr, FALSE)) return TRUE;
    bool pending = false;
    EnumChildWindows(window, ChildUnpainted, reinterpret_cast<LPARAM>(&pending));
    if (pending) return TRUE;
    check->painted = true;
    return FALSE;
}

bool WindowPainted(DWORD processId) {
    PaintCheck check{processId};
    EnumWindows(CheckPainted, reinterpret_cast<LPARAM>(&check));
    return check.painted;
}

void DrainPipe(HANDLE readEnd, Measurement& result) {
    std::vector<char> buffer(1 << 16);
    DWORD got = 0;
    while (ReadFile(readEnd, buffer.data(), DWORD(buffer.size()), &got, nullptr) && got > 0) {
        result.bytes += got;
        for (DWORD i = 0; i < got; ++i)
            result.lines += buffer[i] == '\n';
    }
}

// Reads on its own thread, so that the main thread can sample the child and watch its window.
struct Drainer {
    HANDLE readEnd;
    Measurement* result;
};

DWORD WINAPI DrainThread(void* param) {
    auto* drainer = static_cast<Drainer*>(param);
    DrainPipe(drainer->readEnd, *drainer->result);
    return 0;
}

bool RunOnce(const std::wstring& commandLine, bool window, Measurement& result) {
    double start = Now();
    Child child(commandLine);
    if (!child.Started()) return false;
    Drainer drainer{child.Output(), &result};
    UniqueHandle reader(CreateThread(nullptr, 0, DrainThread, &drainer, 0, nullptr));
    if (window) {
        while (!WindowPainted(child.Id())) {
            if (WaitForSingleObject(child.Process(), 0) == WAIT_OBJECT_0) return false;
            // Gently: each look is a round trip to the wineserver that the child needs as well.
            Sleep(1);
        }
        result.ms = Now() - start;
        SamplePeak(child.Process(), result.peak);
        TerminateProcess(child.Process(), 0);
    } else {
        while (WaitForSingleObject(child.Process(), 10) == WAIT_TIMEOUT)
            SamplePeak(child.Process(), result.peak);
    }
    WaitForSingleObject(reader.get(), INFINITE);
    WaitForSingleObject(child.Process(), INFINITE);
    if (!window) {
        result.ms = Now() - start;
        result.exitCode = child.Wait();
    } else {
        result.exitCode = 0;
    }
    return true;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    int repeat = 1;
    bool window = false;
    int i = 1;
    for (; i < argc; ++i) {
        std::wstring arg = argv[i];
        if (arg == L"--repeat" && i + 1 < argc)
            repeat = _wtoi(argv[++i]);
        else if (arg == L"--window")
            window = true;
        else if (arg == L"--desktop")
            return GetDesktopWindow() ? 0 : 1;
        else if (arg == L"--") {
            ++i;
            break;
        }
    }
    // The rest of our own command line, untouched, is the child's.
    std::wstring self = GetCommandLineW();
    size_t at = self.find(L" -- ");
    if (i >= argc || at == std::wstring::npos) {
        fwprintf(stderr, L"usage: bench_harness [--repeat N] [--window] -- <command line>\n");
        return 2;
    }
    std::wstring commandLine = self.substr(at + 4);
    for (int run = 0; run < repeat; ++run) {
        Measurement result;
        if (!RunOnce(commandLine, window, result)) {
            fwprintf(stderr, L"could not run: %ls\n", commandLine.c_str());
            return 1;
        }
        printf("run ms=%.3f peak=%llu lines=%llu bytes=%llu rc=%lu\n", result.ms,
               (unsigned long long)result.peak, result.lines, result.bytes, result.exitCode);
        fflush(stdout);
    }
    return 0;
}
