#include "services/download.h"
#include "services/releases.h"

#include <gtest/gtest.h>

#include <ctime>
#include <random>
#include <regex>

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

TEST(RateLimit, TheLimitsEndInLocalTime) {
    const uint64_t now = uint64_t(std::time(nullptr));
    auto local = [](uint64_t unix) {
        time_t t = time_t(unix);
        std::tm parts = *std::localtime(&t);
        wchar_t text[16];
        swprintf(text, 16, L"%02d:%02d", parts.tm_hour, parts.tm_min);
        return std::wstring(text);
    };
    EXPECT_EQ(RateLimitEnd(std::to_string(now + 1800), "", now), local(now + 1800));
    EXPECT_EQ(RateLimitEnd("", "120", now), local(now + 120));
    EXPECT_EQ(RateLimitEnd("soon", "later", now), local(now + 3600));
    DownloadResult answer;
    answer.status = 403;
    answer.rateLimitRemaining = "0";
    answer.rateLimitReset = std::to_string(now + 600);
    EXPECT_TRUE(IsRateLimited(answer));
    EXPECT_EQ(RateLimitMessage(answer),
              L"GitHub's hourly request limit is used up until " + local(now + 600) +
                  L". Try again then, or set GITHUB_TOKEN to a GitHub access token and "
                  L"start Setup again.");
    answer.tokenSent = true;
    EXPECT_EQ(RateLimitMessage(answer), L"GitHub's hourly request limit for your token is used up until " +
                                            local(now + 600) + L". Try again then.");
    answer.rateLimitRemaining = "12";
    EXPECT_FALSE(IsRateLimited(answer)) << "a 403 for another reason";
    answer.status = 429;
    answer.retryAfter = "60";
    EXPECT_TRUE(IsRateLimited(answer));
    answer.status = 500;
    EXPECT_FALSE(IsRateLimited(answer));
}

TEST(AssetNames, TheHandMatcherGivesTheRegularExpressionsAnswers) {
    const char* patterns[] = {R"(MinGit-[0-9.]+-64-bit\.zip)", R"(cmake-[0-9.]+-windows-x86_64\.zip)",
                              R"(ninja-win\.zip)", R"(llvm-mingw-[0-9]+-ucrt-x86_64\.zip)"};
    const char* names[] = {"MinGit-2.47.1-64-bit.zip",
                           "mingit-2.47.1-64-BIT.ZIP",
                           "MinGit-2.47.1-busybox-64-bit.zip",
                           "MinGit--64-bit.zip",
                           "MinGit-2.47.1-64-bit.zip.sig",
                           "ninja-win.zip",
                           "ninja-winarm64.zip",
                           "xninja-win.zip",
                           "ninja-winXzip",
                           "cmake-3.31.2-windows-x86_64.zip",
                           "cmake-3.31.2-windows-x86_64.msi",
                           "llvm-mingw-20241217-ucrt-x86_64.zip",
                           "llvm-mingw-20241217-msvcrt-x86_64.zip",
                           "llvm-mingw-2024.1-ucrt-x86_64.zip",
                           ""};
    std::mt19937 random(13);
    const std::string alphabet = "MinGit-0123456789.64bzpcmakewdosx_8nlvurZIP";
    for (const char* pattern : patterns) {
        const std::regex expression(pattern, std::regex::ECMAScript | std::regex::icase);
        for (const char* name : names)
            EXPECT_EQ(AssetNameFits(name, pattern), std::regex_match(name, expression))
                << pattern << " " << name;
        // Names near the pattern: a real name with characters changed, dropped or doubled.
        for (int i = 0; i < 3000; ++i) {
            std::string name = names[random() % 4 == 0 ? 5 : random() % 13];
            for (int edits = int(random() % 3); edits >= 0 && !name.empty(); --edits) {
                size_t at = random() % name.size();
                switch (random() % 3) {
                case 0: name[at] = alphabet[random() % alphabet.size()]; break;
                case 1: name.erase(at, 1); break;
                default: name.insert(at, 1, name[at]);
                }
            }
            ASSERT_EQ(AssetNameFits(name, pattern), std::regex_match(name, expression))
                << pattern << " " << name;
        }
    }
    EXPECT_FALSE(AssetNameFits("ninja-win.zip", "ninja-win.zip"))
        << "an unescaped point isn't taken literally";
    EXPECT_FALSE(AssetNameFits("a", "[a")) << "a pattern that can't be read fits nothing";
    EXPECT_FALSE(AssetNameFits(std::string(100000, '1'), "[0-9]+")) << "no file name is that long";
}
