/*
 * Ends a successful build: it checks that the launcher exists, records the result for console
 * runs, makes the shortcut if chosen and sets the completion message. LauncherPath is set first
 * because CreateDesktopShortcut reads it.
 */
#include "install/finish.h"

#include "install/stages.h"
#include "services/console.h"
#include "services/files.h"
#include "services/report.h"

#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

fs::path LauncherPath;

std::wstring CompletionMessage(bool consoleMode, bool desktopShortcut) {
    if (consoleMode) return L"Gravelorn is built.";
    return std::wstring(L"Done. Start the game with the launcher") +
           (desktopShortcut ? L" (\"Gravelorn Ashvane\" on the desktop)." : L".");
}

void CreateDesktopShortcut() {
    wchar_t desktop[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop)))
        return;
    ComPtr<IShellLinkW> link;
    // COM must already be initialised on the calling thread, or this fails and no shortcut is
    // made.
    if (FAILED(CoCreateInstance(__uuidof(ShellLink), nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))))
        return;
    link->SetPath(LauncherPath.c_str());
    link->SetWorkingDirectory(LauncherPath.parent_path().c_str());
    link->SetDescription(L"Gravelorn Ashvane");
    ComPtr<IPersistFile> file;
    if (FAILED(link.As(&file))) return;
    file->Save((fs::path(desktop) / ShortcutFileName).c_str(), TRUE);
}

void FinishBuild(Job& job) {
    LauncherPath = LauncherPathIn(job.checkoutFolder);
    // Checked before the marker and the progress line, so neither reports a build without a
    // launcher.
    if (!Exists(LauncherPath)) throw Failed(L"The build finished but GravelornLauncher.exe isn't there.");
    if (ConsoleMode) {
        // An update that was taken back leaves the marker unwritten, though the build still
        // reports its end.
        if (!job.updateTakenBack) WriteMarker(job.checkoutFolder);
        ConsoleWrite(L"progress 1 Built");
    }
    if (job.choices.desktopShortcut) CreateDesktopShortcut();
    // Assigns rather than appends, so steps that add to the message, such as DeleteDiscImage, must
    // run after this.
    job.completionMessage = CompletionMessage(ConsoleMode, job.choices.desktopShortcut);
}
