#include "tests/support/job.h"

#include "services/console.h"
#include "services/failed.h"
#include "services/log.h"
#include "services/process.h"
#include "services/report.h"

// A file another program holds for good is waited for a moment only; a test of the wait sets its own.
static constexpr wchar_t TestFileWait[] = L"0.2";

std::wstring StillInUse(const fs::path& path) {
    return L"(" + fs::path(path).make_preferred().wstring() + L" is still in use by another program after " +
           TestFileWait + L" s)";
}

JobScope::JobScope(HANDLE out) {
    SetConsole(true, out);
    ClearCancelRequest();
    ResetProgress();
    SetEnvironmentVariableW(L"GRAVELORN_SETUP_FILE_WAIT", TestFileWait);
    // Children are only ever started inside the job, as start-up makes it.
    if (!JobObject) SetUpJobObject();
}

JobScope::~JobScope() {
    SetEnvironmentVariableW(L"GRAVELORN_SETUP_FILE_WAIT", nullptr);
    SetConsole(false, INVALID_HANDLE_VALUE);
    ClearCancelRequest();
    ResetProgress();
}

InProcessJob::InProcessJob(const std::wstring& name, HANDLE out) : JobScope(out), folder_(name) {
    OpenLog((folder_ / L"setup.log").wstring());
}

InProcessJob::~InProcessJob() {
    CloseLog();
}

std::vector<std::string> InProcessJob::LogLines() const {
    std::vector<std::string> lines = SplitLines(ReadBytes(folder_ / L"setup.log"));
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r') line.pop_back();
    return lines;
}

void InProcessJob::ReopenLog() {
    CloseLog();
    OpenLog((folder_ / L"setup.log").wstring());
}

void InProcessJob::RestartLog() {
    CloseLog();
    std::error_code ignored;
    fs::remove(folder_ / L"setup.log", ignored);
    OpenLog((folder_ / L"setup.log").wstring());
}
