#include "services/report.h"

#include "services/console.h"
#include "services/log.h"
#include "services/text.h"
#include "services/window_reports.h"

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <vector>

HWND MainWindow = nullptr;

namespace {
// Written through the functions below, under ReportMutex: the tools stage reports from several
// threads at once.
std::wstring CurrentStatus;
double LastProgress = -1.0;
std::wstring LastProgressLine;
double ProgressBase = 0.0;
double ProgressSpan = 0.0;

// The figure is 1 only in "progress 1 Built": three decimals would round a figure just below 1 up
// to 1.000, which a parent could take for the end.
constexpr double MostBeforeTheEnd = 0.999;
// Also keeps each report's file, console and window parts in one order across threads.
std::mutex ReportMutex;
} // namespace

// What the current thread reports goes here while a ReportBatch lives on it.
static thread_local ReportBuffers* OpenBatch = nullptr;

void SetMainWindow(HWND window) {
    MainWindow = window;
}

void SetProgressSlice(double base, double span) {
    std::lock_guard lock(ReportMutex);
    ProgressBase = base;
    ProgressSpan = span;
}

void ResetProgress() {
    std::lock_guard lock(ReportMutex);
    CurrentStatus.clear();
    LastProgress = -1.0;
    LastProgressLine.clear();
    ProgressBase = ProgressSpan = 0.0;
}

// The three outputs; a thread with an open batch collects into it instead.
static void ToFile(std::string_view bytes) {
    if (OpenBatch)
        OpenBatch->file += bytes;
    else
        AppendLinesToLog(bytes);
}

static void ToConsole(std::string_view bytes) {
    if (OpenBatch)
        OpenBatch->console += bytes;
    else
        ConsoleWriteBytes(bytes);
}

// A null window would be this thread's own queue, where nobody takes the reports.
static void PostReport(UINT message, WPARAM wParam, std::wstring text = {}) {
    if (MainWindow == nullptr) return;
    if (OpenBatch)
        OpenBatch->window.push_back({message, wParam, std::move(text)});
    else
        WindowReports.Add({message, wParam, std::move(text)}, MainWindow);
}

ReportBatch::ReportBatch() : into_(OpenBatch) {
    if (into_) return; // the outer batch takes these reports too
    own_ = std::make_unique<ReportBuffers>();
    batch_ = into_ = OpenBatch = own_.get();
}

ReportBatch::ReportBatch(ReportBuffers& buffers) : into_(OpenBatch) {
    if (into_) return;
    batch_ = into_ = OpenBatch = &buffers;
}

ReportBatch::~ReportBatch() {
    if (!batch_) return;
    OpenBatch = nullptr;
    std::lock_guard lock(ReportMutex);
    if (!batch_->file.empty()) AppendLinesToLog(batch_->file);
    if (!batch_->console.empty()) ConsoleWriteBytes(batch_->console);
    batch_->file.clear();
    batch_->console.clear();
    try {
        if (!batch_->window.empty() && MainWindow != nullptr)
            WindowReports.AddAll(batch_->window, MainWindow);
    } catch (...) { // out of memory: the window misses these lines, setup.log has them
    }
    batch_->window.clear();
}

