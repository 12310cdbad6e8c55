// Downloads and lookups against the release world's faults, in this process as the job runs them:
// every wait ends within its limit, what can be retried is, and a file continues where it broke.
#include "install/release_tag.h"
#include "services/checksum.h"
#include "services/download.h"
#include "services/failed.h"
#include "services/releases.h"
#include "services/report.h"
#include "services/console.h"
#include "services/log.h"
#include "services/text.h"
#include "tests/support/printed.h"
#include "tests/support/release_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <thread>

namespace {

// Console mode with a setup.log of its own; the limits are the test's.
class NetworkJob {
  public:
    // The settings changed here belong to the whole process, not to this object, so only one
    // NetworkJob should exist at a time. Progress covers the slice 0 to 1, so a printed figure is
    // the fraction of the single download under test.
    explicit NetworkJob(const std::wstring& limits = QuickRetries) : folder_(L"net") {
        SetLimits(limits);
        SetConsole(true, INVALID_HANDLE_VALUE);
        ClearCancelRequest();
        ResetProgress();
        SetProgressSlice(0.0, 1.0);
        OpenLog((folder_.path() / L"setup.log").wstring());
    }
    // Undoes the process-wide settings so that the next test in this process starts without them.
    // The log is closed in this body, before folder_ is destroyed, because setup.log lies in that
    // folder.
    ~NetworkJob() {
        CloseLog();
        SetConsole(false, INVALID_HANDLE_VALUE);
        ClearCancelRequest();
        // A null value deletes the variable instead of leaving it empty.
        SetEnvironmentVariableW(L"GRAVELORN_SETUP_NETWORK_LIMITS", nullptr);
    }
    // Static, so that a test can change the limits while a job exists, as the first test does
    // before its lookup.
    static void SetLimits(const std::wstring& limits) {
        SetEnvironmentVariableW(L"GRAVELORN_SETUP_NETWORK_LIMITS", limits.c_str());
    }
    const fs::path& folder() const { return folder_.path(); }
    std::string LogText() const { return ReadBytes(folder_.path() / L"setup.log"); }

