#include "app/console.h"

#include "install/job.h"
#include "install/layout.h"
#include "services/console.h"
#include "services/paths.h"
#include "services/process.h"
#include "services/unique.h"

static HANDLE OpenParentConsole() {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return INVALID_HANDLE_VALUE;
    return CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

void StartConsoleMode() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) out = OpenParentConsole();
    SetConsole(true, out);
}

int RunConsole(const std::wstring& typedFolder, const std::wstring& typedGame) {
    // As Windows reads them, before anything looks at the folder: a relative folder is the one in
    // the parent's current folder, and "folder " and "folder" are the same folder.
    const std::wstring installFolder = CanonicalPath(typedFolder);
    const std::wstring game = CanonicalPath(typedGame);
    if (installFolder.empty()) {
        ConsoleWrite(L"Setup needs --out <folder>: where to build the game.");
        return 1;
    }
    if (IsAlreadyBuilt(installFolder)) {
        ConsoleWrite(L"progress 1 Already built");
        return 0;
    }
    // Only a job needs COM and the job object, and a parent asks for the short cut above often:
    // setting up COM takes longer than the rest of that answer. The job object is closed by the
    // process end, which also ends any child still in it.
    ComApartment com;
    SetUpJobObject();
    Choices choices;
    choices.source = game;
    choices.installFolder = installFolder;
    Install(std::move(choices));
    return InstallSucceeded ? 0 : 1;
}
