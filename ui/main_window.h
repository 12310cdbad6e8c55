#pragma once
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>

inline constexpr wchar_t WindowClassName[] = L"GravelornSetup";
inline constexpr wchar_t DefaultFolderName[] = L"Gravelorn-Ashvane";

// Start-up: the message font (UiFont) and the window class.
void CreateUiFont();
bool RegisterMainWindowClass(HINSTANCE instance);
// Builds MainWindow with all its controls, sized and centred; `updateFolder` is --update's value.
bool CreateMainWindow(HINSTANCE instance, const std::wstring& updateFolder);

void AddControl(const wchar_t* className, const wchar_t* text, DWORD style, int x, int y, int width,
                int height, int id);
HWND Control(int id);
std::wstring ControlText(int id);
bool IsChecked(int id);
void UpdateSourceHint();
void UpdateSpaceHint();
void ApplyDetailsPane();

// The rules behind them, without windows.
int ClientHeight(bool detailsShown);
std::wstring SpaceHintText(std::uint64_t freeBytes);
// The path itself or its nearest ancestor that exists; empty when none does.
std::filesystem::path NearestExisting(std::filesystem::path path);
// --update's folder, else the setup's own folder when it holds a checkout, else <drive>\Gravelorn-Ashvane.
std::wstring InitialInstallFolder(const std::wstring& updateFolder, const std::filesystem::path& setupFolder,
                                  const std::wstring& systemDrive);
