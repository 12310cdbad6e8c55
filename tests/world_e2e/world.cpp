/*
 * Connects the tests to the world that ctest prepares: it reads where the world lies from
 * environment variables and hands out paths, environments and running setups. InProcessJob changes
 * this process's own variables, console, log and cancel state, and undoes most of that in its
 * destructor, so two of them must not overlap. ScopedEnvironment does the same for an arbitrary
 * set of variables. RunningSetup starts a real child process and reads its output through a pipe,
 * so a test can act in the middle of an install.
 */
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
    // On success the length excludes the terminator; for a buffer that is too small it is the size
    // needed, 4096 or more. Unset, empty and overlong values therefore all come back empty.
    return length > 0 && length < 4096 ? std::wstring(value, length) : std::wstring();
}

static std::wstring Required(const wchar_t* name) {
    std::wstring value = Variable(name);
    // ADD_FAILURE marks the test as failed but doesn't stop it, so callers go on with an empty
    // value.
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
    // Keeps the bridges from being added twice, as when WorldEnvironment is called while an
    // InProcessJob has already changed PATH.
    if (path.compare(0, bin.size() + 1, bin + L";") == 0) return path;
    return bin + L";" + path;
}

std::string UnixPath(const fs::path& path) {
    std::string text = ToUtf8(path.wstring());
    // "Z:\tmp\a" becomes "\tmp\a" here and "/tmp/a" below. Other drive letters stay in the text.
    if (text.size() >= 2 && (text[0] == 'Z' || text[0] == 'z') && text[1] == ':') text.erase(0, 2);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::map<std::wstring, std::wstring> WorldEnvironment(const std::wstring& buildSwitches) {
    std::map<std::wstring, std::wstring> environment = {{L"PATH", PathWithTools()},
                                                        {L"GRAVELORN_SETUP_GITHUB", WorldUrl()}};
    // Present even when empty; ScopedEnvironment takes an empty value as a request to remove the
    // variable.
    environment[L"GRAVELORN_TEST_BUILD"] = buildSwitches;
    return environment;
}

// oldPath_ is read in the initializer list, before the body changes PATH.
InProcessJob::InProcessJob() : folder_(L"job"), oldPath_(Variable(L"PATH")) {
    SetEnvironmentVariableW(L"PATH", PathWithTools().c_str());
    SetEnvironmentVariableW(L"GRAVELORN_SETUP_GITHUB", WorldUrl().c_str());
    SetEnvironmentVariableW(L"GRAVELORN_SETUP_NETWORK_LIMITS", QuickRetries);
    SetConsole(true, INVALID_HANDLE_VALUE);
    // The cancel request and the progress belong to the whole process, so an earlier test may have
    // left them set.
    ClearCancelRequest();
    ResetProgress();
    // Children are only ever started inside the job, as start-up makes it.
    if (!JobObject) SetUpJobObject();
    OpenLog((folder_.path() / L"setup.log").wstring());
}

InProcessJob::~InProcessJob() {
    // The log has to be closed here, since folder_ is destroyed after this body and takes
    // setup.log with it.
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
    // With an error code the iterator doesn't throw when the folder can't be opened; it equals the
    // end and the loop is skipped.
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().wstring());
    std::sort(names.begin(), names.end());
    return names;
}

ScopedEnvironment::ScopedEnvironment(const std::map<std::wstring, std::wstring>& values) {
    for (const auto& [name, value] : values) {
        wchar_t old[32768];
        DWORD length = GetEnvironmentVariableW(name.c_str(), old, 32768);
        // A variable counts as set if it had a non-empty value that fitted. The destructor removes
        // the others, so one that was set but empty ends up unset.
        saved_.emplace_back(name, length > 0 && length < 32768,
                            std::wstring(old, length < 32768 ? length : 0));
        SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
    }
}

ScopedEnvironment::~ScopedEnvironment() {
    for (const auto& [name, wasSet, value] : saved_)
        SetEnvironmentVariableW(name.c_str(), wasSet ? value.c_str() : nullptr);
}

RunningSetup::RunningSetup(const fs::path& installFolder) {
    // Makes both pipe ends inheritable; the read end is taken out again below.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, &inheritable, 0));
    read_.reset(readEnd);
    // This process's copy of the write end closes when the constructor returns. If it stayed open,
    // ReadFile would wait forever after the setup ended instead of failing.
    UniqueHandle write(writeEnd);
    // The child must not inherit the read end, which belongs to this side alone.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = writeEnd;
    std::wstring command = L"\"" + SetupExe().wstring() + L"\" --prepare --out \"" + installFolder.wstring() +
                           L"\" --game \"" + (WorldDir() / L"disc.iso").wstring() + L"\"";
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, hence the modifiable buffer.
    EXPECT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                               &info));
    process_.reset(info.hProcess);
    UniqueHandle thread(info.hThread);
}

bool RunningSetup::WaitFor(const std::string& text) {
    char chunk[4096];
    DWORD got = 0;
    // Searches all output so far, not just the new chunk, so a text split between two reads
    // ("[2/3" and "00]") is found. Text that has already arrived returns at once.
    while (output_.find(text) == std::string::npos) {
        if (!ReadFile(read_.get(), chunk, sizeof chunk, &got, nullptr) || got == 0) return false;
        output_.append(chunk, got);
    }
    return true;
}

void RunningSetup::Kill() {
    TerminateProcess(process_.get(), 9);
    // TerminateProcess merely starts the end of the process; after this wait it is really gone.
    WaitForSingleObject(process_.get(), INFINITE);
}
