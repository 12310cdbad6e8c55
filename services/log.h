#pragma once
#include "services/unique.h"

#include <mutex>
#include <string>
#include <string_view>

// An append-only byte stream on one file. Its handle is not inheritable, so the job's child
// processes never hold (or write to) setup.log. A failed write leaves it failed until reopened.
class AppendStream {
  public:
    // 0, or the error that kept the file from opening.
    DWORD open(const std::wstring& path);
    void close() { file_.reset(); }
    bool good() const { return bool(file_) && !failed_; }
    void write(std::string_view bytes);

  private:
    UniqueFile file_;
    bool failed_ = false;
};

// setup.log of the running job; opened, written and closed only under LogMutex.
extern AppendStream LogStream;
extern std::mutex LogMutex;

// Opens setup.log for appending (under LogMutex); a failure leaves the stream failed and returns
// its error (0 when the file is open).
DWORD OpenLog(const std::wstring& path);
void CloseLog();
// Adds bytes that are already lines as setup.log stores them (UTF-8, each ended by CR LF).
void AppendLinesToLog(std::string_view bytes);

// The bytes one log line adds to setup.log: UTF-8, every line feed stored as CR LF.
std::string LogFileBytes(const std::wstring& line);
// The same for a line already cleaned UTF-8, into `bytes` (replacing what it held).
void LogLineBytes(std::string_view utf8, std::string& bytes);
