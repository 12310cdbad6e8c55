#pragma once
#include "ui/gdi.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

inline constexpr wchar_t WindowClassName[] = L"GravelornSetup";
inline constexpr wchar_t DefaultFolderName[] = L"Gravelorn-Ashvane";

// The message font of every control, made at start-up, and the header's bold title.
extern UniqueFont UiFont;
extern UniqueFont TitleFont;
// Set from --update's folder when the window is created: start at once, ask nothing, start the
// launcher after a success.
extern bool AutoUpdate;
// Whether the details pane is open; changed only through ShowDetails.
extern bool DetailsShown;
// True from a job's start until its outcome arrives; changed only through SetBusy.
extern std::atomic<bool> InstallRunning;

// Start-up: the message font (UiFont); the window class is registered with its procedure.
void CreateUiFont();
// Builds MainWindow with all its controls, sized and centred; `updateFolder` is --update's value.
bool CreateMainWindow(HINSTANCE instance, const std::wstring& updateFolder);

// A child control in the window's font and theme; a group box becomes a painted card (no window).
HWND AddControl(const wchar_t* className, const wchar_t* text, DWORD style, int x, int y, int width,
                int height, int id);
HWND Control(int id);
std::wstring ControlText(int id);
bool IsChecked(int id);
void UpdateSourceHint();
void UpdateSpaceHint();
void ApplyDetailsPane();
void ShowDetails(bool shown);
// The control that gets the keyboard first: the first empty field, else the Install button.
HWND FirstFocus();
// The busy look while a job runs: inputs disabled, the Install button cancels.
void SetBusy(bool busy);

// Whether the system shows keyboard cues whatever the input.
bool KeyboardCuesAlwaysShown();
// The window's size at a DPI, and the window laid out again for a new DPI within the rectangle the
// system suggests (WM_DPICHANGED).
SIZE WindowSizeForDpi(UINT dpi);
void ApplyDpi(UINT dpi, const RECT& suggested);

// The rules behind them, without windows (lengths at the window's DPI).
int ClientHeight(bool detailsShown);
// The window's client height, the pane's height and the window's top edge for a window with a
// frame `frame` pixels high whose top is at `top`, in a work area from `workTop` to `workBottom`:
// an open pane gets shorter before the window leaves the work area, and the window moves up only
// when even a short pane doesn't fit.
struct DetailsFit {
    int clientHeight;
    int paneHeight;
    int top;
};
DetailsFit FitDetails(bool shown, int top, int frame, int workTop, int workBottom);
std::wstring SpaceHintText(std::uint64_t freeBytes);
// The path itself or its nearest ancestor that exists; empty when none does.
std::filesystem::path NearestExisting(std::filesystem::path path);
// --update's folder, else the setup's own folder when it holds a checkout, else <drive>\Gravelorn-Ashvane.
std::wstring InitialInstallFolder(const std::wstring& updateFolder, const std::filesystem::path& setupFolder,
                                  const std::wstring& systemDrive);
