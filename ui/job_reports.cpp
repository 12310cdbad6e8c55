#include "ui/job_reports.h"

#include "install/layout.h"
#include "services/compat.h"
#include "services/failed.h"
#include "services/files.h"
#include "services/messages.h"
#include "services/report.h"
#include "services/window_reports.h"
#include "ui/actions.h"
#include "ui/boxes.h"
#include "ui/controls.h"
#include "ui/main_window.h"
#include "ui/window_state.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// The window's work per turn; a click waits for at most about one turn.
constexpr double TurnBudgetMs = 20;

// The next turn comes as a timer's message, which waits behind input and painting (a posted one
// would come before them). Set when a turn begins, it is due as the turn ends.
void ScheduleTurn() {
    SetTimer(MainWindow, ReportsTimer, USER_TIMER_MINIMUM, nullptr);
}

bool OutcomeNext(const WindowState& state) {
    return !state.Taken.empty() && state.Taken.front().message == MsgDone;
}

// Everything taken in one turn is shown before the window paints again, so of the status texts
// and progress figures only the last of each is ever seen (a fast build makes one a line).
struct Latest {
    std::optional<std::wstring> status;
    std::optional<int> progress;
};

void Show(WindowState& state, WindowReport& report, HWND pane, Latest& latest) {
    switch (report.message) {
    case MsgLog: state.Pane.Add(pane, report.text); break;
    case MsgStatus: latest.status = std::move(report.text); break;
    case MsgProgress: latest.progress = int(INT_PTR(report.wParam)); break;
    default: break;
    }
}

// A bar left full while the job goes on (a build working on after a phase's last step, an archive
// being checked after its download) would say the job is done: once it has stayed full this long
// without a new figure it shows activity instead.
constexpr UINT FullBarPatienceMs = 1000;

void WatchFullBar(const WindowState& state, int value) {
    if (state.InstallRunning && value >= 100)
        SetTimer(MainWindow, FullBarTimer, FullBarPatienceMs, nullptr);
    else
        KillTimer(MainWindow, FullBarTimer);
}

// The bar and the taskbar button at a step's percentage, or showing activity without a position
// for a negative one.
void SetProgress(WindowState& state, int value) {
    WatchFullBar(state, value);
    HWND bar = Control(IDC_PROGRESS);
    LONG style = GetWindowLongW(bar, GWL_STYLE);
    if (state.InstallRunning)
        state.Signals.TaskbarProgress(value < 0 ? TaskbarState::Indeterminate : TaskbarState::Normal,
                                      std::min(value, 100));
    if (value < 0) {
        if (style & PBS_MARQUEE) return;
        SetWindowLongW(bar, GWL_STYLE, style | PBS_MARQUEE);
        SendMessageW(bar, PBM_SETMARQUEE, TRUE, 30);
        return;
    }
    if (style & PBS_MARQUEE) {
        SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
        SetWindowLongW(bar, GWL_STYLE, style & ~PBS_MARQUEE);
        // Neither of those repaints, nor does a position the bar already had: the marquee's last
        // frame would stay.
        InvalidateRect(bar, nullptr, TRUE);
    }
    SendMessageW(bar, PBM_SETPOS, WPARAM(value < 100 ? value : 100), 0);
}

void ShowLatest(WindowState& state, const Latest& latest) {
    if (latest.status) SetWindowTextW(Control(IDC_STATUS), latest.status->c_str());
    if (latest.progress) SetProgress(state, *latest.progress);
}

void ShowSuccess(const WindowState& state, const UserMessage& message) {
    SetWindowTextW(Control(IDC_INSTALL), L"&Update");
    ShowWindow(Control(IDC_PLAY), SW_SHOW);
    if (state.AutoUpdate)
        StartLauncher();
    else
        ShowBox(message, MB_ICONINFORMATION);
}

// The box ends with where the whole log is, when the job got as far as writing one (a job the user
// cancelled only says so).
void ShowFailure(WindowState& state, UserMessage message) {
    if (!state.DetailsShown) ShowDetails(state, true);
    if (message.text == CancelledMessage) {
        ShowBox(CancelledBoxText(), MB_ICONINFORMATION);
        return;
    }
    std::wstring log = LogPathIn(state.JobFolder).wstring();
    if (!CancelRequested && !state.JobFolder.empty() && IsExistingFile(log)) {
        message.text += L"\n\nSetup's log: " + log;
        message.paths.push_back(log);
    }
    ShowBox(message, MB_ICONWARNING);
}

void ShowOutcome(WindowState& state, const WindowReport& outcome) {
    bool success = outcome.wParam == 1;
    SetWindowTextW(Control(IDC_STATUS), outcome.text.c_str());
    SetBusy(state, false);
    SetProgress(state, success ? 100 : 0);
    state.Signals.OutcomeArrived(success);
    UserMessage message{outcome.text, outcome.paths};
    if (success)
        ShowSuccess(state, message);
    else
        ShowFailure(state, std::move(message));
    state.Signals.TaskbarProgress(TaskbarState::None, 0);
}

} // namespace

LRESULT TakeReports(WindowState& state) {
    // A message box of the outcome runs its own loop, which comes back here.
    if (state.Taking) return 0;
    state.Taking = true;
    ScheduleTurn();
    ReadPendingInput();
    double start = NowMs();
    std::deque<WindowReport>& taken = state.Taken;
    WindowReports.TakeAll(taken);
    HWND pane = Control(IDC_DETAILS_LOG);
    Latest latest;
    // However many reports wait, a turn takes only what fits its time; the rest waits for the next.
    for (std::size_t n = 1; !taken.empty() && !OutcomeNext(state); ++n) {
        Show(state, taken.front(), pane, latest);
        taken.pop_front();
        if (n % 4096 == 0 && NowMs() - start > TurnBudgetMs) break;
    }
    ShowLatest(state, latest);
    state.Pane.Feed(pane, TurnBudgetMs - (NowMs() - start));
    std::optional<WindowReport> outcome;
    if (OutcomeNext(state) && state.Pane.InStep() && !state.OutcomeHeld) {
        if (!state.Closing) outcome = std::move(taken.front());
        taken.pop_front();
    }
    bool heldOnly = OutcomeNext(state) && state.OutcomeHeld && state.Pane.InStep();
    if ((taken.empty() || heldOnly) && state.Pane.InStep() && WindowReports.Rest())
        KillTimer(MainWindow, ReportsTimer);
    state.Taking = false;
    if (outcome) ShowOutcome(state, *outcome);
    return 0;
}

// A posted message comes before input and painting, so a job that reports all the time would
// keep the window from them: the wake-up only sets the turn's timer.
LRESULT ReportsWaiting() {
    ScheduleTurn();
    return 0;
}

LRESULT TakePostedReport(WindowState& state, UINT message, WPARAM wParam, LPARAM lParam) {
    std::unique_ptr<std::wstring> text(reinterpret_cast<std::wstring*>(lParam));
    state.Taken.push_back({message, wParam, text ? *text : std::wstring()});
    return ReportsWaiting();
}

bool ReportsShown(const WindowState& state) {
    return (state.Taken.empty() || OutcomeNext(state)) && state.Pane.InStep() && WindowReports.Empty();
}

LRESULT FullBarWaited(WindowState& state) {
    KillTimer(MainWindow, FullBarTimer);
    if (state.InstallRunning) SetProgress(state, -1);
    return 0;
}

void HoldOutcome(WindowState& state, bool hold) {
    state.OutcomeHeld = hold;
    if (!hold && OutcomeNext(state)) ScheduleTurn();
}

void DropOutcomes(WindowState& state) {
    state.Closing = true;
}
