#include "services/report.h"

#include "services/state.h"
#include "services/text.h"

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <memory>

std::ofstream LogStream;
std::mutex LogMutex;
std::wstring CurrentStatus;
double LastProgress = -1.0;
double ProgressBase = 0.0;
double ProgressSpan = 0.0;

void ConsoleWrite(const std::wstring& line) {
    if (ConsoleOut == nullptr || ConsoleOut == INVALID_HANDLE_VALUE) return;
    std::string bytes = ToUtf8(line) + '\n';
    DWORD written = 0;
    WriteFile(ConsoleOut, bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

// A full message queue refuses posts (about 10,000 messages); a fast build must then wait for the
// window rather than lose lines or the outcome. A window that is gone gets nothing.
static bool PostWaiting(UINT message, WPARAM wParam, LPARAM lParam) {
    for (;;) {
        if (PostMessageW(MainWindow, message, wParam, lParam)) return true;
        if (GetLastError() != ERROR_NOT_ENOUGH_QUOTA || !IsWindow(MainWindow)) return false;
        Sleep(1);
    }
}

static void PostText(UINT message, WPARAM wParam, const std::wstring& text) {
    auto copy = std::make_unique<std::wstring>(text);
    if (PostWaiting(message, wParam, reinterpret_cast<LPARAM>(copy.get()))) copy.release();
}

std::string LogFileBytes(const std::wstring& line) {
    std::string utf8 = ToUtf8(line);
    std::string bytes;
    bytes.reserve(utf8.size() + 2);
    for (char c : utf8) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    bytes += "\r\n";
    return bytes;
}

void Log(const std::wstring& line) {
    {
        std::lock_guard lock(LogMutex);
        if (LogStream.is_open() && LogStream.good()) {
            std::string bytes = LogFileBytes(line);
            LogStream.write(bytes.data(), std::streamsize(bytes.size()));
            LogStream.flush();
        }
    }
    if (ConsoleMode)
        ConsoleWrite(line);
    else
        PostText(MsgLog, 0, line);
}

void PostToUi(UINT message, const std::wstring& text, WPARAM wParam) {
    if (!ConsoleMode) {
        PostText(message, wParam, text);
        return;
    }
    if (message == MsgStatus) {
        CurrentStatus = text;
        ReportProgress(0.0);
    } else if (message == MsgLog) {
        ConsoleWrite(text);
    }
}

void Stage(const std::wstring& title) {
    Log(L"== " + title);
    PostToUi(MsgStatus, title, 0);
}

std::wstring ProgressLine(double overall, const std::wstring& status) {
    wchar_t figure[32];
    swprintf(figure, 32, L"progress %.3f ", overall);
    return figure + status;
}

void ReportProgress(double fraction) {
    double c = std::clamp(fraction, 0.0, 1.0);
    double a = std::clamp(ProgressSpan * c + ProgressBase, 0.0, 1.0);
    if (fraction > 0 && a < LastProgress + 0.005) return;
    a = std::max(a, LastProgress);
    LastProgress = a;
    ConsoleWrite(ProgressLine(a, CurrentStatus));
}

void ReportStepProgress(int percent) {
    if (!ConsoleMode)
        PostWaiting(MsgProgress, WPARAM(INT_PTR(percent)), 0);
    else if (percent >= 0)
        ReportProgress(percent / 100.0);
}

void ShowUnmeasuredProgress() {
    if (!ConsoleMode) PostWaiting(MsgProgress, WPARAM(INT_PTR(-1)), 0);
}

bool AskYesNo(const std::wstring& question) {
    return MessageBoxW(MainWindow, question.c_str(), SetupCaption, MB_YESNO | MB_ICONWARNING) == IDYES;
}

void PostDone(bool success, const std::wstring& message) {
    if (!ConsoleMode) PostText(MsgDone, success ? 1 : 0, message);
}

void OpenLog(const std::wstring& path) {
    std::lock_guard lock(LogMutex);
    LogStream.clear();
    // Binary, because line ends are written as CR LF by LogFileBytes itself.
    LogStream.open(std::filesystem::path(path), std::ios::out | std::ios::app | std::ios::binary);
}

void CloseLog() {
    std::lock_guard lock(LogMutex);
    if (LogStream.is_open()) LogStream.close();
    LogStream.clear();
}
