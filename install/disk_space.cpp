/*
 * Warns when the install drive has less free space than the build is expected to need. Low space
 * never stops a console run, which only logs it; in the window the user decides, and refusing ends
 * the job with Failed.
 */
#include "install/disk_space.h"

#include "install/stages.h"
#include "services/ask.h"
#include "services/console.h"
#include "services/failed.h"
#include "services/report.h"
#include "services/text.h"
#include "services/write_failure.h"

#include <windows.h>

std::uint64_t SpaceNeeded(bool gameAlreadyExtracted) {
    // Without an extracted game the build needs 8 GiB, otherwise 4.
    return (gameAlreadyExtracted ? 4 : 8) * GiB;
}

bool SpaceIsLow(std::uint64_t freeBytes, std::uint64_t neededBytes) {
    return freeBytes != 0 && freeBytes < neededBytes;
}

static std::wstring WholeGiB(std::uint64_t bytes) {
    // Rounds down, so 7.9 GiB free is logged as 7.
    return std::to_wstring(bytes / GiB);
}

std::wstring LowSpaceLogLine(std::uint64_t freeBytes, std::uint64_t neededBytes) {
    return L"Only " + WholeGiB(freeBytes) + L" GB free on this drive; about " + WholeGiB(neededBytes) +
           L" GB is needed. Trying anyway.";
}

std::wstring LowSpaceQuestion(std::uint64_t freeBytes, std::uint64_t neededBytes, const std::wstring& drive) {
    return L"The drive " + drive + L" has " + FormatSize(freeBytes) + L" free; about " +
           FormatSize(neededBytes) + L" is needed. Choose a folder on another drive, or free up space on " +
           drive + L".\n\nContinue anyway?";
}

void CheckDiskSpace(const Job& job) {
    // Zeroed first, so that a failed query leaves 0, which SpaceIsLow lets pass. The query fills
    // in what this user may use, which a quota can make less than the drive's free space.
    ULARGE_INTEGER available{};
    GetDiskFreeSpaceExW(job.installFolder.c_str(), &available, nullptr, nullptr);
    std::uint64_t needed = SpaceNeeded(job.gameAlreadyExtracted);
    if (!SpaceIsLow(available.QuadPart, needed)) return;
    if (ConsoleMode) {
        Log(LowSpaceLogLine(available.QuadPart, needed));
        return;
    }
    PostToUi(MsgStatus, L"Checking disk space...", 0);
    if (AskYesNo(LowSpaceQuestion(available.QuadPart, needed, DriveOf(job.installFolder)))) return;
    // Closing the window answers the question No while it cancels the job.
    CheckCancelled();
    // Reached only when the user answered No and the job wasn't cancelled.
    throw Failed(L"Not enough disk space.");
}
