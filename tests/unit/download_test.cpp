#include "services/download.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

TEST(DownloadRules, StatusTextNamesTheToolAndBothFigures) {
    constexpr uint64_t MB = 1048576;
    const struct {
        const wchar_t* label;
        uint64_t received, length;
        const wchar_t* text;
    } cases[] = {
        {L"CMake", 7 * MB, 45 * MB, L"Downloading CMake: 7 MB of 45 MB"},
        {L"Python", 1000, 0, L"Downloading Python: 0 MB"},
        {L"Git", 12 * MB + MB / 2 + 1, 58 * MB, L"Downloading Git: 13 MB of 58 MB"},
        {L"Git", 12 * MB + MB / 2 - 1, 58 * MB, L"Downloading Git: 12 MB of 58 MB"},
        {L"Clang", 0, 3 * MB, L"Downloading Clang: 0 MB of 3 MB"},
        // Near the end the running figure may round up, and so does the total: never "46 of 45".
        {L"Ninja", 45 * MB + MB * 9 / 10, 45 * MB + MB * 9 / 10, L"Downloading Ninja: 46 MB of 46 MB"},
        {L"Ninja", 300 * MB, 0, L"Downloading Ninja: 300 MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadStatusText(c.label, c.received, c.length), c.text) << c.received << " " << c.length;
    std::wstring longText = DownloadStatusText(std::wstring(400, L'x'), 0, 0);
    EXPECT_LE(longText.size(), 255u);
    EXPECT_EQ(longText.substr(0, 14), L"Downloading xx");
}

TEST(DownloadRules, PercentIsTruncatedAndUnknownWithoutALength) {
    const struct {
        uint64_t received, length;
        int percent;
    } cases[] = {
        {0, 0, -1},      {5000, 0, -1},
        {0, 200, 0},     {1, 200, 0},
        {2, 200, 1},     {199, 200, 99},
        {200, 200, 100}, {(1ull << 40) - 1, 1ull << 40, 99}, // large files don't overflow the multiplication
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadPercent(c.received, c.length), c.percent) << c.received << " of " << c.length;
}

TEST(DownloadRules, ContentLengthIsPlainDecimal) {
    const std::pair<const wchar_t*, uint64_t> cases[] = {
        {L"0", 0},
        {L"1234", 1234},
        {L"18446744073709551", 18446744073709551ull},
        {L"", 0},
        {L"12a", 0},
        {L"-5", 0},
        {L" 12", 0},
        {L"99999999999999999999999", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ParseContentLength(text), value) << text;
}

TEST(DownloadRules, OnlyAWholeBodyCounts) {
    EXPECT_TRUE(DownloadComplete(100, 100, false));
    EXPECT_FALSE(DownloadComplete(99, 100, false));
    EXPECT_TRUE(DownloadComplete(99, 0, false)); // no length sent, ended cleanly
    EXPECT_FALSE(DownloadComplete(99, 0, true)); // no length sent, but the connection broke
    EXPECT_FALSE(DownloadComplete(100, 100, true));
}

TEST(NetworkLimits, DefaultsAndTheSettingsThatChangeThem) {
    NetworkLimits defaults = ParseNetworkLimits(L"");
    EXPECT_EQ(defaults.headersMs, 60000u);
    EXPECT_EQ(defaults.stallMs, 60000u);
    EXPECT_EQ(defaults.stallBytes, 64u * 1024);
    EXPECT_EQ(defaults.retries, 3);
    EXPECT_EQ(defaults.resolveMs, 15000u);
    EXPECT_EQ(defaults.connectMs, 15000u);
    EXPECT_EQ(defaults.sendMs, 30000u);
    EXPECT_EQ(defaults.pauseMs, 1000u);
    NetworkLimits changed =
        ParseNetworkLimits(L"headers=2,stall=1.5,pause=0.05,retries=1,resolve=3,connect=4,send=0.125,x=9");
    EXPECT_EQ(changed.headersMs, 2000u);
    EXPECT_EQ(changed.stallMs, 1500u);
    EXPECT_EQ(changed.pauseMs, 50u);
    EXPECT_EQ(changed.retries, 1);
    EXPECT_EQ(changed.resolveMs, 3000u);
    EXPECT_EQ(changed.connectMs, 4000u);
    EXPECT_EQ(changed.sendMs, 125u);
    // Values that aren't plain seconds leave the default.
    NetworkLimits wrong =
        ParseNetworkLimits(L"headers=-1,stall=1e3,pause=,retries=0.5,headers2=1,stall=9999999");
    EXPECT_EQ(wrong.headersMs, 60000u);
    EXPECT_EQ(wrong.stallMs, 60000u);
    EXPECT_EQ(wrong.pauseMs, 1000u);
    EXPECT_EQ(wrong.retries, 3);
}

TEST(Resume, OnlyARangeThatContinuesTheFileIsAppended) {
    const struct {
        const char* header;
        uint64_t have, total;
        bool continues;
    } cases[] = {
        {"bytes 600-999/1000", 600, 1000, true},
        {"bytes 600-999/1000", 600, 0, true},
        {"bytes 0-999/1000", 600, 1000, false},   // the whole file again
        {"bytes 600-899/1000", 600, 1000, false}, // not to the end
        {"bytes 600-999/1200", 600, 1000, false}, // another file
        {"bytes 601-999/1000", 600, 1000, false},
        {"bytes 600-999/*", 600, 1000, false},
        {"bytes */1000", 600, 1000, false},
        {"items 600-999/1000", 600, 1000, false},
        {"bytes 600-1000/1000", 600, 1000, false},
        {"bytes 600-999/1000x", 600, 1000, false},
        {"", 600, 1000, false},
    };
    for (const auto& c : cases) {
        ContentRange range;
        bool parsed = ParseContentRange(c.header, range);
        EXPECT_EQ(parsed && ContinuesFile(range, c.have, c.total), c.continues) << c.header;
    }
    EXPECT_EQ(ResumeValidator("\"abc\"", "Tue, 17 Dec 2024 12:00:00 GMT"), "\"abc\"");
    EXPECT_EQ(ResumeValidator("W/\"abc\"", "Tue, 17 Dec 2024 12:00:00 GMT"), "Tue, 17 Dec 2024 12:00:00 GMT");
    EXPECT_EQ(ResumeValidator("", ""), "");
    EXPECT_EQ(PartialDownloadPath(L"C:\\t\\Git.zip"), std::filesystem::path(L"C:\\t\\Git.zip.partial"));
    EXPECT_NE(PartialSourcePath(L"C:\\t\\Git.zip").extension(), L".zip");
}

TEST(Token, ComesFromEitherVariableAndGoesOnlyWhereItIsSafe) {
    SetEnvironmentVariableW(L"GITHUB_TOKEN", nullptr);
    SetEnvironmentVariableW(L"GH_TOKEN", nullptr);
    EXPECT_EQ(GitHubToken(), "");
    SetEnvironmentVariableW(L"GH_TOKEN", L" ghp_second\r\n");
    EXPECT_EQ(GitHubToken(), "ghp_second");
    SetEnvironmentVariableW(L"GITHUB_TOKEN", L"ghp_first");
    EXPECT_EQ(GitHubToken(), "ghp_first");
    SetEnvironmentVariableW(L"GITHUB_TOKEN", L"ghp_a\r\nX-Evil: 1");
    EXPECT_EQ(GitHubToken(), "") << "a value that would add a header is never sent";
    SetEnvironmentVariableW(L"GITHUB_TOKEN", nullptr);
    SetEnvironmentVariableW(L"GH_TOKEN", nullptr);
    EXPECT_TRUE(TokenMayGo(L"api.github.com", true));
    EXPECT_FALSE(TokenMayGo(L"api.github.com", false));
    EXPECT_TRUE(TokenMayGo(L"127.0.0.1", false));
    EXPECT_TRUE(TokenMayGo(L"LocalHost", false));
    EXPECT_FALSE(TokenMayGo(L"127.0.0.1.example.com", false));
}
