#pragma once
#include <windows.h>

// Every private window message of the program; each text-carrying one owns a heap std::wstring.
inline constexpr UINT MsgLog = WM_APP + 1;
inline constexpr UINT MsgStatus = WM_APP + 2;
inline constexpr UINT MsgProgress = WM_APP + 3;
inline constexpr UINT MsgDone = WM_APP + 4;
