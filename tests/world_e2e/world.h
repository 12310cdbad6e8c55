#pragma once
#include "services/unique.h"
#include "tests/support/test_support.h"

#include <map>
#include <string>
#include <tuple>
#include <vector>

// The test world that the world_setup fixture made: bridges to the real Git and Python, the
// project's stand-in repository and the sample disc.
fs::path WorldDir();
// The world as a file URL base for GRAVELORN_SETUP_GITHUB: <base>/narvelle/gravelorn-ashvane.git.
std::wstring WorldUrl();
// The folder with git.exe, python.exe, cmake.exe, ninja.exe and clang++.exe.
fs::path WorldBin();
// This process's PATH with the bridges first.
std::wstring PathWithTools();
// The Linux path behind a Z: path, for the few values the Linux side reads unchanged.
std::string UnixPath(const fs::path& path);
// The names in a folder, sorted; none when it can't be read.
std::vector<std::wstring> Entries(const fs::path& folder);
// Environment for a console-mode setup that finds everything in the world.
std::map<std::wstring, std::wstring> WorldEnvironment(const std::wstring& buildSwitches = {});

// Runs one job's services in this process as console mode does, with setup.log in a temp folder.
class InProcessJob {
  public:
    InProcessJob();
    ~InProcessJob();
    const fs::path& folder() const { return folder_.path(); }
    // The lines logged so far, without their CR LF.
    std::vector<std::string> LogLines() const;

  private:
    TempFolder folder_;
    std::wstring oldPath_;
};

bool Contains(const std::vector<std::string>& lines, const std::string& line);

// Sets variables for this process and the programs it starts, and puts them back afterwards; an
// empty value removes the variable.
class ScopedEnvironment {
  public:
    explicit ScopedEnvironment(const std::map<std::wstring, std::wstring>& values);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    std::vector<std::tuple<std::wstring, bool, std::wstring>> saved_;
};

// Starts the setup in console mode on an install folder (with the world's disc), as a parent does,
// with this process's environment; reads its output on demand and can kill it.
class RunningSetup {
  public:
    explicit RunningSetup(const fs::path& installFolder);
    // Reads until the output holds `text`; false when the setup ended first.
    bool WaitFor(const std::string& text);
    void Kill();
    const std::string& output() const { return output_; }

  private:
    UniqueHandle read_;
    UniqueHandle process_;
    std::string output_;
};
// Runs a command with the bridges on PATH, for setting up a fixture; expects exit code 0.
std::string RunTool(const std::wstring& commandLine, const std::wstring& workingFolder = {});
