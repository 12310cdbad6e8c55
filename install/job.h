#pragma once
#include "install/layout.h"
#include "services/failed.h"

#include <string>

// What the user chose; the worker thread owns its own copy.
struct Choices {
    std::wstring source;
    std::wstring installFolder;
    bool desktopShortcut = false;
    bool freeUpSpace = false;
    bool deleteDiscImage = false;
};

// The values a job works out once at its start and its stages share.
struct Job {
    Choices choices;
    fs::path installFolder;
    fs::path checkoutFolder;
    fs::path toolsFolder;
    bool gameAlreadyExtracted = false;
    // The programs the job starts itself, by the full paths the tools stage found: never looked up
    // again, so that a git.exe or python.exe beside the setup or in the current folder never runs.
    fs::path gitExe;
    fs::path pythonExe;
    // The source stage's update broke off and was taken back: the next run tries it again, so the
    // build it makes of the old commit gets no marker.
    bool updateTakenBack = false;
    std::wstring completionMessage;
};

// The outcome of the last job, written at its end.
extern bool InstallSucceeded;

void Install(Choices choices);

// The text a standard exception becomes at the end of a job.
std::wstring UnexpectedErrorMessage(const char* what);
