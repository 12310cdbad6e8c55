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

// Only the last of a run of status texts or progress figures is ever seen.
bool Superseded() {
    UINT message = Taken.front().message;
    return (message == MsgStatus || message == MsgProgress) && Taken.size() > 1 &&
           Taken[1].message == message;
}

void Show(const WindowReport& report, HWND pane) {
    switch (report.message) {
    case MsgLog: AddToLogPane(pane, report.text); break;
    case MsgStatus: SetWindowTextW(Control(IDC_STATUS), report.text.c_str()); break;
    case MsgProgress: SetProgress(int(INT_PTR(report.wParam))); break;
    default: break;
    }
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
    for (; !Taken.empty() && !OutcomeNext(); Taken.pop_front())
        if (!Superseded()) Show(Taken.front(), pane);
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

LRESULT TakePostedReport(UINT message, WPARAM wParam, LPARAM lParam) {
    std::unique_ptr<std::wstring> text(reinterpret_cast<std::wstring*>(lParam));
    Taken.push_back({message, wParam, text ? *text : std::wstring()});
    return TakeReports();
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
