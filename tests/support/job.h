#pragma once
// The job's process-wide state for tests that run the job's code in this process.
#include "tests/support/test_support.h"

#include <string>
#include <vector>

// Console mode as the setup has it for a job, put back at the end: no cancel asked for, progress
// from nothing, the job object made, console lines to `out` (nowhere by default).
class JobScope {
  public:
    explicit JobScope(HANDLE out = INVALID_HANDLE_VALUE);
    ~JobScope();
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;
};

// The log line of a move or delete that gave up on a path another program held past JobScope's wait.
std::wstring StillInUse(const fs::path& path);

// A job in this process with a folder of its own and its setup.log there.
class InProcessJob : public JobScope {
  public:
    explicit InProcessJob(const std::wstring& name = L"job", HANDLE out = INVALID_HANDLE_VALUE);
    ~InProcessJob();
    const fs::path& folder() const { return folder_.path(); }
    fs::path operator/(const fs::path& child) const { return folder_ / child; }
    // The lines logged so far, without their CR LF.
    std::vector<std::string> LogLines() const;
    // setup.log closed and opened again for appending, or started empty.
    void ReopenLog();
    void RestartLog();

  private:
    TempFolder folder_;
};