  private:
    TempFolder folder_;
};

std::wstring AssetUrl(const std::string& scenario, const std::wstring& tool, const std::wstring& name) {
    return ReleaseWorldBase(scenario) + L"/download/" + tool + L"/" + name;
}

const wchar_t CMakeZip[] = L"cmake-3.31.2-windows-x86_64.zip";
const wchar_t ClangZip[] = L"llvm-mingw-20241217-ucrt-x86_64.zip";

// Runs the action on the calling thread and returns wall-clock milliseconds. Anything the action
// produces has to leave through a captured variable.
ULONGLONG Elapsed(const std::function<void()>& action) {
    ULONGLONG start = GetTickCount64();
    action();
    return GetTickCount64() - start;
}

// The release record's digest of an archive, for checking what a download wrote.
Checksum DigestOf(const std::string& repository, const char* pattern) {
    // The digest comes from a scenario of its own, so the record used for checking is not the one
    // a test's fault applies to. The scope ends with this function.
    ReleaseWorldScope world("id-digest");
    ReleaseAsset asset = LatestReleaseAsset(repository, pattern);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns one. A missing digest fails the test here and an empty Checksum is
    // handed back.
    EXPECT_TRUE(asset.checksum);
    return asset.checksum.value_or(Checksum{});
}

DownloadResult FetchFile(const std::wstring& url, const fs::path& file, bool resume = true,
                         const std::wstring* label = nullptr) {
    DownloadRequest request;
    request.url = url;
    // The request holds only the address of the caller's path, which stays valid because Fetch
    // finishes before this function returns.
    request.file = &file;
    request.resume = resume;
    request.label = label;
    return Fetch(request);
}

// Called before the blocking step it is meant to end, since that step occupies the test's own
// thread. The thread is detached and nobody joins it, so the step must outlast the delay: a
// request made after ClearCancelRequest would hit whatever runs next.
void CancelAfter(DWORD milliseconds) {
    std::thread([milliseconds] {
        Sleep(milliseconds);
        RequestCancel();
    }).detach();
}

std::wstring LocalTime(uint64_t unixSeconds) {
    time_t t = time_t(unixSeconds);
    // localtime returns a buffer shared by the process, so the parts are copied out at once. The
    // result is local hours and minutes, such as 09:05, because that is how the rate limit
    // messages name a time.
    std::tm parts = *std::localtime(&t);
    wchar_t text[16];
    swprintf(text, 16, L"%02d:%02d", parts.tm_hour, parts.tm_min);
    return text;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(NetworkLimits, ARequestThatGetsNoAnswerEndsAtTheHeadersLimit) {
    NetworkJob job(L"headers=1,retries=1,pause=0.05");
    std::string body;
    ULONGLONG took = Elapsed([&] {
        EXPECT_FALSE(Download(AssetUrl("ninja-noheaders,id-nh1", L"ninja", L"ninja-win.zip"), &body, nullptr,
                              nullptr));
    });
    // One retry makes two attempts. Each waits 1 s for headers, with a pause of 0.05 s between
    // them, so about 2050 ms is expected; the log line shows that pause as 0.1 s.
    EXPECT_GE(took, 2000u) << "two attempts of a second each";
    EXPECT_LT(took, 5000u);
    EXPECT_EQ(ReleaseWorldLog("ninja-noheaders,id-nh1", "request", "objects").size(), 2u);
    EXPECT_TRUE(Has(job.LogText(), "(127.0.0.1: no answer within 1 s - trying again in 0.1 s)"))
        << job.LogText();
    EXPECT_TRUE(Has(job.LogText(), "(127.0.0.1: no answer within 1 s - giving up)")) << job.LogText();

    // With no retries the lookup makes a single attempt of one second, which leaves two seconds of
    // slack under the bound below. The pattern "x" plays no part, as no answer arrives to be
    // searched.
    NetworkJob::SetLimits(L"headers=1,retries=0");
    ReleaseWorldScope world("git-apinoheaders,id-nh2", L"headers=1,retries=0");
    took = Elapsed([] {
        EXPECT_EQ(FailureOf([] { LatestReleaseAsset("git-for-windows/git", "x"); }),
                  L"Couldn't reach GitHub to find git-for-windows/git. Check the internet connection.");
    });
    EXPECT_LT(took, 3000u) << "a lookup has the same limit";
}

TEST(NetworkLimits, ATransferThatTricklesIsAbandonedAsStalled) {
    NetworkJob job(L"stall=1.5,retries=0");
    fs::path file = job.folder() / L"Git.zip";
    // Without retries the time measured is that of one attempt: less than 1500 ms would mean that
    // the transfer was given up before its stall limit of 1.5 s had passed.
    ULONGLONG took = Elapsed([&] {
        EXPECT_FALSE(
            FetchFile(AssetUrl("git-trickle,id-st1", L"git", L"MinGit-2.47.1-64-bit.zip"), file).complete);
    });
    EXPECT_GE(took, 1500u);
    EXPECT_LT(took, 4000u);
    EXPECT_TRUE(Has(job.LogText(), "(127.0.0.1: the transfer stalled - giving up)")) << job.LogText();

    // A lookup that stalls halfway is tried again, and the second answer is read.
    ReleaseWorldScope world("cmake-apistall60,id-st2", L"stall=1,pause=0.05");
    // The first answer costs about 1 s of stalling and the pause 0.05 s, so the second answer has
    // nearly three seconds to arrive within the bound.
    took = Elapsed([] {
        EXPECT_EQ(LatestReleaseAsset("Kitware/CMake", R"(cmake-[0-9.]+-windows-x86_64\.zip)").url,
                  AssetUrl("cmake-apistall60,id-st2", L"cmake", CMakeZip));
    });
    EXPECT_LT(took, 4000u);
    EXPECT_EQ(ReleaseWorldLog("cmake-apistall60,id-st2").size(), 2u);
}

TEST(Cancel, IsSeenWithinASecondWhileNothingArrives) {
    NetworkJob job(L""); // the real limits: only the cancel can end these early
    std::string body;
    CancelAfter(300);
    ULONGLONG took = Elapsed([&] {
        EXPECT_FALSE(
            Download(AssetUrl("ninja-noheaders,id-c1", L"ninja", L"ninja-win.zip"), &body, nullptr, nullptr));
    });
    // The bound is the 300 ms before the cancel, the one second allowed for noticing it, and 200
    // ms of slack.
    EXPECT_LT(took, 1500u) << "waiting for headers";
    // Without this the next download would start with the earlier cancel still requested, and the
    // test would no longer show that a cancel in the middle of a body is noticed.
    ClearCancelRequest();

    fs::path file = job.folder() / L"CMake.zip";
    CancelAfter(300);
    DownloadResult result;
    took = Elapsed([&] { result = FetchFile(AssetUrl("cmake-stall60,id-c2", L"cmake", CMakeZip), file); });
    EXPECT_LT(took, 1500u) << "in the middle of the body";
    // A cancelled download reports both facts: it is not complete, and the reason is the user's
    // cancel rather than a network fault.
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.complete);
    EXPECT_TRUE(fs::exists(PartialDownloadPath(file))) << "kept for the next run";
    ClearCancelRequest();

    ReleaseWorldScope world("python-apinoheaders,id-c3", L"");
    CancelAfter(300);
    // A lookup has no result to carry a cancelled flag, so the cancel surfaces as a failure with
    // its own text, not as the message about an unreachable GitHub.
    took = Elapsed([] { EXPECT_EQ(FailureOf([] { PythonPackage(); }), L"Cancelled."); });
    EXPECT_LT(took, 1500u) << "a lookup";
}

TEST(Download, AnswersLargerThanTheyMayBeEndTheRequest) {
    NetworkJob job;
    const wchar_t* unreachable =
        L"Couldn't reach GitHub to find ninja-build/ninja. Check the internet connection.";
    {
        ReleaseWorldScope world("ninja-apihuge,id-o1");
        EXPECT_EQ(FailureOf([] { LatestReleaseAsset("ninja-build/ninja", R"(ninja-win\.zip)"); }),
                  unreachable);
        EXPECT_EQ(ReleaseWorldLog("ninja-apihuge,id-o1").size(), 1u) << "not tried again";
    }
    {
        ReleaseWorldScope world("ninja-apihugelength,id-o2");
        ULONGLONG took = Elapsed([&] {
            EXPECT_EQ(FailureOf([] { LatestReleaseAsset("ninja-build/ninja", R"(ninja-win\.zip)"); }),
                      unreachable);
        });
        EXPECT_LT(took, 3000u) << "refused at its headers, not read";
    }
    // WinHTTP stops at the announced length: what follows never reaches the file.
    Checksum digest = DigestOf("Kitware/CMake", R"(cmake-[0-9.]+-windows-x86_64\.zip)");
    fs::path file = job.folder() / L"CMake.zip";
    // This time the answer goes to a file instead of a string. The digest check that follows would
    // fail if even one byte beyond the announced length had been written.
    ASSERT_TRUE(Download(AssetUrl("cmake-overlong,id-o3", L"cmake", CMakeZip), nullptr, &file, nullptr));
    EXPECT_TRUE(FileMatches(file, digest));
}

TEST(Retry, BreaksStallsAndServerErrorsAreTriedAgainAndTheFileContinues) {
    Checksum digest = DigestOf("Kitware/CMake", R"(cmake-[0-9.]+-windows-x86_64\.zip)");
    // The request log is looked up by the whole scenario string, so a separate id for each case
    // keeps the counts of requests apart.
    const struct {
        std::string scenario;
        bool continued; // the second request asks for the rest only
        const char* logged;
    } cases[] = {
        {"cmake-503once,id-r1", false, "(127.0.0.1: the server answered 503 - trying again in 0.1 s)"},
        {"cmake-break60,id-r2", true, "(127.0.0.1: the connection broke - trying again in 0.1 s)"},
        {"cmake-stall60,id-r3", true, "(127.0.0.1: the transfer stalled - trying again in 0.1 s)"},
    };
    for (const auto& c : cases) {
        // A new job for each case gives it an empty folder and an empty log: no partial file from
        // the case before can be continued, and the logged line must come from this case.
        NetworkJob job(L"stall=1,pause=0.1");
        fs::path file = job.folder() / L"CMake.zip";
        DownloadResult result = FetchFile(AssetUrl(c.scenario, L"cmake", CMakeZip), file);
        ASSERT_TRUE(result.complete) << c.scenario << "\n" << job.LogText();
        EXPECT_TRUE(FileMatches(file, digest)) << c.scenario;
        // Both leftovers have to go once the file is whole: the partial bytes and the note of
        // where they came from.
        EXPECT_FALSE(fs::exists(PartialDownloadPath(file)));
        EXPECT_FALSE(fs::exists(PartialSourcePath(file)));
        EXPECT_TRUE(Has(job.LogText(), c.logged)) << job.LogText();
        std::vector<WorldExchange> requests = ReleaseWorldLog(c.scenario, "request", "objects");
        std::vector<WorldExchange> answers = ReleaseWorldLog(c.scenario, "answer", "objects");
        ASSERT_EQ(requests.size(), 2u) << c.scenario;
        ASSERT_EQ(answers.size(), 2u) << c.scenario;
        EXPECT_EQ(requests[0].Header("range"), "");
        if (!c.continued) {
            EXPECT_EQ(requests[1].Header("range"), "") << c.scenario;
            continue;
        }
        // The rest, on the condition that it is still the same file; and only the rest came.
        uint64_t size = std::stoull(answers[0].Header("content-length"));
        // The scenarios break off after 60 percent. For a file of 1001 bytes this gives 6006 / 10
        // = 600 bytes kept, so the second request must say "bytes=600-" and its answer must carry
        // the other 401.
        uint64_t kept = size * 6 / 10;
        EXPECT_EQ(requests[1].Header("range"), "bytes=" + std::to_string(kept) + "-") << c.scenario;
        // If-Range makes the range conditional: a server whose file still has this ETag sends the
        // rest with 206, otherwise the whole file with 200. That keeps the halves of two different
        // files from being joined.
        EXPECT_EQ(requests[1].Header("if-range"), answers[0].Header("etag")) << c.scenario;
        EXPECT_EQ(answers[1].status, 206);
        EXPECT_EQ(std::stoull(answers[1].Header("content-length")), size - kept);
    }
}

TEST(Retry, DefiniteAnswersAreNotTriedAgain) {
    NetworkJob job;
    fs::path file = job.folder() / L"Ninja.zip";
    DownloadResult result = FetchFile(AssetUrl("ninja-404,id-d1", L"ninja", L"ninja-win.zip"), file);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.status, 404u);
    // The job's limits do allow retries, so a single request shows that the 404 itself ended the
    // download.
    EXPECT_EQ(ReleaseWorldLog("ninja-404,id-d1", "request", "objects").size(), 1u);
    std::wstring line = L"(" + AssetUrl("ninja-404,id-d1", L"ninja", L"ninja-win.zip") + L" answered 404)";
    EXPECT_TRUE(Has(job.LogText(), ToUtf8(line))) << job.LogText();
    ReleaseWorldScope world("cmake-api404,id-d2");
    // FailureOf is used here only to absorb the failure; what matters is the number of requests
    // counted next.
    FailureOf([] { LatestReleaseAsset("Kitware/CMake", "x"); });
    EXPECT_EQ(ReleaseWorldLog("cmake-api404,id-d2").size(), 1u);
}

