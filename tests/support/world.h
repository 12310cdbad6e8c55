#pragma once
// The test world that the world_setup fixture made: bridges to the real Git and Python, the
// project's stand-in repository and the sample disc.
#include "install/job.h"
#include "tests/support/job.h"

#include <map>
#include <string>
#include <vector>

fs::path WorldDir();
// The world as a file URL base for GRAVELORN_SETUP_GITHUB: <base>/narvelle/gravelorn-ashvane.git.
std::wstring WorldUrl();
// The folder with git.exe, python.exe, cmake.exe, ninja.exe and clang++.exe.
fs::path WorldBin();
// This process's PATH with the bridges first.
std::wstring PathWithTools();
// Windows' own folders only: a PATH without any of the tools.
std::wstring WindowsOwnPath();
// The names in a folder, sorted; none when it can't be read.
std::vector<std::wstring> Entries(const fs::path& folder);

// A disc image the setup takes for one (an image of the game partition alone, with the Xbox DVD
// file system's mark in its volume descriptor) but with nothing to extract: for jobs that end before
// their build.
void WriteMarkedImage(const fs::path& file);

// The Linux processes the world's build script started, from its pid file: name to pid.
std::map<std::string, std::string> BuildProcesses(const fs::path& pidFile);
// A Linux process is alive while it exists and isn't a zombie.
bool LinuxProcessAlive(const std::string& pid);

// Environment for a setup that finds everything in the world; the switches go to the build script.
EnvironmentChanges WorldEnvironment(const std::wstring& buildSwitches = {});
// The same on a machine with none of the tools, the release world serving them in its scenario.
EnvironmentChanges BareMachine(const std::string& scenario = "ok");

// The setup in console mode on an install folder with the world's disc, as a parent starts it.
std::wstring ConsoleInstallCommand(const fs::path& installFolder);

// A job of this process that finds everything in the world (PATH and the project's URL), as console
// mode runs it, with setup.log in a folder of its own and short pauses between network attempts.
class WorldJob : public InProcessJob {
  public:
    WorldJob();
    ~WorldJob();

  private:
    std::wstring oldPath_;
};

// A job whose checkout, in the folder of the in-process job `log`, has `script` as its build script,
// run by the world's Python, with the game counting as extracted: for the build stage alone.
Job BuildScriptJob(const InProcessJob& log, const std::string& script);

// Runs a command with the bridges on PATH, for setting up a fixture; expects exit code 0.
std::string RunTool(const std::wstring& commandLine, const std::wstring& workingFolder = {});
