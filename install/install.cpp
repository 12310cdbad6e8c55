#include "install/folder_lock.h"
#include "install/stages.h"

#include "install/path_limit.h"
#include "services/console.h"
#include "services/files.h"
#include "services/log.h"
#include "services/report.h"
#include "services/text.h"
#include "services/unique.h"
#include "services/write_failure.h"

#include <exception>

bool InstallSucceeded = false;

std::wstring UnexpectedErrorMessage(const char* what) {
    return L"Unexpected error: " + FromUtf8(what);
}

// A folder that can't be written says so and names the folder; anything else keeps the plain words.
static void CreateInstallFolder(const Job& job) {
    DWORD error = 0;
    if (CreateFolders(job.installFolder, &error)) return;
    UserMessage message = WriteFailureMessage(job.installFolder, error);
    if (!message.text.empty()) throw Failed(std::move(message));
    throw Failed(L"Couldn't create " + job.choices.installFolder, {job.choices.installFolder});
}

// The first file of the job: a folder that can't take it ends the job at once, before a download
// fails for that reason in words about the network. Other failures leave the job without a log.
static void OpenJobLog(const Job& job) {
    fs::path log = LogPathIn(job.installFolder);
    UserMessage message = WriteFailureMessage(log, OpenLog(log.wstring()));
    if (!message.text.empty()) throw Failed(std::move(message));
}

static void RunStages(Job& job, FolderLock& lock) {
    std::wstring tooLong = InstallFolderTooLongMessage(job.choices.installFolder);
    if (!tooLong.empty()) throw Failed(tooLong);
    // Before anything in the folder is created or changed; the already-built answer needs none.
    lock = LockInstallFolder(job.installFolder, job.choices.installFolder);
    job.checkoutFolder = job.installFolder / CheckoutFolderName;
    job.toolsFolder = job.installFolder / ToolsFolderName;
    job.gameAlreadyExtracted = Exists(ExtractedGameMarker(job.checkoutFolder));
    // A wrong disc is found before any download or build. The window makes nothing for it; a parent
    // program may read setup.log, so console mode has the folder and the log first.
    if (!ConsoleMode) CheckDisc(job);
    CreateInstallFolder(job);
    OpenJobLog(job);
    Log(L"Gravelorn Ashvane Setup, installing to " + job.choices.installFolder);
    if (ConsoleMode) CheckDisc(job);
    CheckDiskSpace(job);
    SetProgressSlice(0.0, 0.15);
    PrepareTools(job);
    SetProgressSlice(0.15, 0.05);
    job.updateTakenBack = !PrepareSource(job);
    SetProgressSlice(0.2, 0.8);
    RunBuild(job);
    FinishBuild(job);
    if (job.choices.freeUpSpace) FreeUpSpace(job);
    DeleteDiscImage(job);
}

// Runs one job and logs its outcome; the message the user sees, with `success` telling its kind.
static UserMessage RunInstallJob(Choices choices, bool& success) {
    // The shell link of the desktop shortcut is a COM object.
    ComApartment com;
    ResetProgress();
    Job job;
    job.installFolder = choices.installFolder;
    job.choices = std::move(choices);
    FolderLock lock;
    UserMessage message;
    try {
        RunStages(job, lock);
        success = true;
        message.text = job.completionMessage;
    } catch (const Failed& failure) {
        message = {failure.message, failure.paths};
    } catch (const std::exception& error) {
        message.text = UnexpectedErrorMessage(error.what());
    }
    Log(message.text);
    CloseLog();
    // Before the window hears of the end, so that its next job finds the folder free.
    lock = FolderLock();
    return message;
}

void Install(Choices choices) {
    bool success = false;
    UserMessage message = RunInstallJob(std::move(choices), success);
    InstallSucceeded = success;
    PostDone(success, message);
}
