#pragma once
#include <windows.h>

// The job's reports as the window shows them. They are taken from WindowReports a turn at a time,
// each turn bounded in time, and the next turn waits behind the window's input and painting, so
// the window stays usable however fast the job reports. The outcome (MsgDone) comes after every
// line before it is in the pane.
LRESULT TakeReports();
// MsgReportsWaiting: the next turn is due.
LRESULT ReportsWaiting();
// Every report made so far is shown (the pane has its lines), but for an outcome that waits.
bool ReportsShown();
// A report posted straight to the window (MsgLog to MsgDone with their own heap text) joins the
// others in order.
LRESULT TakePostedReport(UINT message, WPARAM wParam, LPARAM lParam);

// The job's outcome waits while the close question is open; afterwards it is shown, or dropped when
// the window closes.
void HoldOutcome(bool hold);
void DropOutcomes();

// A job started: the taskbar, the power request and the safety timer that finds reports whose wake-up
// couldn't be posted.
void BeginJobSignals();
// The job couldn't start after all.
void EndJobSignals();

inline constexpr UINT_PTR ReportsTimer = 1;
inline constexpr UINT_PTR ReportsSafetyTimer = 2;
