#pragma once
// The job's reports as the window shows them. They are taken from WindowReports a turn at a time,
// each turn bounded in time, and the next turn waits behind the window's input and painting, so
// the window stays usable however fast the job reports. The outcome (MsgDone) comes after every
// line before it is in the pane.
#include <windows.h>

struct WindowState;

LRESULT TakeReports(WindowState& state);
// MsgReportsWaiting: the next turn is due.
LRESULT ReportsWaiting();
// Every report made so far is shown (the pane has its lines), but for an outcome that waits.
bool ReportsShown(const WindowState& state);
// A report posted straight to the window (MsgLog to MsgDone with their own heap text) joins the
// others in order.
LRESULT TakePostedReport(WindowState& state, UINT message, WPARAM wParam, LPARAM lParam);

// FullBarTimer: the bar has been full for a while and the job goes on.
LRESULT FullBarWaited(WindowState& state);

// The job's outcome waits while the close or cancel question is open; afterwards it is shown, or
// dropped when the window closes.
void HoldOutcome(WindowState& state, bool hold);
void DropOutcomes(WindowState& state);
