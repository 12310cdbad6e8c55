#pragma once
#include <windows.h>

// Every private window message of the program. The job's reports (MsgLog to MsgDone) travel in
// WindowReports (services/window_reports.h); the window is only woken with MsgReportsWaiting. A
// text-carrying message posted directly owns a heap std::wstring.
inline constexpr UINT MsgLog = WM_APP + 1;
inline constexpr UINT MsgStatus = WM_APP + 2;
inline constexpr UINT MsgProgress = WM_APP + 3;
inline constexpr UINT MsgDone = WM_APP + 4;
inline constexpr UINT MsgReportsWaiting = WM_APP + 5;
