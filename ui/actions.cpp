/*
 * Carries out what the window's buttons ask for: picking the source and folder, starting and
 * cancelling the install, opening the log and starting the finished game's launcher. Start reads
 * the controls, validates them and gives a copy of the choices to a worker thread, which runs
 * Install. Window and worker share the cancel request, the worker's thread id and an event that is
 * set when the job is over. Each new start first joins the old worker, because the thread object
 * and the event are reused. Closing goes through EndJob, which cancels and then waits while it
 * keeps handling messages.
 */
#include "ui/actions.h"

#include "install/finish.h"
#include "install/job.h"
#include "install/layout.h"
#include "services/caption.h"
#include "services/failed.h"
#include "services/files.h"
#include "services/paths.h"
#include "services/process.h"
#include "services/report.h"
#include "services/text.h"
#include "services/unique.h"
#include "ui/boxes.h"
#include "ui/controls.h"
#include "ui/folder_check.h"
#include "ui/main_window.h"
#include "ui/window_state.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <system_error>

using Microsoft::WRL::ComPtr;

using UniqueCoTaskText = Unique<CloseWith<CoTaskMemFree, 0, wchar_t*>>;

// Gives an empty string when the user cancels or any step fails, so callers simply leave their
// field as it is. The calling thread must have COM initialized.
std::wstring PickFolder(const std::wstring& typed) {
    ComPtr<IFileOpenDialog> dialog;
    if (FAILED(
            CoCreateInstance(__uuidof(FileOpenDialog), nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog))))
        return {};
    FILEOPENDIALOGOPTIONS options = 0;
    // Adds to the dialog's default options instead of replacing them.
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS);
    // It opens where the field points, or at the nearest folder above that exists.
    std::filesystem::path start =
        typed.empty() ? std::filesystem::path() : NearestExisting(CanonicalPath(typed));
    ComPtr<IShellItem> folder;
    // The starting folder is a convenience: if it can't be turned into a shell item, the dialog
    // still opens at its own default.
    if (!start.empty() &&
        SUCCEEDED(SHCreateItemFromParsingName(start.c_str(), nullptr, IID_PPV_ARGS(&folder))))
        dialog->SetFolder(folder.Get());
    if (FAILED(dialog->Show(MainWindow))) return {};
    ComPtr<IShellItem> item;
    if (FAILED(dialog->GetResult(&item)) || !item) return {};
    UniqueCoTaskText name;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, name.put())) || !name) return {};
    // The text is copied into the returned string before the holder frees the shell's memory.
    return name.get();
}

void BrowseSource() {
    if (IsChecked(IDC_SOURCE_FOLDER)) {
        std::wstring folder = PickFolder(ControlText(IDC_SOURCE_PATH));
        if (!folder.empty()) SetWindowTextW(Control(IDC_SOURCE_PATH), folder.c_str());
        return;
    }
    // Must start out empty, because the dialog takes the buffer's content as the initial file
    // name.
    wchar_t file[260] = {};
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = MainWindow;
    // Pairs of label and pattern, each ended by a null; the literal's own terminator supplies the
    // second null that ends the list.
    dialog.lpstrFilter = L"Disc images (*.iso)\0*.iso\0All files\0*.*\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = 260;
    // Opening read-only means nothing for a disc image that is only read.
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    // On cancel, or when the path doesn't fit the buffer, the call returns false and the field
    // keeps its text.
    if (GetOpenFileNameW(&dialog)) SetWindowTextW(Control(IDC_SOURCE_PATH), file);
}

std::wstring FolderWithDefaultName(const std::wstring& picked) {
    std::filesystem::path path = picked;
    // Picking the default folder itself must not nest a second one inside it. Any other choice
    // gets the name appended, and so does a drive root such as D:\, whose filename is empty.
    if (path.filename() == DefaultFolderName) return picked;
    return (path / DefaultFolderName).wstring();
}

void BrowseFolder() {
    std::wstring folder = PickFolder(ControlText(IDC_FOLDER_PATH));
    if (folder.empty()) return;
    SetWindowTextW(Control(IDC_FOLDER_PATH), FolderWithDefaultName(folder).c_str());
}

bool HasNonAscii(const std::wstring& text) {
    for (wchar_t c : text)
        if (c >= 0x80) return true;
    return false;
}

UserMessage DeleteDiscImageQuestion(const std::wstring& source) {
    return {L"Delete the disc image when it's been extracted?\n\n" + source +
                L"\n\nThe game only needs the extracted files; you'd need the disc image again only to "
                L"install somewhere else.",
            {source}};
}

