/*
 * Runs an install job in the setup's window for tests: it sets the environment, fills in the form,
 * starts a build and reads back the details pane and the build's processes. The environment names
 * files inside a temporary folder, so the setup must be started with the same folder that
 * StartSlowBuild and BuildPids are given later.
 */
#include "tests/ui/window_job.h"

#include "services/text.h"
#include "tests/support/release_world.h"
#include "tests/support/world.h"
#include "ui/controls.h"

#include <gtest/gtest.h>

#include <algorithm>

// The release lookup goes to a closed port on this machine, so the job takes the setup's own
// release tag; its attempts pause only briefly.
EnvironmentChanges InstallEnvironment(const TempFolder& temp, const std::wstring& buildSwitches) {
    auto environment = WorldEnvironment(buildSwitches);
    environment[L"GRAVELORN_SETUP_GITHUB_API"] = L"http://127.0.0.1:9";
    environment[L"GRAVELORN_SETUP_NETWORK_LIMITS"] = QuickRetries;
    environment[L"GRAVELORN_TEST_LAUNCHER_FILE"] = (temp / L"launcher.txt").wstring();
    // Handed over as a Unix path; BuildPids reads the same file by its Windows path.
    environment[L"GRAVELORN_TEST_PID_FILE"] = FromUtf8(UnixPath(temp / L"pids.txt"));
    return environment;
}

std::vector<std::wstring> PaneLines(const SetupWindow& setup) {
    std::wstring text = setup.LongText(IDC_DETAILS_LOG);
    std::vector<std::wstring> lines;
    size_t start = 0;
    // Only finished lines count: "a\r\nb" gives just "a".
    for (size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

bool HasLine(const std::vector<std::wstring>& lines, const std::wstring& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> BuildPids(const TempFolder& temp) {
    std::vector<std::string> pids;
    for (const auto& [name, pid] : BuildProcesses(temp / L"pids.txt"))
        pids.push_back(pid);
    return pids;
}

// True for an empty list, so a test should first make sure that there were processes.
bool AllEnded(const std::vector<std::string>& pids) {
    for (const std::string& pid : pids)
        if (LinuxProcessAlive(pid)) return false;
    return true;
}

void FillIn(const SetupWindow& setup, const fs::path& source, const fs::path& folder) {
    setup.SetText(IDC_SOURCE_PATH, source.wstring());
    setup.SetText(IDC_FOLDER_PATH, folder.wstring());
}

void StartSlowBuild(const SetupWindow& setup, const TempFolder& temp) {
    FillIn(setup, WorldDir() / L"disc.iso", temp / L"install");
    setup.Click(IDC_INSTALL);
    // A failed ASSERT leaves only this function, so the caller goes on unless it checks for a
    // fatal failure.
    ASSERT_TRUE(setup.WaitForState([&] { return setup.Text(IDC_STATUS) == L"Compiling (slow)"; }, JobLimit));
    ASSERT_EQ(BuildPids(temp).size(), 2u);
}
