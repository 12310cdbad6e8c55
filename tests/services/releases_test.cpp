#include "install/release_tag.h"
#include "services/checksum.h"
#include "services/download.h"
#include "services/releases.h"
#include "tests/support/failure.h"
#include "tests/support/job.h"
#include "tests/support/release_world.h"
#include "services/text.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>

// Each tool's resolver from the tools stage's table, and the lookups of the services they ask.
TEST(ReleaseLookup, EachServiceFailureHasItsMessage) {
    NetworkJob job(QuickRetries, L"releases");
    const struct {
        std::string scenario;
        std::function<void()> lookup;
        const wchar_t* message;
    } cases[] = {
        {"cmake-api404", [] { Tool(L"CMake").resolve(); },
         L"The repository Kitware/CMake or its latest release wasn't found on GitHub."},
        {"git-api500", [] { Tool(L"Git").resolve(); },
         L"GitHub answered HTTP 500 when asked for git-for-windows/git's latest release. Try again later."},
        {"ninja-apiloop", [] { Tool(L"Ninja").resolve(); },
         L"GitHub kept redirecting the request for ninja-build/ninja's latest release (HTTP 301). Try again "
         L"later."},
        {"ok", [] { LatestReleaseAsset("nobody/nothing", "x"); },
         L"The repository nobody/nothing or its latest release wasn't found on GitHub."},
        {"clang-noasset", [] { LatestReleaseAsset("mstorsjo/llvm-mingw", ".*"); },
         L"No download of mstorsjo/llvm-mingw matched what Setup expects."},
        {"clang-noasset", [] { Tool(L"Clang").resolve(); },
         L"No download of mstorsjo/llvm-mingw matched what Setup expects."},
        {"ok", [] { LatestReleaseAsset("ninja-build/ninja", R"(ninja-mac\.zip)"); },
         L"No download of ninja-build/ninja matched what Setup expects."},
        // Python's resolver is PythonPackage itself.
        {"python-prerelease", [] { PythonPackage(); }, L"No Python 3.12 package on nuget.org."},
        {"python-api404", [] { PythonPackage(); }, L"The Python package wasn't found on nuget.org."},
        {"python-api500", [] { PythonPackage(); },
         L"nuget.org answered HTTP 500 when asked for the Python package. Try again later."},
    };
    for (const auto& c : cases) {
        ReleaseWorldScope world(c.scenario);
        EXPECT_EQ(FailureOf(c.lookup), c.message) << c.scenario;
    }
    // The repository a setting chose: its 404 points at the setting.
    ReleaseWorldScope world("clang-api404");
    SetEnvironmentVariableW(L"GRAVELORN_SETUP_LLVM_MINGW", L"someone/llvm-mingw");
    std::wstring message = FailureOf([] { Tool(L"Clang").resolve(); });
    SetEnvironmentVariableW(L"GRAVELORN_SETUP_LLVM_MINGW", nullptr);
    EXPECT_EQ(message, L"The repository someone/llvm-mingw or its latest release wasn't found on GitHub. "
                       L"GRAVELORN_SETUP_LLVM_MINGW names it: check that setting.");
}

TEST(ReleaseLookup, TheChosenAssetComesWithItsOwnDigest) {
    NetworkJob job(QuickRetries, L"releases");
    {
        ReleaseWorldScope world;
        ReleaseAsset git = LatestReleaseAsset("git-for-windows/git", R"(MinGit-[0-9.]+-64-bit\.zip)");
        EXPECT_EQ(git.url, ReleaseWorldBase() + L"/download/git/MinGit-2.47.1-64-bit.zip");
        ASSERT_TRUE(git.checksum);
        fs::path file = job.folder() / L"git.zip";
        ASSERT_TRUE(DownloadWhole(git.url, nullptr, &file, nullptr));
        EXPECT_TRUE(FileMatches(file, *git.checksum));
        ReleaseAsset python = PythonPackage();
        EXPECT_EQ(python.url, ReleaseWorldBase() + L"/v3-flatcontainer/python/3.12.10/python.3.12.10.nupkg");
        ASSERT_TRUE(python.checksum);
        EXPECT_EQ(python.checksum->algorithm, L"SHA512");
        ASSERT_TRUE(DownloadWhole(python.url, nullptr, &file, nullptr));
        EXPECT_TRUE(FileMatches(file, *python.checksum));
    }
    ReleaseWorldScope unpublished("git-nodigest,python-nodigest");
    EXPECT_FALSE(LatestReleaseAsset("git-for-windows/git", R"(MinGit-[0-9.]+-64-bit\.zip)").checksum);
    EXPECT_FALSE(PythonPackage().checksum);
}

