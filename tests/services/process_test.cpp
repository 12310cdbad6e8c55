#include "services/process.h"
#include "services/text.h"
#include "tests/support/console.h"
#include "tests/support/failure.h"
#include "tests/support/held_file.h"
#include "tests/support/world.h"

#include <gtest/gtest.h>

static fs::path Python() {
    return WorldBin() / L"python.exe";
}

// Arguments for a Python child that writes exactly these bytes (a Python bytes literal) and exits.
static std::wstring Writes(const std::string& bytesLiteral, int exitCode = 0) {
    return L"-c \"import sys; sys.stdout.buffer.write(" + FromUtf8(bytesLiteral) +
           L"); sys.stdout.flush(); sys.exit(" + std::to_wstring(exitCode) + L")\"";
}

struct OutputCase {
    std::string bytes;
    std::vector<std::string> handled;
    std::vector<std::string> logged;
};

TEST(RunProcess, SplitsLinesAndKeepsMetersOutOfTheLog) {
    const std::vector<OutputCase> cases = {
        {R"(b'a\r\nb\r\n')", {"a", "b"}, {"a", "b"}},
        {R"(b'one\ntwo\n\nthree\rfour\n')", {"one", "two", "three", "four"}, {"one", "two", "three", "four"}},
        {R"(b'abc')", {"abc"}, {"abc"}},
        {R"(b'  45%\r\n 45%\n  Building\n')", {"  45%", " 45%", "  Building"}, {" 45%", "  Building"}},
        {R"(b'  10%\n  99%')", {"  10%", "  99%"}, {"  99%"}},
        {R"(b'bad: \x41\xe9\n')", {"bad: A\xe9"}, {"bad: A\xc3\xa9"}},
        {R"(b'')", {}, {}},
    };
    for (const OutputCase& c : cases) {
        WorldJob job;
        std::vector<std::string> handled;
        std::wstring arguments = Writes(c.bytes);
        DWORD exitCode =
            RunProcess(Python(), arguments, {}, [&](std::string_view line) { handled.emplace_back(line); });
        EXPECT_EQ(exitCode, 0u) << c.bytes;
        EXPECT_EQ(handled, c.handled) << c.bytes;
        std::vector<std::string> logged = {"$ python " + ToUtf8(arguments)};
        logged.insert(logged.end(), c.logged.begin(), c.logged.end());
        EXPECT_EQ(job.LogLines(), logged) << c.bytes;
    }
}

TEST(RunProcess, MergesStandardErrorAndReturnsTheExitCode) {
    WorldJob job;
    std::vector<std::string> handled;
    DWORD exitCode = RunProcess(
        Python(), L"-c \"import sys; print('out', flush=True); print('err', file=sys.stderr); sys.exit(7)\"",
        {}, [&](std::string_view line) { handled.emplace_back(line); });
    EXPECT_EQ(exitCode, 7u);
    EXPECT_EQ(handled, (std::vector<std::string>{"out", "err"}));
}

TEST(RunProcess, StartsInTheWorkingDirectory) {
    WorldJob job;
    std::vector<std::string> handled;
    fs::create_directories(job.folder() / L"here");
    RunProcess(Python(), L"-c \"import os; print(os.getcwd())\"", (job.folder() / L"here").wstring(),
               [&](std::string_view line) { handled.emplace_back(line); });
    EXPECT_EQ(handled, std::vector<std::string>{UnixPath(job.folder() / L"here")});
}

// A program that isn't there fails at once; one that another program holds (a virus scanner
// looking at what was just unpacked) is tried again first. The log says why each start failed.
TEST(RunProcess, AStartThatFailsIsLoggedWithItsReasonAfterItsCommand) {
    WorldJob job;
    const fs::path missing = job.folder() / L"no-such-program.exe";
    const fs::path held = job.folder() / L"held.exe";
    fs::copy_file(FixtureExe(L"fixture_print"), held);
    HeldFile holder(held);
    const std::vector<std::pair<fs::path, std::vector<std::string>>> cases = {
        {missing, {"$ no-such-program --version", "no-such-program didn't start (error 2)."}},
        {held,
         {"$ held --version", "held didn't start (error 32): trying again.",
          "held didn't start (error 32): trying again.", "held didn't start (error 32)."}},
    };
    for (const auto& [program, logged] : cases) {
        job.RestartLog();
        EXPECT_EQ(FailureOf([&] { RunProcess(program, L"--version", {}); }),
                  L"Couldn't start: \"" + program.wstring() + L"\" --version")
            << "started " << program;
        EXPECT_EQ(job.LogLines(), logged);
    }
}

// The program is never looked for: a bare name, or a working folder Windows can't enter (Wine then
// starts the child in C:\windows), is no start.
TEST(RunProcess, OnlyAFullPathAndAUsableWorkingFolderStartAChild) {
    WorldJob job;
    const std::wstring tooLong = (job.folder() / std::wstring(260, L'd')).wstring();
    const std::vector<std::pair<fs::path, std::wstring>> refused = {
        {L"python.exe", L""},
        {Python(), (job.folder() / L"missing").wstring()},
        {Python(), tooLong},
        {Python(), L"relative"},
    };
    for (const auto& [program, folder] : refused)
        EXPECT_THROW(RunProcess(program, L"-c pass", folder), Failed) << program << " in " << ToUtf8(folder);
}

TEST(RunProcess, CredentialsInACommandStayOutOfTheLog) {
    WorldJob job;
    RunProcess(Python(), L"-c pass https://user:secret@example.invalid/x.git", {});
    EXPECT_EQ(job.LogLines(), std::vector<std::string>{"$ python -c pass https://example.invalid/x.git"});
}

