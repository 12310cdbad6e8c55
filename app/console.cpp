#include "app/console.h"

#include "install/job.h"
#include "services/report.h"
#include "services/state.h"

#include <objbase.h>

static HANDLE OpenParentConsole() {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return INVALID_HANDLE_VALUE;
    return CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

void StartConsoleMode() {
    ConsoleMode = true;
    ConsoleOut = GetStdHandle(STD_OUTPUT_HANDLE);
    if (ConsoleOut == nullptr || ConsoleOut == INVALID_HANDLE_VALUE) ConsoleOut = OpenParentConsole();
}

int RunConsole(const std::wstring& installFolder, const std::wstring& game) {
    if (installFolder.empty()) {
        ConsoleWrite(L"Setup needs --out <folder>: where to build the game.");
        return 1;
    }
    if (IsAlreadyBuilt(installFolder)) {
        ConsoleWrite(L"progress 1 Already built");
        return 0;
    }
    // Only a job needs COM and the job object, and a parent asks for the short cut above often:
    // setting up COM takes longer than the rest of that answer. Released by the process end,
    // which also ends any child still in the job.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    JobObject = CreateKillOnCloseJob();
    Choices choices;
    choices.source = game;
    choices.installFolder = installFolder;
    Install(std::move(choices));
    return InstallSucceeded ? 0 : 1;
}
