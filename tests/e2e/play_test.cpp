#include "install/layout.h"
#include "services/text.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

class PlayMode : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(GameExePath(folder.path()).parent_path());
        fs::copy_file(FixtureExe(L"fixture_game"), GameExePath(folder.path()));
    }
    std::vector<std::string> RecordedArguments() {
        std::vector<std::string> arguments;
        for (const std::string& line : SplitLines(ReadBytes(record)))
            if (line.starts_with("arg [")) arguments.push_back(line.substr(5, line.size() - 6));
        return arguments;
    }
    TempFolder folder;
    fs::path record = folder / L"args.txt";
};

TEST_F(PlayMode, ArgumentsReachTheGameUnchanged) {
    std::vector<std::wstring> arguments = {L"",        L"two words", L"say \"hi\"", L"C:\\dir\\",
                                           L"end\\\\", L"a\\\"b",    L"--prepare",  L"\u00e9"};
    std::vector<std::wstring> args = {L"--play", folder.path().wstring()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    RunResult run = RunSetup(args, {{L"GRAVELORN_TEST_ARGS_FILE", record.wstring()}});
    EXPECT_EQ(run.exitCode, 0u);
    std::vector<std::string> expected;
    for (const auto& a : arguments)
        expected.push_back(ToUtf8(a));
    EXPECT_EQ(RecordedArguments(), expected);
    std::string log = ReadBytes(record);
    EXPECT_NE(log.find("cwd " + ToUtf8(GameExePath(folder.path()).parent_path().wstring())),
              std::string::npos)
        << log;
}

TEST_F(PlayMode, TheGamesExitCodeIsPassedOn) {
    RunResult run = RunSetup({L"--play", folder.path().wstring()}, {{L"GRAVELORN_TEST_EXIT_CODE", L"42"}});
    EXPECT_EQ(run.exitCode, 42u);
    EXPECT_EQ(run.output, "");
}

TEST(PlayModeMissing, AMissingGameGivesThree) {
    TempFolder folder;
    EXPECT_EQ(RunSetup({L"--play", folder.path().wstring(), L"x"}).exitCode, 3u);
    EXPECT_EQ(RunSetup({L"--play"}).exitCode, 3u);
}
