#include "ui/job_reports.h"

#include "services/compat.h"
#include "services/messages.h"
#include "services/report.h"
#include "services/window_reports.h"
#include "ui/actions.h"
#include "ui/boxes.h"
#include "ui/controls.h"
#include "ui/job_signals.h"
#include "ui/log_pane.h"
#include "ui/main_window.h"

#include <deque>
#include <memory>
#include <optional>

namespace {

// Reports taken from the inbox that the window hasn't shown yet, in order.
std::deque<WindowReport> Taken;
bool Taking = false;
bool OutcomeHeld = false;
bool Closing = false;
// The window's work per turn; a click waits for at most about one turn.
constexpr double TurnBudgetMs = 20;

// The next turn comes as a timer's message, which waits behind input and painting (a posted one
// would come before them). Set when a turn begins, it is due as the turn ends.
void ScheduleTurn() {
    SetTimer(MainWindow, ReportsTimer, USER_TIMER_MINIMUM, nullptr);
}

bool OutcomeNext() {
    return !Taken.empty() && Taken.front().message == MsgDone;
}

// Everything taken in one turn is shown before the window paints again, so of the status texts
// and progress figures only the last of each is ever seen (a fast build makes one a line).
struct Latest {
    std::optional<std::wstring> status;
    std::optional<int> progress;
};

void Show(WindowReport& report, HWND pane, Latest& latest) {
    switch (report.message) {
    case MsgLog: AddToLogPane(pane, report.text); break;
    case MsgStatus: latest.status = std::move(report.text); break;
    case MsgProgress: latest.progress = int(INT_PTR(report.wParam)); break;
    default: break;
    }
}

void ShowLatest(const Latest& latest) {
    if (latest.status) SetWindowTextW(Control(IDC_STATUS), latest.status->c_str());
    if (latest.progress) SetProgress(*latest.progress);
}

// Until the box of the outcome is closed the taskbar button shows it, flashing when the window
// isn't in front.
void ShowOutcomeSignals(bool success) {
    KillTimer(MainWindow, ReportsSafetyTimer);
    Signals().KeepAwake(false);
    ShowTaskbarProgress(success ? TaskbarState::Normal : TaskbarState::Error, 100);
    if (GetForegroundWindow() != MainWindow) Signals().Flash(MainWindow);
}

void ShowSuccess(const std::wstring& message) {
    SetWindowTextW(Control(IDC_INSTALL), L"Update");
    ShowWindow(Control(IDC_PLAY), SW_SHOW);
    if (AutoUpdate)
        StartLauncher();
    else
        ShowBox(message, MB_ICONINFORMATION);
}

void ShowFailure(const std::wstring& message) {
    if (!DetailsShown) ShowDetails(true);
    ShowBox(message, MB_ICONWARNING);
}

void ShowOutcome(const WindowReport& outcome) {
    bool success = outcome.wParam == 1;
    SetWindowTextW(Control(IDC_STATUS), outcome.text.c_str());
    SetBusy(false);
    SetProgress(success ? 100 : 0);
    ShowOutcomeSignals(success);
    if (success)
        ShowSuccess(outcome.text);
    else
        ShowFailure(outcome.text);
    ShowTaskbarProgress(TaskbarState::None, 0);
}

} // namespace

LRESULT TakeReports() {
    // A message box of the outcome runs its own loop, which comes back here.
    if (Taking) return 0;
    Taking = true;
    ScheduleTurn();
    ReadPendingInput();
    double start = NowMs();
    WindowReports.TakeAll(Taken);
    HWND pane = Control(IDC_DETAILS_LOG);
    Latest latest;
    // However many reports wait, a turn takes only what fits its time; the rest waits for the next.
    for (std::size_t n = 1; !Taken.empty() && !OutcomeNext(); ++n) {
        Show(Taken.front(), pane, latest);
        Taken.pop_front();
        if (n % 4096 == 0 && NowMs() - start > TurnBudgetMs) break;
    }
    ShowLatest(latest);
    FeedLogPane(pane, TurnBudgetMs - (NowMs() - start));
    std::optional<WindowReport> outcome;
    if (OutcomeNext() && LogPaneInStep() && !OutcomeHeld) {
        if (!Closing) outcome = std::move(Taken.front());
        Taken.pop_front();
    }
    bool heldOnly = OutcomeNext() && OutcomeHeld && LogPaneInStep();
    if ((Taken.empty() || heldOnly) && LogPaneInStep() && WindowReports.Rest())
        KillTimer(MainWindow, ReportsTimer);
    Taking = false;
    if (outcome) ShowOutcome(*outcome);
    return 0;
}

// A posted message comes before input and painting, so a job that reports all the time would
// keep the window from them: the wake-up only sets the turn's timer.
LRESULT ReportsWaiting() {
    ScheduleTurn();
    return 0;
}

LRESULT TakePostedReport(UINT message, WPARAM wParam, LPARAM lParam) {
    std::unique_ptr<std::wstring> text(reinterpret_cast<std::wstring*>(lParam));
    Taken.push_back({message, wParam, text ? *text : std::wstring()});
    return ReportsWaiting();
}

bool ReportsShown() {
    return (Taken.empty() || OutcomeNext()) && LogPaneInStep() && WindowReports.Empty();
}

void HoldOutcome(bool hold) {
    OutcomeHeld = hold;
    if (!hold && OutcomeNext()) ScheduleTurn();
}

void DropOutcomes() {
    Closing = true;
}

void EndJobSignals() {
    KillTimer(MainWindow, ReportsSafetyTimer);
    Signals().KeepAwake(false);
    ShowTaskbarProgress(TaskbarState::None, 0);
}

void BeginJobSignals() {
    Signals().KeepAwake(true);
    ShowTaskbarProgress(TaskbarState::Normal, 0);
    SetTimer(MainWindow, ReportsSafetyTimer, 250, nullptr);
}
