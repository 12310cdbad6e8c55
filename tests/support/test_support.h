#pragma once
#include <windows.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The build tree as Wine sees it (through the Z: drive).
fs::path BuildDir();
fs::path SetupExe();
fs::path FixtureExe(const std::wstring& name);

// A fresh folder under the build tree, removed again by the destructor.
class TempFolder {
  public:
    explicit TempFolder(const std::wstring& name = L"t");
    ~TempFolder();
    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& child) const { return path_ / child; }

  private:
    fs::path path_;
};

struct RunResult {
    DWORD exitCode = 0xFFFFFFFF;
    std::string output;
};

// Starts a program with its standard output and error on one pipe, as a parent program does,
// and reads everything it writes until it ends. Variables in `environment` are added (or, with
// an empty value, removed) for the child only.
RunResult RunProgram(const std::wstring& commandLine,
                     const std::map<std::wstring, std::wstring>& environment = {},
                     const std::wstring& workingFolder = {});
RunResult RunSetup(const std::vector<std::wstring>& args,
                   const std::map<std::wstring, std::wstring>& environment = {});

std::string ReadBytes(const fs::path& file);
void WriteBytes(const fs::path& file, const std::string& bytes);
std::vector<std::string> SplitLines(const std::string& text, char terminator = '\n');

// Runs a Linux program of the machine Wine runs on; its exit code doesn't come through reliably.
void RunUnix(std::wstring line);
std::wstring LinuxPath(const fs::path& path);

// A folder link made by the real `ln`, as a user's program would; Wine shows it as a reparse point.
class FolderLink {
  public:
    FolderLink(const fs::path& link, const fs::path& target);
    // Gone before the temporary folders are, whose clean-up would walk through it.
    ~FolderLink();

  private:
    fs::path link_;
};

// The message of the Failed an action throws, or "(no failure)".
std::wstring FailureOf(const std::function<void()>& action);
