#pragma once
// The setup window's identifiers (its controls and timers), the marks some controls carry for their
// look, and the helpers that find and read a control of MainWindow by its identifier.
#include <windows.h>

#include <string>

// The header's texts, icon and the cards are painted by the window: they have no identifiers.
inline constexpr int IDC_SOURCE_PATH = 100;
inline constexpr int IDC_SOURCE_BROWSE = 101;
inline constexpr int IDC_FOLDER_PATH = 102;
inline constexpr int IDC_FOLDER_BROWSE = 103;
inline constexpr int IDC_INSTALL = 104;
inline constexpr int IDC_STATUS = 105;
inline constexpr int IDC_PROGRESS = 106;
inline constexpr int IDC_DETAILS_LOG = 107;
inline constexpr int IDC_SHORTCUT = 108;
inline constexpr int IDC_PLAY = 109;
inline constexpr int IDC_SOURCE_ISO = 110;
inline constexpr int IDC_SOURCE_FOLDER = 111;
inline constexpr int IDC_FREE_SPACE = 112;
inline constexpr int IDC_DELETE_ISO = 113;
inline constexpr int IDC_DETAILS_TOGGLE = 114;
inline constexpr int IDC_OPEN_LOG = 115;
inline constexpr int IDC_SOURCE_HINT = 116;
inline constexpr int IDC_SPACE_HINT = 117;

// The next turn of taking the job's reports, and the safety net of a running job that finds
// reports whose wake-up couldn't be posted.
inline constexpr UINT_PTR ReportsTimer = 1;
inline constexpr UINT_PTR ReportsSafetyTimer = 2;
// The install folder is checked again this long after typing in it stops.
inline constexpr UINT_PTR FolderCheckTimer = 3;
inline constexpr UINT FolderCheckDelayMs = 500;
// A full bar of a job that goes on turns to activity without a position when this is due.
inline constexpr UINT_PTR FullBarTimer = 4;

// Window properties whose presence changes a control's look: a hint's dim text, the primary button,
// a check box whose label wraps to more lines where it doesn't fit one.
inline constexpr wchar_t DimTextMark[] = L"frDim";
inline constexpr wchar_t PrimaryButtonMark[] = L"frPrimary";
inline constexpr wchar_t WrapsMark[] = L"frWraps";
void Mark(HWND control, const wchar_t* mark);
bool IsMarked(HWND control, const wchar_t* mark);

HWND Control(int id);
// The control's whole text.
std::wstring ControlText(int id);
bool IsChecked(int id);
