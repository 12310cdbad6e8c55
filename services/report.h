#pragma once
#include "services/messages.h"

#include "services/unique.h"

#include <mutex>
#include <string>

// An append-only byte stream on one file. Its handle is not inheritable, so the job's child
// processes never hold (or write to) setup.log. A failed write leaves it failed until reopened.
class AppendStream {
  public:
    void open(const std::wstring& path);
    void close() { file_.reset(); }
    bool good() const { return bool(file_) && !failed_; }
    void write(const std::string& bytes);

  private:
    UniqueFile file_;
    bool failed_ = false;
};

// setup.log of the running job; opened, written and closed only under LogMutex.
extern AppendStream LogStream;
extern std::mutex LogMutex;
// Console mode: the status text shown after the figure of each progress line.
extern std::wstring CurrentStatus;
extern double LastProgress;
// The slice of the overall progress that the current stage owns.
extern double ProgressBase;
extern double ProgressSpan;

inline constexpr wchar_t SetupCaption[] = L"Gravelorn Ashvane Setup";

void ConsoleWrite(const std::wstring& line);
void Log(const std::wstring& line);
void PostToUi(UINT message, const std::wstring& text, WPARAM wParam);
void Stage(const std::wstring& title);
void ReportProgress(double fraction);
// A step's own percentage (0..100), or -1 when it cannot be measured.
void ReportStepProgress(int percent);
// Window mode only: the bar shows activity without a position.
void ShowUnmeasuredProgress();
// The job's one question, asked from the job's thread with the window as owner.
bool AskYesNo(const std::wstring& question);
// Window mode: hands the job's outcome to the window.
void PostDone(bool success, const std::wstring& message);

// Opens setup.log for appending (under LogMutex); a failure leaves the stream failed.
void OpenLog(const std::wstring& path);
void CloseLog();

// The text of one progress line, for a fraction already mapped and clamped.
std::wstring ProgressLine(double overall, const std::wstring& status);
// The bytes one log line adds to setup.log: UTF-8, every line feed stored as CR LF.
std::string LogFileBytes(const std::wstring& line);
