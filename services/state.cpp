/*
 * Defines the process-wide variables and makes the job object whose processes end when its last
 * handle closes.
 */
#include "services/state.h"

UniqueHandle JobObject;
bool ConsoleMode = false;
HANDLE ConsoleOut = INVALID_HANDLE_VALUE;
HWND MainWindow = nullptr;
std::atomic<bool> CancelRequested{false};

UniqueHandle CreateKillOnCloseJob() {
    UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    if (job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    // Empty when the job couldn't be created, so callers can test it.
    return job;
}