TEST(RateLimit, GitHubsLimitEndsTheLookupWithTheTimeItLifts) {
    NetworkJob job;
    {
        ReleaseWorldScope world("git-ratelimit,id-rl1");
        std::wstring message = FailureOf([] { LatestReleaseAsset("git-for-windows/git", "x"); });
        std::vector<WorldExchange> answers = ReleaseWorldLog("git-ratelimit,id-rl1", "answer");
        ASSERT_EQ(answers.size(), 1u) << "not tried again";
        std::wstring until = LocalTime(std::stoull(answers[0].Header("x-ratelimit-reset")));
        EXPECT_EQ(message,
                  L"GitHub's hourly request limit is used up until " + until +
                      L". Try again then, or set GITHUB_TOKEN to a GitHub access token and start Setup "
                      L"again.");
        EXPECT_TRUE(Has(job.LogText(), " answered 403)")) << job.LogText();
    }
    {
        ReleaseWorldScope world("cmake-ratelimit,id-rl2");
        SetEnvironmentVariableW(L"GITHUB_TOKEN", L"ghp_limited");
        std::wstring message = FailureOf([] { LatestReleaseAsset("Kitware/CMake", "x"); });
        SetEnvironmentVariableW(L"GITHUB_TOKEN", nullptr);
        std::wstring until = LocalTime(
            std::stoull(ReleaseWorldLog("cmake-ratelimit,id-rl2", "answer")[0].Header("x-ratelimit-reset")));
        EXPECT_EQ(message, L"GitHub's hourly request limit for your token is used up until " + until +
                               L". Try again then.");
    }
    {
        ReleaseWorldScope world("ninja-retryafter,id-rl3");
        uint64_t before = uint64_t(std::time(nullptr)) + 90;
        std::wstring message = FailureOf([] { LatestReleaseAsset("ninja-build/ninja", "x"); });
        uint64_t after = uint64_t(std::time(nullptr)) + 90;
        auto expected = [](const std::wstring& until) {
            return L"GitHub's hourly request limit is used up until " + until +
                   L". Try again then, or set GITHUB_TOKEN to a GitHub access token and start Setup again.";
        };
        EXPECT_TRUE(message == expected(LocalTime(before)) || message == expected(LocalTime(after)))
            << ToUtf8(message);
    }
}

TEST(ReleaseLookup, RecordsWithLongValuesAreRead) {
    NetworkJob job;
    ReleaseWorldScope world("git-bigvalue,project-bigvalue");
    ReleaseAsset git = LatestReleaseAsset("git-for-windows/git", R"(MinGit-[0-9.]+-64-bit\.zip)");
    EXPECT_EQ(git.url, AssetUrl("git-bigvalue,project-bigvalue", L"git", L"MinGit-2.47.1-64-bit.zip"));
    EXPECT_TRUE(git.checksum);
    EXPECT_EQ(LatestReleaseTag(), L"v1.0.3");
}

TEST(ReleaseLookup, PythonIsNeverTakenWithoutItsChecksumLookup) {
    NetworkJob job;
    const wchar_t* message = L"Couldn't get the checksum of Python from nuget.org. Try again later.";
    for (const std::string scenario : {"python-catalog500,id-n1", "python-registration500,id-n2"}) {
        ReleaseWorldScope world(scenario);
        EXPECT_EQ(FailureOf([] { PythonPackage(); }), message) << scenario;
        size_t failing = 0;
        for (const WorldExchange& answer : ReleaseWorldLog(scenario, "answer"))
            failing += answer.status == 500;
        EXPECT_EQ(failing, 4u) << scenario << ": tried again three times";
    }
    ReleaseWorldScope unpublished("python-nodigest");
    EXPECT_FALSE(PythonPackage().checksum) << "an answer without a hash is the one case of none published";
}
