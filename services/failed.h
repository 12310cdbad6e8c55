#pragma once
#include <atomic>
#include <string>
#include <utility>
#include <vector>

// A text for the user together with the paths it was built with, each spelt as in the text: a
// message box shortens those where they are too long for it, and nothing else of the text.
struct UserMessage {
    std::wstring text;
    std::vector<std::wstring> paths = {};
};

// Ends the install job with a message for the user. Deliberately not a std::exception,
// so that the job's two handlers can tell a worded failure from an unexpected one.
class Failed {
  public:
    explicit Failed(std::wstring text) : message(std::move(text)) {}
    Failed(std::wstring text, std::vector<std::wstring> pathsInText)
        : message(std::move(text)), paths(std::move(pathsInText)) {}
    explicit Failed(UserMessage text) : message(std::move(text.text)), paths(std::move(text.paths)) {}
    std::wstring message;
    // The paths the message names (empty for a message without one).
    std::vector<std::wstring> paths;
};

// Set by the window's cancel and close handling, cleared just before a job starts; the job,
// RunProcess and Download read it.
extern std::atomic<bool> CancelRequested;
void RequestCancel();
void ClearCancelRequest();
// The message of a job that ended because the user cancelled it.
inline constexpr wchar_t CancelledMessage[] = L"Cancelled.";
// Ends the job with CancelledMessage once a cancel was asked for, or this thread's work is to stop.
void CheckCancelled();

// A thread doing its part of a larger piece of work, which ends it early by setting `stop` (a
// download side by side with others, when one of them failed): while a StopScope lives on the
// thread, each of its cancel checks (CheckCancelled, Download, RunProcess) sees `stop` as a cancel.
class StopScope {
  public:
    explicit StopScope(const std::atomic<bool>& stop);
    ~StopScope();
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

  private:
    const std::atomic<bool>* outer_;
};
// Whether the work of this thread is to end: a cancel, or its StopScope's flag.
bool StopRequested();