// Clean UTF-8 as console lines, added to `bytes`: only the setup's own progress lines may begin
// with "progress ".
static void ConsoleBytes(std::string_view clean, std::string& bytes) {
    constexpr std::string_view progress = "progress ";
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

// The file first, then the console or the window.
static void LogClean(const std::string& clean) {
    std::string bytes;
    LogLineBytes(clean, bytes);
    ToFile(bytes);
    if (!ConsoleMode) {
        PostReport(MsgLog, 0, FromUtf8(clean));
    } else if (HasConsole()) {
        bytes.clear();
        ConsoleBytes(clean, bytes);
        ToConsole(bytes);
    }
}

void Log(const std::wstring& line) {
    std::string clean = CleanText(line);
    std::lock_guard lock(ReportMutex);
    LogClean(clean);
}

// A child's line holds no line feed: it is cleaned straight into the batch's file part, where the
// console's copy and the window's are taken from. Nothing but this thread's batch is touched, so
// no lock is needed until the batch goes out.
void ReportBatch::LogChildLine(std::string_view bytes) {
    std::string& file = into_->file;
    const size_t at = file.size();
    AppendCleanLine(bytes, file);
    const std::string_view line(file.data() + at, file.size() - at);
    if (!ConsoleMode) {
        if (MainWindow != nullptr) into_->window.push_back({MsgLog, 0, FromUtf8(line)});
    } else if (HasConsole()) {
        std::string& console = into_->console;
        if (line.starts_with("progress ")) console += ' ';
        console += line;
        console += '\n';
    }
    file += "\r\n";
}

std::wstring ProgressLine(double overall, const std::wstring& status) {
    wchar_t figure[32];
    swprintf(figure, 32, L"progress %.3f ", overall);
    return figure + status;
}

static void ProgressUnlocked(double fraction) {
    double c = std::clamp(fraction, 0.0, 1.0);
    double a = std::clamp(ProgressSpan * c + ProgressBase, 0.0, MostBeforeTheEnd);
    if (fraction > 0 && a < LastProgress + 0.005) return;
    a = std::max(a, LastProgress);
    LastProgress = a;
    // A line that tells the parent nothing new (the same figure and status again) isn't written.
    std::wstring line = ProgressLine(a, CurrentStatus);
    if (line == LastProgressLine) return;
    if (HasConsole()) {
        std::string bytes;
        CleanUtf8(ToUtf8(line), bytes);
        bytes += '\n';
        ToConsole(bytes);
    }
    LastProgressLine = std::move(line);
}

static void PostUnlocked(UINT message, const std::wstring& text, WPARAM wParam) {
    if (!ConsoleMode) {
        PostReport(message, wParam, FromUtf8(CleanText(text)));
        return;
    }
    if (message == MsgStatus) {
        CurrentStatus = text;
        ProgressUnlocked(0.0);
    } else if (message == MsgLog && HasConsole()) {
        std::string bytes;
        ConsoleBytes(CleanText(text), bytes);
        ToConsole(bytes);
    }
}

void PostToUi(UINT message, const std::wstring& text, WPARAM wParam) {
    std::lock_guard lock(ReportMutex);
    PostUnlocked(message, text, wParam);
}

void Stage(const std::wstring& title) {
    std::string clean = CleanText(L"== " + title);
    std::lock_guard lock(ReportMutex);
    LogClean(clean);
    PostUnlocked(MsgStatus, title, 0);
}

void ReportProgress(double fraction) {
    std::lock_guard lock(ReportMutex);
    ProgressUnlocked(fraction);
}

void ReportStepProgress(int percent) {
    ReportStepProgress(percent, percent / 100.0);
}

void ReportStepProgress(int percent, double stageFraction) {
    std::lock_guard lock(ReportMutex);
    if (!ConsoleMode)
        PostReport(MsgProgress, WPARAM(INT_PTR(percent)));
    else if (percent >= 0)
        ProgressUnlocked(stageFraction);
}

void ReportStep(int percent, const std::wstring& status) {
    std::lock_guard lock(ReportMutex);
    if (!ConsoleMode)
        PostReport(MsgProgress, WPARAM(INT_PTR(percent)));
    else if (percent >= 0)
        ProgressUnlocked(percent / 100.0);
    PostUnlocked(MsgStatus, status, 0);
}

void ShowUnmeasuredProgress() {
    std::lock_guard lock(ReportMutex);
    if (!ConsoleMode) PostReport(MsgProgress, WPARAM(INT_PTR(-1)));
}

void PostDone(bool success, const UserMessage& message) {
    std::lock_guard lock(ReportMutex);
    if (MainWindow != nullptr && !ConsoleMode)
        WindowReports.Add({MsgDone, WPARAM(success ? 1 : 0), message.text, message.paths}, MainWindow);
}
