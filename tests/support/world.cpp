/*
 * Finds the test world through environment variables and builds on it the environments, command
 * lines and jobs that the tests run with. PathWithTools puts the world's tools first and
 * WorldEnvironment passes that PATH on, while BareMachine takes it away again. WorldJob changes
 * this process's own variables for as long as it lives, so it suits jobs that run inside the test
 * program. The rest reads what a run left behind: folder entries, pid files and Linux process
 * states.
 */
#include "tests/support/world.h"

#include "services/text.h"
#include "tests/support/release_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

// A missing variable fails the test but doesn't stop it; the caller goes on with an empty value.
static std::wstring Required(const wchar_t* name) {
    std::wstring value = EnvironmentVariable(name);
    if (value.empty()) ADD_FAILURE() << ToUtf8(name) << " isn't set: run these tests through ctest";
    return value;
}

fs::path WorldDir() {
    return Required(L"GRAVELORN_TEST_WORLD");
}
std::wstring WorldUrl() {
    return Required(L"GRAVELORN_TEST_WORLD_URL");
}
fs::path WorldBin() {
    return Required(L"GRAVELORN_TEST_WORLD_BIN");
}

std::wstring PathWithTools() {
    std::wstring path = EnvironmentVariable(L"PATH");
    std::wstring bin = WorldBin().wstring();
    // A PATH that already starts with the folder is returned as it is, so calls made after a
    // fixture has set PATH don't add it again.
    if (path.compare(0, bin.size() + 1, bin + L";") == 0) return path;
    return bin + L";" + path;
}

std::wstring WindowsOwnPath() {
    wchar_t system[MAX_PATH] = {}, windows[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    GetWindowsDirectoryW(windows, MAX_PATH);
    return std::wstring(system) + L";" + windows;
}

std::vector<std::wstring> Entries(const fs::path& folder) {
    std::vector<std::wstring> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().wstring());
    std::sort(names.begin(), names.end());
    return names;
}

void WriteMarkedImage(const fs::path& file) {
    // The mark follows 65536 zero bytes, so it starts at offset 0x10000.
    WriteBytes(file, std::string(0x10000, '\0') + "MICROSOFT*XBOX*MEDIA");
}

std::map<std::string, std::string> BuildProcesses(const fs::path& pidFile) {
    std::map<std::string, std::string> processes;
    std::istringstream lines(ReadBytes(pidFile));
    // Names and pids alternate, separated by white space. A name without a pid is dropped, and the
    // last of two equal names wins.
    for (std::string name, pid; lines >> name >> pid;)
        processes[name] = pid;
    return processes;
}

bool LinuxProcessAlive(const std::string& pid) {
    std::string stat = ReadBytes(fs::path(L"Z:\\proc") / FromUtf8(pid) / L"stat");
    // The line reads like "42 (sh) S 1 ...", and the name may itself hold a ")", so the state is
    // looked for after the last one. A process that is gone has no file, which gives an empty text
    // and false.
    size_t close = stat.rfind(')');
    return close != std::string::npos && stat.compare(close + 1, 3, " Z ") != 0;
}

EnvironmentChanges WorldEnvironment(const std::wstring& buildSwitches) {
    return {{L"PATH", PathWithTools()},
            {L"GRAVELORN_SETUP_GITHUB", WorldUrl()},
            {L"GRAVELORN_TEST_BUILD", buildSwitches}};
}

EnvironmentChanges BareMachine(const std::string& scenario) {
    EnvironmentChanges environment = WithReleaseWorld(WorldEnvironment(), scenario);
    // Set last, because WorldEnvironment has already put the tools on PATH.
    environment[L"PATH"] = WindowsOwnPath();
    return environment;
}

std::wstring ConsoleInstallCommand(const fs::path& installFolder) {
    return L"\"" + SetupExe().wstring() + L"\" --prepare --out \"" + installFolder.wstring() +
           L"\" --game \"" + (WorldDir() / L"disc.iso").wstring() + L"\"";
}

WorldJob::WorldJob() : oldPath_(EnvironmentVariable(L"PATH")) {
    SetEnvironmentVariableW(L"PATH", PathWithTools().c_str());
    SetEnvironmentVariableW(L"GRAVELORN_SETUP_GITHUB", WorldUrl().c_str());
    SetEnvironmentVariableW(L"GRAVELORN_SETUP_NETWORK_LIMITS", QuickRetries);
}

WorldJob::~WorldJob() {
    SetEnvironmentVariableW(L"PATH", oldPath_.c_str());
    // A null value deletes the variable: only PATH gets its earlier value back.
    SetEnvironmentVariableW(L"GRAVELORN_SETUP_GITHUB", nullptr);
    SetEnvironmentVariableW(L"GRAVELORN_SETUP_NETWORK_LIMITS", nullptr);
}

Job BuildScriptJob(const InProcessJob& log, const std::string& script) {
    Job job;
    job.installFolder = log.folder();
    job.checkoutFolder = log / L"gravelorn-ashvane";
    job.pythonExe = WorldBin() / L"python.exe";
    job.gameAlreadyExtracted = true;
    WriteBytes(job.checkoutFolder / L"tools" / L"build.py", script);
    return job;
}

std::string RunTool(const std::wstring& commandLine, const std::wstring& workingFolder) {
    RunResult result = RunProgram(commandLine, {{L"PATH", PathWithTools()}}, workingFolder);
    // A failure is reported with the command and its output, but the output is still returned and
    // the test goes on.
    EXPECT_EQ(result.exitCode, 0u) << ToUtf8(commandLine) << "\n" << result.output;
    return result.output;
}
