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
    std::wstring completionMessage;
};

extern bool InstallSucceeded;
// The launcher of the last finished build, for the window's "Play" (written before MsgDone).
extern fs::path LauncherPath;

void CheckCancelled();
void Install(Choices choices);

// The text a standard exception becomes at the end of a job.
std::wstring UnexpectedErrorMessage(const char* what);