// The job notices the request and ends with "Cancelled."; its children end at once.
static void CancelJob() {
    // The request comes before the children are ended, so it is already set when the job notices
    // that a child has stopped.
    RequestCancel();
    TerminateChildren();
}

static void Cancel() {
    CancelJob();
    // Nothing waits here: the window stays responsive, and the job reports its end by itself.
    SetWindowTextW(Control(IDC_STATUS), L"Cancelling...");
}

// The job's question (the disk-space one) is answered No: the job is being cancelled.
static BOOL CALLBACK AnswerNo(HWND window, LPARAM) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    // #32770 is the window class of standard dialogs, message boxes included; other windows of the
    // thread are left alone. Posting doesn't make this thread wait for the worker's one.
    if (wcscmp(name, L"#32770") == 0) PostMessageW(window, WM_COMMAND, IDNO, 0);
    // TRUE keeps the enumeration going to the thread's next window.
    return TRUE;
}

static void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // PeekMessageW has taken the quit message off the queue, so it is posted again for the
            // main message loop. Going on here would just fetch it once more.
            PostQuitMessage(int(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void WaitForWorker(WindowState& state) {
    if (!state.Worker.joinable()) return;
    HANDLE finished = state.WorkerFinished.get();
    // A plain join would stop this thread's messages, and a worker that sends one to the window
    // would then never finish. The wait returns WAIT_OBJECT_0 for the event and the next value for
    // input, which is handled before waiting again. Without an event the loop is skipped and the
    // join alone waits.
    while (finished && MsgWaitForMultipleObjects(1, &finished, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
        PumpMessages();
    state.Worker.join();
}

void EndJob(WindowState& state) {
    CancelJob();
    if (!state.Worker.joinable()) return;
    // Nothing the user does reaches the window while it closes.
    EnableWindow(MainWindow, FALSE);
    // The id is 0 before the worker has started its work and after the job is over, when it has no
    // question left to answer.
    if (DWORD worker = state.WorkerThreadId) EnumThreadWindows(worker, AnswerNo, 0);
    // Comes last: the cancel request and the answered question are what let the worker reach its
    // end.
    WaitForWorker(state);
}

// The checks before a job, in order; false when one of them stops the start.
static bool Validate(const WindowState& state, const Choices& choices) {
    if (choices.installFolder.empty()) {
        ShowBox(L"Choose a folder to install to.", MB_ICONINFORMATION | MB_OK);
        return false;
    }
    // A warning, not a refusal: just an answer other than Yes stops the start.
    if (HasNonAscii(choices.installFolder) &&
        ShowBox(L"The folder's path has non-English characters, which some "
                L"build tools can't handle. A folder like "
                L"C:\\Gravelorn-Ashvane is safer. Continue anyway?",
                MB_ICONWARNING | MB_YESNO) != IDYES)
        return false;
    // An empty source passes this check, so it is left to the job to deal with.
    if (IsChecked(IDC_SOURCE_FOLDER) && !choices.source.empty() && !IsExistingFolder(choices.source)) {
        ShowBox(L"That isn't a folder. Choose the folder of your extracted disc.",
                MB_ICONINFORMATION | MB_OK);
        return false;
    }
    // The question about deleting comes last, once nothing else can stop the start. An automatic
    // update skips it.
    if (choices.deleteDiscImage && !state.AutoUpdate &&
        ShowBox(DeleteDiscImageQuestion(choices.source), MB_ICONQUESTION | MB_YESNO) != IDYES)
        return false;
    return true;
}

static Choices ChoicesFromControls() {
    Choices choices;
    // As Windows reads them: absolute, without trailing spaces or dots in any part.
    choices.source = CanonicalPath(ControlText(IDC_SOURCE_PATH));
    choices.installFolder = CanonicalPath(ControlText(IDC_FOLDER_PATH));
    choices.desktopShortcut = IsChecked(IDC_SHORTCUT);
    choices.freeUpSpace = IsChecked(IDC_FREE_SPACE);
    // The delete box may still be ticked from when an image was selected; with a folder as the
    // source it counts as unticked.
    choices.deleteDiscImage = IsChecked(IDC_DELETE_ISO) && !IsChecked(IDC_SOURCE_FOLDER);
    return choices;
}

// The worker thread's whole life: the job, then the sign that it is only returning. It touches
// nothing of the window but its id and its end.
static void InstallOnWorker(Choices choices, std::atomic<DWORD>& threadId, HANDLE finished) noexcept {
    threadId = GetCurrentThreadId();
    // An exception that left this noexcept function would end the whole program.
    try {
        Install(std::move(choices));
    } catch (...) {
        // Install words every failure itself; this only keeps the window from waiting forever.
        PostDone(false, {L"Unexpected error.", {}});
    }
    // Cleared before the event is set, so whoever wakes from the wait already sees 0.
    threadId = 0;
    SetEvent(finished);
}

static void Start(WindowState& state) {
    // The last job has posted its outcome and is only returning.
    if (state.Worker.joinable()) state.Worker.join();
    // A folder typed a moment ago is looked at before the job takes it.
    CheckFolder(state);
    // Read after CheckFolder and before the controls are made busy, and from here on the job works
    // with this copy.
    Choices choices = ChoicesFromControls();
    if (!Validate(state, choices)) return;
    // A request left from the last job would cancel the new one at once.
    ClearCancelRequest();
    // Has to be taken now, since choices is moved into the thread below.
    state.JobFolder = choices.installFolder;
    ShowWindow(Control(IDC_PLAY), SW_HIDE);
    SetBusy(state, true);
    state.Signals.JobStarted();
    // Manual reset, so the event stays set however often it is looked at, and each job gets a new
    // one that isn't set. Replacing the old handle is possible because the join above made sure
    // that no worker will still signal it.
    state.WorkerFinished.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    try {
        // The thread gets its own choices but just a reference to the id and the bare event
        // handle, so state and the event must outlive it. EndJob and the join in Start see to
        // that.
        state.Worker = std::thread(InstallOnWorker, std::move(choices), std::ref(state.WorkerThreadId),
                                   state.WorkerFinished.get());
        // The time of the message being handled, in the same clock that WithinDoubleClick
        // compares.
        state.StartedAt = DWORD(GetMessageTime());
    } catch (const std::system_error& error) {
        // No thread was created, so no outcome will ever be posted; the busy state has to be
        // undone here.
        SetBusy(state, false);
        state.Signals.JobNotStarted();
        ShowBox(L"Setup couldn't start the install: " + FromUtf8(error.what()), MB_ICONWARNING | MB_OK);
    }
}

bool WithinDoubleClick(DWORD first, DWORD second) {
    // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFFFF0 to 0x00000010
    // gives 0x20, or 32 ms.
    return second - first < GetDoubleClickTime();
}

void StartOrCancel(WindowState& state) {
    // One button serves both actions, and InstallRunning decides which one a click means.
    if (!state.InstallRunning)
        Start(state);
    else
        Cancel();
}

void OpenLog() {
    std::wstring folder = ControlText(IDC_FOLDER_PATH);
    if (folder.empty()) return;
    // Derived from the field as it reads now, which may differ from the folder of the last job.
    std::wstring log = LogPathIn(CanonicalPath(folder)).wstring();
    // In its own program (a text editor) where the system has one; otherwise nothing happens.
    if (IsExistingFile(log)) ShellExecuteW(MainWindow, L"open", log.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

bool WorkerFinishedJob(const WindowState& state) {
    HANDLE finished = state.WorkerFinished.get();
    // A timeout of 0 only asks and doesn't wait. Before the first job there is no event, and the
    // answer is false.
    return finished && WaitForSingleObject(finished, 0) == WAIT_OBJECT_0;
}

// Shared by the question before a cancel and the box after it, so both promise the same.
static constexpr wchar_t WhatCancelKeeps[] =
    L"The downloads and the source code are kept, and Install continues from there next time.";

std::wstring StopInstallQuestion() {
    return std::wstring(L"Stop the install? ") + WhatCancelKeeps;
}

std::wstring CancelledBoxText() {
    return std::wstring(CancelledMessage) + L" " + WhatCancelKeeps;
}

void StartLauncher() {
    std::wstring commandLine = Quote(LauncherPath.wstring());
    std::wstring folder = LauncherPath.parent_path().wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    UniqueProcessInformation launcher;
    // The lambda may run more than once, so it gives 0 for success and otherwise the error code,
    // read straight after the failed call.
    DWORD refused = StartRetrying([&]() -> DWORD {
        return CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              folder.empty() ? nullptr : folder.c_str(), &startup, &launcher)
                   ? 0
                   : GetLastError();
    });
    // If the launcher can't be started, the window stays open so the user can try again.
    if (refused) return;
    // Posted, so the close is handled after the current message and not inside this call.
    PostMessageW(MainWindow, WM_CLOSE, 0, 0);
}
