#pragma once
#include "install/tool_entry.h"
#include "tests/support/child.h"

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The build tree as Wine sees it (through the Z: drive).
fs::path BuildDir();
// The source tree, as the tests see it through Wine.
fs::path SourceDir();
fs::path SetupExe();
fs::path FixtureExe(const std::wstring& name);
// Where the tests' folders go: the root of drive X:, which cmake/wine-run.sh maps to the build
// tree's test-tmp. The setup refuses install folders over 100 characters, and a checkout's own
// path may be longer than that; on this drive a test's folders are short wherever it is.
fs::path TestRoot();

// A fresh folder on the tests' drive, removed again by the destructor.
class TempFolder {
  public:
    explicit TempFolder(const std::wstring& name = L"t");
    ~TempFolder();
    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& child) const { return path_ / child; }

  private:
    fs::path path_;
};

// The command line of the setup (or of a copy elsewhere) with these arguments, each quoted.
std::wstring SetupCommandLine(const std::vector<std::wstring>& args, const fs::path& exe = SetupExe());
// The setup with these arguments, as a parent program runs it.
RunResult RunSetup(const std::vector<std::wstring>& args, const EnvironmentChanges& environment = {});

std::string ReadBytes(const fs::path& file);
void WriteBytes(const fs::path& file, const std::string& bytes);
// Gives a file the last-write time of a day long past (noon), as a file copied in keeps its own.
bool SetWrittenOn(const fs::path& file, WORD year, WORD month, WORD day);
std::vector<std::string> SplitLines(const std::string& text, char terminator = '\n');
bool Contains(const std::vector<std::string>& lines, const std::string& line);
inline bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
// How long the action took, in milliseconds.
ULONGLONG Elapsed(const std::function<void()>& action);

// The tools stage's entry for the tool of that name.
const ToolEntry& Tool(const std::wstring& name);
// That tool alone through the tools stage's lookup, download and unpack, as the stage gets a tool
// that is the only one missing; its executable's path.
std::filesystem::path DownloadTool(const std::filesystem::path& toolsFolder, const ToolEntry& tool);

// Runs a Linux program of the machine Wine runs on; its exit code doesn't come through reliably.
void RunUnix(const std::wstring& line);
// The Linux path behind a path on Z: or on the tests' drive, for the values the Linux side reads
// unchanged (as UTF-8).
std::string UnixPath(const fs::path& path);

// A folder link made by the real `ln`, as a user's program would; Wine shows it as a reparse point.
class FolderLink {
  public:
    FolderLink(const fs::path& link, const fs::path& target);
    // Gone before the temporary folders are, whose clean-up would walk through it.
    ~FolderLink();

  private:
    fs::path link_;
};
