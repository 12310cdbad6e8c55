#pragma once
// The setup window built with all its controls, and the changes of its look that several messages
// share: the details pane, the busy look, a new DPI, high contrast.
#include <windows.h>

#include <filesystem>
#include <string>

struct WindowState;

inline constexpr wchar_t WindowClassName[] = L"GravelornSetup";
inline constexpr wchar_t DefaultFolderName[] = L"Gravelorn-Ashvane";

// Builds MainWindow for `state` (which it is found by from then on) with all its controls, sized
// and centred; `updateFolder` is --update's value. The fonts are made beforehand (CreateUiFont).
bool CreateMainWindow(WindowState& state, HINSTANCE instance, const std::wstring& updateFolder);

void ApplyDetailsPane(const WindowState& state);
void ShowDetails(WindowState& state, bool shown);
// The busy look while a job runs: inputs disabled, the Install button cancels.
void SetBusy(WindowState& state, bool busy);
// The window's size at another DPI, laid out for the fonts there (WM_GETDPISCALEDSIZE).
SIZE WindowSizeAt(const WindowState& state, UINT dpi);
// The window laid out again for a new DPI within the rectangle the system suggests (WM_DPICHANGED).
void ApplyDpi(WindowState& state, UINT dpi, const RECT& suggested);
// The window's colours again from the high-contrast setting (WM_SETTINGCHANGE, WM_THEMECHANGED).
void ApplyContrast(WindowState& state);

// The rules behind them, without windows.
// --update's folder, else the setup's own folder when it holds a checkout, else <drive>\Gravelorn-Ashvane.
std::wstring InitialInstallFolder(const std::wstring& updateFolder, const std::filesystem::path& setupFolder,
                                  const std::wstring& systemDrive);