TEST(Resume, AnEarlierRunsPartialFileIsContinuedOrStartedOver) {
    Checksum digest = DigestOf("mstorsjo/llvm-mingw", R"(llvm-mingw-[0-9]+-ucrt-x86_64\.zip)");
    // Without retries each FetchFile call makes one attempt, so a stalled call stands for a run
    // that ended early and the following call for the next run.
    NetworkJob job(L"stall=1,retries=0");
    fs::path file = job.folder() / L"Clang.zip";
    const std::wstring label = L"Clang";

    // A run that ends during the download leaves its bytes under names that are no archive's.
    const std::wstring url = AssetUrl("clang-stall60,id-k1", L"clang", ClangZip);
    EXPECT_FALSE(FetchFile(url, file).complete);
    ASSERT_TRUE(fs::exists(PartialDownloadPath(file)));
    EXPECT_TRUE(fs::exists(PartialSourcePath(file)));
    EXPECT_FALSE(fs::exists(file));
    // Read now, because the next fetch completes the file and the partial one is gone afterwards.
    uint64_t kept = fs::file_size(PartialDownloadPath(file));

    // The next run asks for the rest, shows the whole running total, and the file is whole.
    Printed printed;
    DownloadResult result = FetchFile(url, file, true, &label);
    ASSERT_TRUE(result.complete) << job.LogText();
    EXPECT_EQ(result.resumedFrom, kept);
    EXPECT_TRUE(FileMatches(file, digest));
    std::vector<std::string> lines = printed.Lines();
    ASSERT_FALSE(lines.empty());
    // The nine characters of "progress " are skipped and stod stops at the space after the figure.
    // With 60 percent already on disk the first figure must be near 0.6, where a count of only the
    // new bytes would start near 0.
    EXPECT_GE(std::stod(lines.front().substr(9)), 0.59) << lines.front();
    std::vector<WorldExchange> requests = ReleaseWorldLog("clang-stall60,id-k1", "request", "objects");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Header("range"), "bytes=" + std::to_string(kept) + "-");
    fs::remove(file);

    // When the server's file changed meanwhile, it sends the whole of it, which starts the file over.
    const std::wstring changed = AssetUrl("clang-stall60,id-k2", L"clang", ClangZip);
    EXPECT_FALSE(FetchFile(changed, file).complete);
    std::string source = ReadBytes(PartialSourcePath(file));
    size_t quote = source.find("validator \"");
    ASSERT_NE(quote, std::string::npos) << source;
    // The text searched for is 11 characters long, so this is the first character of the saved
    // validator after its quote. A '0' becomes '1' and anything else becomes '0', so it always
    // changes and no longer matches the server's ETag.
    source[quote + 11] = source[quote + 11] == '0' ? '1' : '0';
    WriteBytes(PartialSourcePath(file), source);
    ASSERT_TRUE(FetchFile(changed, file).complete);
    EXPECT_TRUE(FileMatches(file, digest));
    std::vector<WorldExchange> answers = ReleaseWorldLog("clang-stall60,id-k2", "answer", "objects");
    ASSERT_EQ(answers.size(), 2u);
    // 200 rather than 206: the condition failed and the server sent everything. The digest above
    // shows that the kept bytes were replaced, not added to.
    EXPECT_EQ(answers[1].status, 200);
    fs::remove(file);

    // Bytes of another download are never continued.
    EXPECT_FALSE(FetchFile(AssetUrl("clang-stall60,id-k3", L"clang", ClangZip), file).complete);
    // The scenario is part of the URL, so this is a different download aimed at the same file
    // name. The partial file left by the stalled one must be ignored, and the first request asks
    // for no range.
    ASSERT_TRUE(FetchFile(AssetUrl("id-k4", L"clang", ClangZip), file).complete);
    EXPECT_TRUE(FileMatches(file, digest));
    EXPECT_EQ(ReleaseWorldLog("id-k4", "request", "objects").front().Header("range"), "");
}

