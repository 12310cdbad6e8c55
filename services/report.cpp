#include "services/report.h"

#include "services/console.h"
#include "services/log.h"
#include "services/text.h"
#include "services/window_reports.h"

#include <algorithm>
#include <cwchar>

HWND MainWindow = nullptr;

namespace {
// Written by the job's thread alone (console mode has no other), through the functions below.
std::wstring CurrentStatus;
double LastProgress = -1.0;
std::wstring LastProgressLine;
double ProgressBase = 0.0;
double ProgressSpan = 0.0;

// The figure is 1 only in "progress 1 Built": three decimals would round a figure just below 1 up
// to 1.000, which a parent could take for the end.
constexpr double MostBeforeTheEnd = 0.999;
} // namespace

void SetMainWindow(HWND window) {
    MainWindow = window;
}

void SetProgressSlice(double base, double span) {
    ProgressBase = base;
    ProgressSpan = span;
}

void ResetProgress() {
    CurrentStatus.clear();
    LastProgress = -1.0;
    LastProgressLine.clear();
    SetProgressSlice(0.0, 0.0);
}

// A null window would be this thread's own queue, where nobody takes the reports.
static void PostReport(UINT message, WPARAM wParam, std::wstring text = {}) {
    if (MainWindow != nullptr) WindowReports.Add({message, wParam, std::move(text)}, MainWindow);
}

// Clean UTF-8 as a console line: only the setup's own progress lines may begin with "progress ".
static void ConsoleBytes(std::string_view clean, std::string& bytes) {
    constexpr std::string_view progress = "progress ";
    bytes.clear();
    for (size_t at = 0;;) {
        if (clean.substr(at, progress.size()) == progress) bytes += ' ';
        size_t feed = clean.find('\n', at);
        size_t end = feed == std::string_view::npos ? clean.size() : feed + 1;
        bytes.append(clean.data() + at, end - at);
        if (feed == std::string_view::npos) break;
        at = end;
    }
    bytes += '\n';
}

static std::string CleanText(const std::wstring& text) {
    std::string clean;
    CleanUtf8(ToUtf8(text), clean);
    return clean;
}

std::string LogConsoleBytes(const std::wstring& line) {
    std::string bytes;
    ConsoleBytes(CleanText(line), bytes);
    return bytes;
}

// The file first, then the console or the window; `scratch` is the caller's reusable buffer.
static void LogClean(const std::string& clean, std::string& scratch) {
    AppendToLog(clean, scratch);
    if (!ConsoleMode) {
        PostReport(MsgLog, 0, FromUtf8(clean));
    } else if (HasConsole()) {
        ConsoleBytes(clean, scratch);
        ConsoleWriteBytes(scratch);
    }
}

void Log(const std::wstring& line) {
    std::string scratch;
    LogClean(CleanText(line), scratch);
}

// A child's line holds no line feed: one buffer serves as the file's line (CR LF) and, with the
// CR turned into its LF, as the console's.
void ChildLineLog::Write(std::string_view bytes) {
    CleanLine(bytes, line_);
    const size_t length = line_.size();
    line_ += "\r\n";
    AppendLinesToLog(line_);
    if (!ConsoleMode) {
        PostReport(MsgLog, 0, FromUtf8(std::string_view(line_).substr(0, length)));
    } else if (HasConsole()) {
        if (line_.starts_with("progress ")) {
            ConsoleBytes(std::string_view(line_).substr(0, length), shifted_);
            ConsoleWriteBytes(shifted_);
            return;
        }
        line_[length] = '\n';
        ConsoleWriteBytes(std::string_view(line_).substr(0, length + 1));
    }
}

void PostToUi(UINT message, const std::wstring& text, WPARAM wParam) {
    if (!ConsoleMode) {
        PostReport(message, wParam, FromUtf8(CleanText(text)));
        return;
    }
    if (message == MsgStatus) {
        CurrentStatus = text;
        ReportProgress(0.0);
    } else if (message == MsgLog) {
        std::string bytes;
        ConsoleBytes(CleanText(text), bytes);
        ConsoleWriteBytes(bytes);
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
    double a = std::clamp(ProgressSpan * c + ProgressBase, 0.0, MostBeforeTheEnd);
    if (fraction > 0 && a < LastProgress + 0.005) return;
    a = std::max(a, LastProgress);
    LastProgress = a;
    // A line that tells the parent nothing new (the same figure and status again) isn't written.
    std::wstring line = ProgressLine(a, CurrentStatus);
    if (line == LastProgressLine) return;
    ConsoleWrite(line);
    LastProgressLine = std::move(line);
}

void ReportStepProgress(int percent) {
    ReportStepProgress(percent, percent / 100.0);
}

void ReportStepProgress(int percent, double stageFraction) {
    if (!ConsoleMode)
        PostReport(MsgProgress, WPARAM(INT_PTR(percent)));
    else if (percent >= 0)
        ReportProgress(stageFraction);
}

void ShowUnmeasuredProgress() {
    if (!ConsoleMode) PostReport(MsgProgress, WPARAM(INT_PTR(-1)));
}

void PostDone(bool success, const UserMessage& message) {
    if (MainWindow != nullptr && !ConsoleMode)
        WindowReports.Add({MsgDone, WPARAM(success ? 1 : 0), message.text, message.paths}, MainWindow);
}
