#include "tests/world_e2e/world.h"

#include "services/console.h"
#include "services/failed.h"
#include "services/log.h"
#include "services/process.h"
#include "services/report.h"
#include "services/text.h"
#include "tests/support/release_world.h"

#include <gtest/gtest.h>

#include <algorithm>

static std::wstring Variable(const wchar_t* name) {
    wchar_t value[4096];
    DWORD length = GetEnvironmentVariableW(name, value, 4096);
    return length > 0 && length < 4096 ? std::wstring(value, length) : std::wstring();
}

static std::wstring Required(const wchar_t* name) {
    std::wstring value = Variable(name);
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
    std::wstring path = Variable(L"PATH");
    std::wstring bin = WorldBin().wstring();
    if (path.compare(0, bin.size() + 1, bin + L";") == 0) return path;
    return bin + L";" + path;
}

std::string UnixPath(const fs::path& path) {
    std::string text = ToUtf8(path.wstring());
    if (text.size() >= 2 && (text[0] == 'Z' || text[0] == 'z') && text[1] == ':') text.erase(0, 2);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::map<std::wstring, std::wstring> WorldEnvironment(const std::wstring& buildSwitches) {
    std::map<std::wstring, std::wstring> environment = {{L"PATH", PathWithTools()},
                                                        {L"GRAVELORN_SETUP_GITHUB", WorldUrl()}};
    environment[L"GRAVELORN_TEST_BUILD"] = buildSwitches;
    return environment;
}

InProcessJob::InProcessJob() : folder_(L"job"), oldPath_(Variable(L"PATH")) {
    SetEnvironmentVariableW(L"PATH", PathWithTools().c_str());
    SetEnvironmentVariableW(L"GRAVELORN_SETUP_GITHUB", WorldUrl().c_str());
    SetEnvironmentVariableW(L"GRAVELORN_SETUP_NETWORK_LIMITS", QuickRetries);
    SetConsole(true, INVALID_HANDLE_VALUE);
    ClearCancelRequest();
    ResetProgress();
    // Children are only ever started inside the job, as start-up makes it.
    if (!JobObject) SetUpJobObject();
    OpenLog((folder_.path() / L"setup.log").wstring());
}

InProcessJob::~InProcessJob() {
    CloseLog();
    SetConsole(false, INVALID_HANDLE_VALUE);
    ClearCancelRequest();
    SetEnvironmentVariableW(L"PATH", oldPath_.c_str());
    SetEnvironmentVariableW(L"GRAVELORN_SETUP_GITHUB", nullptr);
    SetEnvironmentVariableW(L"GRAVELORN_SETUP_NETWORK_LIMITS", nullptr);
}

std::vector<std::string> InProcessJob::LogLines() const {
    std::vector<std::string> lines = SplitLines(ReadBytes(folder_.path() / L"setup.log"));
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r') line.pop_back();
    return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string RunTool(const std::wstring& commandLine, const std::wstring& workingFolder) {
    RunResult result = RunProgram(commandLine, {{L"PATH", PathWithTools()}}, workingFolder);
    EXPECT_EQ(result.exitCode, 0u) << ToUtf8(commandLine) << "\n" << result.output;
    return result.output;
}

std::vector<std::wstring> Entries(const fs::path& folder) {
    std::vector<std::wstring> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().wstring());
    std::sort(names.begin(), names.end());
    return names;
}