TEST(RunProcess, AHandlerThatThrowsEndsTheRunAndTheChild) {
    WorldJob job;
    SetUpJobObject();
    int lines = 0;
    EXPECT_EQ(FailureOf([&] {
                  RunProcess(Python(), L"-c \"import time; print('go', flush=True); time.sleep(300)\"", {},
                             [&](std::string_view) {
                                 ++lines;
                                 throw Failed(L"handler gave up");
                             });
              }),
              L"handler gave up");
    EXPECT_EQ(lines, 1);
    CloseJobObject();
}

TEST(RunProcess, AQuotedPathEndingInABackslashReachesTheChildWhole) {
    WorldJob job;
    fs::path folder = job.folder() / L"disc folder";
    fs::create_directories(folder);
    std::vector<std::string> handled;
    RunProcess(Python(),
               L"-c \"import sys; print(sys.argv[1:])\" " + Quote(folder.wstring() + L"\\") + L" next", {},
               [&](std::string_view line) { handled.emplace_back(line); });
    EXPECT_EQ(handled, std::vector<std::string>{"['" + UnixPath(folder) + "', 'next']"});
}

// Whether a process of this id still runs; a process that is gone can't be opened, or is signalled.
static bool Running(DWORD pid) {
    UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
    return process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

// A helper that holds the pipe would keep a wait for the pipe's end going for its five minutes.
// Every helper is counted and ended, however the job lists them beside the child's console host.
TEST(RunProcess, TheChildsExitEndsTheWaitAndWhatItLeftRunningIsEnded) {
    for (const auto& [helpers, ended] : std::vector<std::pair<const wchar_t*, std::string>>{
             {L"1", "Ended 1 process that fixture_linger left running."},
             {L"3", "Ended 3 processes that fixture_linger left running."}}) {
        WorldJob job;
        fs::path pidFile = job.folder() / L"helper.pid";
        SetEnvironmentVariableW(L"GRAVELORN_TEST_LINGER_PID_FILE", pidFile.c_str());
        SetEnvironmentVariableW(L"GRAVELORN_TEST_LINGER_HELPERS", helpers);
        std::vector<std::string> handled;
        ULONGLONG start = GetTickCount64();
        DWORD exitCode = RunProcess(FixtureExe(L"fixture_linger"), L"7", {},
                                    [&](std::string_view line) { handled.emplace_back(line); });
        ULONGLONG took = GetTickCount64() - start;
        SetEnvironmentVariableW(L"GRAVELORN_TEST_LINGER_PID_FILE", nullptr);
        SetEnvironmentVariableW(L"GRAVELORN_TEST_LINGER_HELPERS", nullptr);
        EXPECT_EQ(exitCode, 7u);
        EXPECT_LT(took, 60000u) << "waited for the helpers rather than for the child";
        EXPECT_EQ(handled, std::vector<std::string>{"left a helper running"});
        std::vector<std::string> lines = job.LogLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), ended);
        for (const std::string& helper : SplitLines(ReadBytes(pidFile))) {
            if (helper.empty()) continue;
            EXPECT_FALSE(Running(DWORD(std::stoul(helper)))) << "a helper outlived the run";
        }
    }
}

TEST(RunProcess, AChildThatLeavesNothingBehindLogsNoEnding) {
    WorldJob job;
    RunProcess(Python(), Writes(R"(b'done\n')"), {});
    EXPECT_EQ(job.LogLines().back(), "done");
}

// A child that ever outlived its job (or a helper it leaves) must not hold the setup's own
// handles: the parent program's end of the setup's output above all.
TEST(RunProcess, AChildInheritsOnlyItsOwnPipeAndInput) {
    WorldJob job;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    UniqueHandle reader, writer;
    ASSERT_TRUE(CreatePipe(reader.put(), writer.put(), &inheritable, 0));
    bool heldByChild = true;
    RunProcess(Python(), L"-c \"import time; print('up', flush=True); time.sleep(2)\"", {},
               [&](std::string_view) {
                   writer.reset();
                   DWORD available = 0;
                   heldByChild = PeekNamedPipe(reader.get(), nullptr, 0, nullptr, &available, nullptr);
               });
    EXPECT_FALSE(heldByChild) << "the child inherited a handle that isn't its own";
}

// A line goes out once the read that brought it is handled, never held for a later read: a child
// that prints its next line only after the parent has seen this one isn't kept waiting.
TEST(RunProcess, ALineIsOutBeforeTheChildsNextOutput) {
    WorldJob job;
    TempFolder folder;
    const fs::path seen = folder / L"seen";
    bool loggedFirst = false;
    Printed printed([&](const std::string& line) {
        if (line != "first") return;
        loggedFirst = Contains(job.LogLines(), "first");
        WriteBytes(seen, "");
    });
    const std::string wait =
        "import os, sys, time; print('first', flush=True); end = time.time() + 60; "
        "[time.sleep(0.02) for _ in iter(lambda: os.path.exists(sys.argv[1]) or time.time() > end, True)]; "
        "print('second' if os.path.exists(sys.argv[1]) else 'nobody saw the first')";
    std::vector<std::string> handled;
    RunProcess(Python(), L"-c \"" + FromUtf8(wait) + L"\" \"" + FromUtf8(UnixPath(seen)) + L"\"", {},
               [&](std::string_view line) { handled.emplace_back(line); });
    EXPECT_EQ(handled, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(loggedFirst) << "setup.log has each line before the console does";
}
