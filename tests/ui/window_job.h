#pragma once
// The window tests that run jobs against the test world: their environment and what they look at.
#include "tests/support/child.h"
#include "tests/ui/ui_driver.h"

#include <string>
#include <vector>

// A window whose jobs find every tool and the project in the test world (`buildSwitches` are the
// test build's, e.g. L"slow" or L"flood=500000").
EnvironmentChanges InstallEnvironment(const TempFolder& temp, const std::wstring& buildSwitches = {});
std::vector<std::wstring> PaneLines(const SetupWindow& setup);
bool HasLine(const std::vector<std::wstring>& lines, const std::wstring& line);
// Linux processes the build started, from the build script's pid file.
std::vector<std::string> BuildPids(const TempFolder& temp);
bool AllEnded(const std::vector<std::string>& pids);
void FillIn(const SetupWindow& setup, const fs::path& source, const fs::path& folder);
// Starts a slow build and waits until the build script is running.
void StartSlowBuild(const SetupWindow& setup, const TempFolder& temp);
