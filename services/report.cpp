#include "services/report.h"

#include "services/state.h"
#include "services/text.h"

#include <algorithm>
#include <cwchar>
#include <memory>

AppendStream LogStream;
std::mutex LogMutex;
std::wstring CurrentStatus;
double LastProgress = -1.0;
double ProgressBase = 0.0;
double ProgressSpan = 0.0;

static void ConsoleWriteUtf8(const std::string& utf8) {
    if (ConsoleOut == nullptr || ConsoleOut == INVALID_HANDLE_VALUE) return;
    std::string bytes = utf8 + '\n';
    DWORD written = 0;
    WriteFile(ConsoleOut, bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

void ConsoleWrite(const std::wstring& line) {
    ConsoleWriteUtf8(ToUtf8(line));
}

// A full message queue refuses posts (about 10,000 messages); a fast build must then wait for the
// window rather than lose lines or the outcome. A window that is gone gets nothing.
static bool PostWaiting(UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window would post to this thread's own queue, where nobody takes the text back.
    if (MainWindow == nullptr) return false;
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

static std::string FileBytes(const std::string& utf8) {
    std::string bytes;
    bytes.reserve(utf8.size() + 2);
    for (char c : utf8) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    bytes += "\r\n";
    return bytes;
}

std::string LogFileBytes(const std::wstring& line) {
    return FileBytes(ToUtf8(line));
}

void Log(const std::wstring& line) {
    // Converted once for both the file and the console: a build logs every line it prints.
    std::string utf8 = ToUtf8(line);
    {
        std::lock_guard lock(LogMutex);
        if (LogStream.good()) LogStream.write(FileBytes(utf8));
    }
    if (ConsoleMode)
        ConsoleWriteUtf8(utf8);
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

void AppendStream::open(const std::wstring& path) {
    failed_ = false;
    file_ = UniqueFile(CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Unbuffered: each line is on disk once written, also when the setup ends abnormally.
void AppendStream::write(const std::string& bytes) {
    DWORD written = 0;
    if (!WriteFile(file_.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        failed_ = true;
}

void OpenLog(const std::wstring& path) {
    std::lock_guard lock(LogMutex);
    LogStream.open(path);
}

void CloseLog() {
    std::lock_guard lock(LogMutex);
    LogStream.close();
}
