/*
 * Turns the typed install folder into what the window offers. CheckFolder looks for an extracted
 * game there, refreshes the free-space hint and, when no job runs and the folder is a new one,
 * switches between Install and Update. The state's CheckedFolder and InstallShown hold the last
 * result, so that an unchanged one leaves the button and status alone. The hints are set before
 * AnnotateFields, which reads them.
 */
#include "ui/folder_check.h"

#include "install/disk_space.h"
#include "install/layout.h"
#include "services/files.h"
#include "services/report.h"
#include "services/text.h"
#include "ui/controls.h"
#include "ui/field_names.h"
#include "ui/window_state.h"

std::filesystem::path NearestExisting(std::filesystem::path path) {
    while (!path.empty() && !Exists(path)) {
        std::filesystem::path parent = path.parent_path();
        if (parent.empty() || parent == path) return {};
        path = parent;
    }
    return path;
}

std::wstring SpaceHintText(std::uint64_t freeBytes, bool update) {
    if (update)
        return FormatSize(freeBytes) + L" free on that drive; about " +
               std::to_wstring(SpaceNeeded(true) / GiB) + L" GB is needed for the update.";
    return FormatSize(freeBytes) +
           L" free on that drive; about 8 GB is needed (4 GB once the disc is extracted).";
}

static void UpdateSpaceHint(const std::wstring& folder, bool update) {
    std::wstring hint;
    std::filesystem::path existing = folder.empty() ? std::filesystem::path() : NearestExisting(folder);
    ULARGE_INTEGER available{};
    // The call needs a directory that exists, and the install folder may not yet. It gives the
    // bytes this user may use, quotas included. On failure the hint stays empty.
    if (!existing.empty() && GetDiskFreeSpaceExW(existing.c_str(), &available, nullptr, nullptr))
        hint = SpaceHintText(available.QuadPart, update);
    if (hint != ControlText(IDC_SPACE_HINT)) SetWindowTextW(Control(IDC_SPACE_HINT), hint.c_str());
}

void UpdateSourceHint(const WindowState& state) {
    HWND deleteIso = Control(IDC_DELETE_ISO);
    if (IsChecked(IDC_SOURCE_FOLDER)) {
        SetWindowTextW(Control(IDC_SOURCE_HINT),
                       L"The folder with default.xex and the resources folder (from "
                       L"extract-xiso, Xenia, etc.). It's copied.");
        EnableWindow(deleteIso, FALSE);
        // Cleared as well as disabled, so that a tick made for a disc image doesn't stay on for a
        // folder.
        SendMessageW(deleteIso, BM_SETCHECK, BST_UNCHECKED, 0);
    } else {
        SetWindowTextW(Control(IDC_SOURCE_HINT), L"A dump of your own Xbox 360 disc of Gravelorn (2010).");
        EnableWindow(deleteIso, !state.InstallRunning);
    }
    AnnotateFields();
}

static bool HoldsInstall(const std::wstring& folder) {
    // An empty field is ruled out first, as the marker would otherwise be looked for relative to
    // the current directory.
    return !folder.empty() && Exists(ExtractedGameMarker(std::filesystem::path(folder) / CheckoutFolderName));
}

static constexpr int SourceInputs[] = {IDC_SOURCE_ISO, IDC_SOURCE_FOLDER, IDC_SOURCE_PATH, IDC_SOURCE_BROWSE,
                                       IDC_DELETE_ISO};

// An install in the folder is updated and needs no source; a folder without one asks for it again.
static void ShowInstall(WindowState& state, bool found) {
    state.InstallShown = found;
    SetWindowTextW(Control(IDC_INSTALL), found ? L"&Update" : L"&Install");
    SetWindowTextW(Control(IDC_STATUS),
                   found ? L"Already installed here: Update gets the latest version and rebuilds."
                         : L"Ready.");
    // This enables the delete box for either kind of source, so UpdateSourceHint has to come after
    // it to disable the box again for a folder.
    for (int id : SourceInputs)
        EnableWindow(Control(id), !found);
    if (found)
        SetWindowTextW(Control(IDC_SOURCE_HINT),
                       L"Not needed: the game's files are already in this install.");
    else
        UpdateSourceHint(state);
}

void CheckFolder(WindowState& state) {
    // A check made now replaces the one still due; the timer would also go on firing until killed.
    KillTimer(MainWindow, FolderCheckTimer);
    std::wstring folder = ControlText(IDC_FOLDER_PATH);
    bool found = HoldsInstall(folder);
    UpdateSpaceHint(folder, found);
    // A running job has the folder it started with; what the window offers waits for its end.
    if (!state.InstallRunning && folder != state.CheckedFolder) {
        // Not stored during a job, so a folder typed meanwhile still counts as new at the first
        // check after it.
        state.CheckedFolder = folder;
        if (found != state.InstallShown) ShowInstall(state, found);
    }
    AnnotateFields();
}

void FolderTyped() {
    // Setting the same timer again restarts it: keys at 0, 200 and 400 ms give one check at about
    // 900 ms.
    SetTimer(MainWindow, FolderCheckTimer, FolderCheckDelayMs, nullptr);
}