TEST(RateLimit, GitHubsLimitEndsTheLookupWithTheTimeItLifts) {
    NetworkJob job;
    {
        ReleaseWorldScope world("git-ratelimit,id-rl1");
        std::wstring message = FailureOf([] { LatestReleaseAsset("git-for-windows/git", "x"); });
        std::vector<WorldExchange> answers = ReleaseWorldLog("git-ratelimit,id-rl1", "answer");
        ASSERT_EQ(answers.size(), 1u) << "not tried again";
        // The expected time is taken from the very answer that the lookup received, as Unix
        // seconds, so the test needs no clock of its own.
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
        // Removed before the checks, so that the next block runs without a token and gets the
        // message for that case.
        SetEnvironmentVariableW(L"GITHUB_TOKEN", nullptr);
        std::wstring until = LocalTime(
            std::stoull(ReleaseWorldLog("cmake-ratelimit,id-rl2", "answer")[0].Header("x-ratelimit-reset")));
        EXPECT_EQ(message, L"GitHub's hourly request limit for your token is used up until " + until +
                               L". Try again then.");
    }
    {
        ReleaseWorldScope world("ninja-retryafter,id-rl3");
        // The message shows whole minutes, and a minute may turn during the lookup. If it starts
        // at 12:00:29 and ends at 12:00:30, the limit lifts at 12:01:59 or 12:02:00, so both 12:01
        // and 12:02 are accepted.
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

TEST(Token, ReachesTheApiAndNothingElse) {
    NetworkJob job;
    const std::string scenario = "id-token1";
    ReleaseWorldScope world(scenario);
    SetEnvironmentVariableW(L"GITHUB_TOKEN", L"ghp_secret_1234");
    Printed printed;
    ReleaseAsset ninja = LatestReleaseAsset("ninja-build/ninja", R"(ninja-win\.zip)");
    fs::path file = job.folder() / L"Ninja.zip";
    EXPECT_TRUE(FetchFile(ninja.url, file).complete);
    ReleaseAsset python = PythonPackage();
    EXPECT_TRUE(FetchFile(python.url, file).complete);
    EXPECT_EQ(LatestReleaseTag(), L"v1.0.3");
    // GITHUB_TOKEN is removed first, so the CMake lookup can only take its token from GH_TOKEN.
    SetEnvironmentVariableW(L"GITHUB_TOKEN", nullptr);
    SetEnvironmentVariableW(L"GH_TOKEN", L"ghp_other_5678");
    LatestReleaseAsset("Kitware/CMake", R"(cmake-[0-9.]+-windows-x86_64\.zip)");
    SetEnvironmentVariableW(L"GH_TOKEN", nullptr);

    size_t api = 0;
    for (const WorldExchange& request : ReleaseWorldLog(scenario)) {
        // Both the server and the path must match. Everything else in the log, such as the archive
        // downloads and the requests for Python, has to arrive without a token and without the
        // API's Accept header.
        bool toApi = request.server == "api" && Has(request.path, "/repos/");
        if (!toApi) {
            EXPECT_EQ(request.Header("authorization"), "") << request.path;
            EXPECT_NE(request.Header("accept"), "application/vnd.github+json") << request.path;
            continue;
        }
        ++api;
        // CMake is the only lookup made under GH_TOKEN, so the repository in the path tells which
        // of the two tokens to expect.
        bool cmake = Has(request.path, "Kitware");
        EXPECT_EQ(request.Header("authorization"),
                  cmake ? "Bearer ghp_other_5678" : "Bearer ghp_secret_1234");
        EXPECT_EQ(request.Header("accept"), "application/vnd.github+json");
        EXPECT_EQ(request.Header("x-github-api-version"), "2022-11-28");
    }
    // The three are Ninja, the project's latest tag and CMake; Python is not looked up under
    // /repos/. The count also keeps the loop from passing on a log with no API request in it.
    EXPECT_EQ(api, 3u);
    // Both test tokens begin with "ghp_", so one search covers them in the log and in the printed
    // lines.
    EXPECT_FALSE(Has(job.LogText(), "ghp_"));
    for (const std::string& line : printed.Lines())
        EXPECT_FALSE(Has(line, "ghp_")) << line;
}

TEST(ReleaseLookup, RecordsWithLongValuesAreRead) {
    NetworkJob job;
    ReleaseWorldScope world("git-bigvalue,project-bigvalue");
    // The scenario names two faults, one for the Git record and one for the project's own, so this
    // lookup and the tag lookup below each read a record with a long value.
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
        // One first attempt and three retries make four. Only the answers with status 500 are
        // counted, because finding Python's package takes other requests that succeed.
        EXPECT_EQ(failing, 4u) << scenario << ": tried again three times";
    }
    ReleaseWorldScope unpublished("python-nodigest");
    EXPECT_FALSE(PythonPackage().checksum) << "an answer without a hash is the one case of none published";
}
