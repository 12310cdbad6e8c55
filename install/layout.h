#pragma once
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

// "1.0.3 (" + the seven-digit commit the setup was built from + ")": exactly 15 bytes.
extern const char SetupVersion[];
// The part before the first space: the setup's version number.
std::string SetupVersionNumber();

inline constexpr wchar_t CheckoutFolderName[] = L"gravelorn-ashvane";
inline constexpr wchar_t ToolsFolderName[] = L"tools";
inline constexpr wchar_t LogFileName[] = L"setup.log";
inline constexpr wchar_t LauncherFileName[] = L"GravelornLauncher.exe";
inline constexpr wchar_t GameFileName[] = L"GravelornAshvane.exe";
inline constexpr wchar_t MarkerFileName[] = L"built-by-setup.txt";
// In the working copy's Git folder while the setup updates it (what it is about to do).
inline constexpr wchar_t UpdateNoteName[] = L"gravelorn-setup-update.txt";

fs::path GameExePath(const fs::path& installFolder);
// setup.log, which every job on the folder appends to.
fs::path LogPathIn(const fs::path& installFolder);
fs::path MarkerPath(const fs::path& checkoutFolder);
fs::path LauncherPathIn(const fs::path& checkoutFolder);
// game\extracted\default.xex under the checkout: the build has extracted the disc.
fs::path ExtractedGameMarker(const fs::path& checkoutFolder);
// Where Git keeps a working copy's repository (which holds the update note): its .git folder, or
// where a .git file points.
fs::path GitFolderOf(const fs::path& checkout);

// Written with SetupVersion and CR LF, replacing the old marker whole; throws Failed with the cause
// when it can't be written.
void WriteMarker(const fs::path& checkoutFolder);
// True when the marker is gone afterwards (or was never there).
bool DeleteMarker(const fs::path& checkoutFolder);
// The marker's first line, read as text: up to the first line feed, a CR before it dropped.
std::string MarkerFirstLine(const std::string& content);
// Built and up to date at this setup's version (console mode's short cut); reads only the start of
// the marker.
bool IsAlreadyBuilt(const fs::path& installFolder);
