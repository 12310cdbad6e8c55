#include "install/stages.h"

#include "services/files.h"
#include "services/log.h"
#include "services/report.h"
#include "services/text.h"
#include "services/unique.h"

#include <exception>

bool InstallSucceeded = false;

std::wstring UnexpectedErrorMessage(const char* what) {
    return L"Unexpected error: " + FromUtf8(what);
}

static void CreateInstallFolder(const Job& job) {
    std::error_code ignored;
    fs::create_directories(job.installFolder, ignored);
    std::error_code error;
    if (!fs::is_directory(job.installFolder, error))
        throw Failed(L"Couldn't create " + job.choices.installFolder);
}

static void CheckSource(const Job& job) {
    if (job.gameAlreadyExtracted) return;
    if (job.choices.source.empty() || !Exists(job.choices.source))
        throw Failed(L"Choose your Gravelorn disc image (.iso) or extracted disc folder first.");
}

static void RunStages(Job& job) {
    CreateInstallFolder(job);
    OpenLog((job.installFolder / LogFileName).wstring());
    Log(L"Gravelorn Ashvane Setup, installing to " + job.choices.installFolder);
    job.checkoutFolder = job.installFolder / CheckoutFolderName;
    job.toolsFolder = job.installFolder / ToolsFolderName;
    job.gameAlreadyExtracted = Exists(ExtractedGameMarker(job.checkoutFolder));
    CheckSource(job);
    CheckDiskSpace(job);
    SetProgressSlice(0.0, 0.15);
    PrepareTools(job);
    SetProgressSlice(0.15, 0.05);
    PrepareSource(job);
    SetProgressSlice(0.2, 0.8);
    RunBuild(job);
    FinishBuild(job);
    if (job.choices.freeUpSpace) FreeUpSpace(job);
    DeleteDiscImage(job);
}

// Runs one job and logs its outcome; the message the user sees, with `success` telling its kind.
static std::wstring RunJob(Choices choices, bool& success) {
    // The shell link of the desktop shortcut is a COM object.
    ComApartment com;
    ResetProgress();
    Job job;
    job.installFolder = choices.installFolder;
    job.choices = std::move(choices);
    std::wstring message;
    try {
        RunStages(job);
        success = true;
        message = job.completionMessage;
    } catch (const Failed& failure) {
        message = failure.message;
    } catch (const std::exception& error) {
        message = UnexpectedErrorMessage(error.what());
    }
    Log(message);
    CloseLog();
    return message;
}

void Install(Choices choices) {
    bool success = false;
    std::wstring message = RunJob(std::move(choices), success);
    InstallSucceeded = success;
    PostDone(success, message);
}
