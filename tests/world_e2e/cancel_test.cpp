#include "install/layout.h"
#include "services/text.h"
#include "services/unique.h"
#include "tests/world_e2e/world.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

// Sets variables for this process and the programs it starts, and puts them back afterwards.
class ScopedEnvironment {
  public:
    explicit ScopedEnvironment(const std::map<std::wstring, std::wstring>& values) {
        for (const auto& [name, value] : values) {
            wchar_t old[32768];
            DWORD length = GetEnvironmentVariableW(name.c_str(), old, 32768);
            saved_.emplace_back(name, length > 0 && length < 32768,
                                std::wstring(old, length < 32768 ? length : 0));
            SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, wasSet, value] : saved_)
            SetEnvironmentVariableW(name.c_str(), wasSet ? value.c_str() : nullptr);
    }

  private:
    std::vector<std::tuple<std::wstring, bool, std::wstring>> saved_;
};

// Starts the setup in console mode and reads its output until it has printed `text`.
class RunningSetup {
  public:
    explicit RunningSetup(const fs::path& installFolder) {
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        HANDLE readEnd = nullptr, writeEnd = nullptr;
        EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, &inheritable, 0));
        read_.reset(readEnd);
        UniqueHandle write(writeEnd);
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = startup.hStdError = writeEnd;
        std::wstring command = L"\"" + SetupExe().wstring() + L"\" --prepare --out \"" +
                               installFolder.wstring() + L"\" --game \"" +
                               (WorldDir() / L"disc.iso").wstring() + L"\"";
        PROCESS_INFORMATION info{};
        EXPECT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                   &startup, &info));
        process_.reset(info.hProcess);
        UniqueHandle thread(info.hThread);
    }
    bool WaitFor(const std::string& text) {
        char chunk[4096];
        DWORD got = 0;
        while (output_.find(text) == std::string::npos) {
            if (!ReadFile(read_.get(), chunk, sizeof chunk, &got, nullptr) || got == 0) return false;
            output_.append(chunk, got);
        }
        return true;
    }
    void Kill() {
        TerminateProcess(process_.get(), 9);
        WaitForSingleObject(process_.get(), INFINITE);
    }
    const std::string& output() const { return output_; }

  private:
    UniqueHandle read_;
    UniqueHandle process_;
    std::string output_;
};

// A Linux process is alive while it exists and isn't a zombie.
static bool Alive(const std::string& pid) {
    std::ifstream stat(fs::path(L"Z:\\proc") / FromUtf8(pid) / L"stat");
    std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = content.rfind(')');
    return close != std::string::npos && content.compare(close + 1, 3, " Z ") != 0;
}

// The kill comes from outside and ends its tree asynchronously: wait, with a generous bound.
static bool Gone(const std::string& pid) {
    for (int i = 0; i < 600 && Alive(pid); ++i)
        Sleep(50);
    return !Alive(pid);
}

TEST(KilledSetup, TakesItsWholeBuildTreeWithItAndTheNextRunBuilds) {
    TempFolder folder;
    fs::path pids = folder / L"build-pids.txt";
    std::map<std::wstring, std::wstring> environment = WorldEnvironment(L"slow");
    environment[L"GRAVELORN_TEST_PID_FILE"] = FromUtf8(UnixPath(pids));
    {
        ScopedEnvironment scoped(environment);
        RunningSetup setup(folder / L"install");
        ASSERT_TRUE(setup.WaitFor("[2/300]")) << setup.output();
        setup.Kill();
    }
    std::map<std::string, std::string> tree;
    std::istringstream lines(ReadBytes(pids));
    for (std::string name, pid; lines >> name >> pid;)
        tree[name] = pid;
    ASSERT_EQ(tree.size(), 2u) << ReadBytes(pids);
    EXPECT_TRUE(Gone(tree["build.py"])) << "the build script outlived the setup";
    EXPECT_TRUE(Gone(tree["sleep"])) << "a process the build started outlived the setup";
    EXPECT_FALSE(fs::exists(MarkerPath(folder / L"install" / L"gravelorn-ashvane")));

    RunResult again = RunSetup({L"--prepare", L"--out", (folder / L"install").wstring(), L"--game",
                                (WorldDir() / L"disc.iso").wstring()},
                               WorldEnvironment());
    EXPECT_EQ(again.exitCode, 0u) << again.output;
    EXPECT_NE(again.output.find("\nprogress 1 Built\n"), std::string::npos);
}
