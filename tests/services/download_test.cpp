/*
 * Drives downloads and release lookups against the release world, a local HTTP server whose faults
 * are chosen by the scenario text passed to AssetUrl or ReleaseWorldScope. A NetworkJob sets the
 * time limits and retries for a test and supplies its folder and log. Tests then compare three
 * views of one transfer: the file or string it produced, what was logged or shown to the user, and
 * the exchanges ReleaseWorldLog recorded on the server side. Scenarios whose exchanges are counted
 * carry an id of their own, which keeps their records apart, so a new counting test needs a new
 * id.
 */
#include "install/release_tag.h"
#include "services/checksum.h"
#include "services/console.h"
#include "services/download.h"
#include "services/messages.h"
#include "services/releases.h"
#include "services/report.h"
#include "services/resume.h"
#include "services/text.h"
#include "services/window_reports.h"
#include "tests/support/console.h"
#include "tests/support/failure.h"
#include "tests/support/job.h"
#include "tests/support/release_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>

namespace {

std::vector<double> Figures(const std::vector<std::string>& lines) {
    std::vector<double> figures;
    for (const std::string& line : lines)
        if (line.rfind("progress ", 0) == 0) figures.push_back(std::stod(line.substr(9)));
    return figures;
}

} // namespace

TEST(Download, FollowsTheRedirectIntoMemoryAndFile) {
    NetworkJob job(QuickRetries, L"download");
    const std::wstring url = AssetUrl("ok", L"ninja", L"ninja-win.zip");
    std::string body;
    // Passing both destinations in one call shows that the string and the file receive the same
    // bytes.
    fs::path file = job.folder() / L"ninja.zip";
    ASSERT_TRUE(DownloadWhole(url, &body, &file, nullptr));
    EXPECT_EQ(body.substr(0, 2), "PK");
    EXPECT_EQ(ReadBytes(file), body);
    // Starts with text in it, because an empty string couldn't tell appending from replacing.
    std::string again = "kept ";
    ASSERT_TRUE(DownloadWhole(url + L"?x=1&y=%20", &again, nullptr, nullptr)) << "a query string goes along";
    EXPECT_EQ(again, "kept " + body) << "the body is appended";
}

TEST(Download, RefusedOrBrokenTransfersAreFailures) {
    NetworkJob job(QuickRetries, L"download");
    const struct {
        std::string scenario;
        bool whole;
        const char* what;
    } cases[] = {
        {"ninja-404", false, "404"},
        {"ninja-500", false, "500"},
        {"cmake-break", false, "a connection that ends before Content-Length"},
        {"cmake-nolength", true, "an orderly end without Content-Length"},
    };
    for (const auto& c : cases) {
        // The first five characters of the scenario pick the asset, so "ninja-404" asks for the
        // ninja archive and "cmake-break" for the CMake one. A new case has to begin with one of
        // these two words.
        const std::wstring tool = c.scenario.substr(0, 5) == "ninja" ? L"ninja" : L"cmake";
        const std::wstring name = tool == L"ninja" ? L"ninja-win.zip" : L"cmake-3.31.2-windows-x86_64.zip";
        fs::path file = job.folder() / L"archive.zip";
        // Written anew for each case, so an empty file afterwards proves that the download emptied
        // it, not that it was never filled.
        WriteBytes(file, "old content");
        EXPECT_EQ(DownloadWhole(AssetUrl(c.scenario, tool, name), nullptr, &file, nullptr), c.whole)
            << c.what;
        // Matches the 404 and 500 cases only. What a broken transfer leaves in the file isn't
        // checked here.
        if (c.scenario.find("-40") != std::string::npos || c.scenario.find("-50") != std::string::npos) {
            EXPECT_EQ(ReadBytes(file), "") << c.what << ": the refused file is left empty";
        }
    }
    EXPECT_FALSE(DownloadWhole(L"http://127.0.0.1:1/nothing", nullptr, nullptr, nullptr))
        << "nobody listening";
    EXPECT_FALSE(DownloadWhole(L"not a url", nullptr, nullptr, nullptr));
    // The target's folder is never created, so the transfer fails for want of a file to write to
    // although the server's answer is fine.
    fs::path inMissingFolder = job.folder() / L"missing" / L"x.zip";
    EXPECT_FALSE(
        DownloadWhole(AssetUrl("ok", L"ninja", L"ninja-win.zip"), nullptr, &inMissingFolder, nullptr));
}

TEST(Download, ALabelledDownloadShowsGrowingProgressWithinItsSlice) {
    NetworkJob job(QuickRetries, L"download");
    // The download's own 0 to 100 percent is mapped onto this slice, so a finished download reads
    // 0.15 and not 1.
    SetProgressSlice(0.0, 0.15);
    Printed printed;
    const std::wstring label = L"Git";
    fs::path file = job.folder() / L"Git.zip";
    ASSERT_TRUE(DownloadWhole(AssetUrl("ok", L"git", L"MinGit-2.47.1-64-bit.zip"), nullptr, &file, &label));
    std::vector<std::string> lines = printed.Lines();
    std::vector<double> figures = Figures(lines);
    ASSERT_FALSE(figures.empty());
    // Sorted allows equal neighbours: a figure may repeat, but it may not go back.
    EXPECT_TRUE(std::is_sorted(figures.begin(), figures.end()));
    EXPECT_LE(figures.back(), 0.15);
    // The slice's end is printed only when it is at least 0.005 past the last figure printed, and
    // where that last figure fell depends on how the first chunk arrived.
    EXPECT_GE(figures.back(), 0.145);
    // Bounds the output however many chunks the transfer arrives in: 202 lines at most.
    EXPECT_LE(lines.size(), 2u * 101u);
    EXPECT_TRUE(lines.back().ends_with(" Downloading Git: 3 MB of 3 MB")) << lines.back();
    // Figures passes over lines of another form, so this makes sure that none were left out of the
    // checks above.
    for (const std::string& line : lines)
        EXPECT_EQ(line.rfind("progress ", 0), 0u) << line;
}

TEST(Download, WithoutALengthThereIsOneStatusAndWithoutALabelNone) {
    NetworkJob job(QuickRetries, L"download");
    SetProgressSlice(0.0, 0.15);
    {
        // The block ends this capture before the silent one below begins, so each sees the output
        // of its own download only.
        Printed printed;
        const std::wstring label = L"Python";
        std::string body;
        ASSERT_TRUE(
            DownloadWhole(AssetUrl("ninja-nolength", L"ninja", L"ninja-win.zip"), &body, nullptr, &label));
        // With no total there is no fraction to work out, so the figure stays at the slice's start
        // and no "of" part follows the amount.
        EXPECT_EQ(printed.Lines(), std::vector<std::string>{"progress 0.000 Downloading Python: 0 MB"});
    }
    Printed silent;
    std::string body;
    ASSERT_TRUE(DownloadWhole(AssetUrl("ok", L"git", L"MinGit-2.47.1-64-bit.zip"), &body, nullptr, nullptr));
    EXPECT_TRUE(silent.Lines().empty());
}

TEST(Download, TheSchemePicksTheSecureFlag) {
    NetworkJob job(QuickRetries, L"download");
    std::wstring plain = AssetUrl("ok", L"ninja", L"ninja-win.zip");
    std::wstring secure = L"https" + plain.substr(4);
    std::string body;
    EXPECT_TRUE(DownloadWhole(plain, &body, nullptr, nullptr));
    // The release world speaks plain HTTP: a secure request to it can only fail.
    EXPECT_FALSE(DownloadWhole(secure, &body, nullptr, nullptr));
}

// Window mode: what a labelled download posts to the window, as the window procedure receives it.
struct Posted {
    // Whole percents from 0 to 100, or -1 when the length isn't known.
    std::vector<int> percents;
    std::vector<std::wstring> statuses;
};

// A window procedure gets no argument for the test's own data, so it finds its target here. It
// points at a local of DownloadInWindowMode and is set only while that function runs.
static Posted* Receiver = nullptr;

// Passes other messages to DefWindowProcW, which window creation depends on. A waiting message
// carries no report itself: it only says that the queue has some, and one message may cover
// several.
static LRESULT CALLBACK CollectingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != MsgReportsWaiting) return DefWindowProcW(window, message, wParam, lParam);
    std::deque<WindowReport> reports;
    // Takes again for as long as Rest returns false, so the handler doesn't leave while reports
    // are still to be fetched.
    do
        WindowReports.TakeAll(reports);
    while (!WindowReports.Rest());
    for (const WindowReport& report : reports) {
        // wParam is unsigned, and going through the signed INT_PTR brings the -1 of an unknown
        // length back as -1.
        if (report.message == MsgProgress) Receiver->percents.push_back(int(INT_PTR(report.wParam)));
        if (report.message == MsgStatus) Receiver->statuses.push_back(report.text);
    }
    return 0;
}

// Runs the download on the thread that owns the window, so posted messages pile up and are handled
// only by the loop after it. The order matters: Receiver is set before a message can arrive, and
// cleared only after the window is gone.
static Posted DownloadInWindowMode(const std::wstring& url, const std::wstring& label) {
    Posted posted;
    Receiver = &posted;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = CollectingProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"DownloadTestWindow";
    // The result isn't looked at: a second call in the same process finds the class already
    // registered, and CreateWindowExW uses that registration.
    RegisterClassW(&windowClass);
    // A child of HWND_MESSAGE is a message-only window: it is never shown but still receives what
    // is posted to it.
    SetMainWindow(CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr));
    SetConsole(false, INVALID_HANDLE_VALUE);
    std::string body;
    EXPECT_TRUE(DownloadWhole(url, &body, nullptr, &label));
    MSG message;
    // PeekMessageW returns false once the queue is empty, which ends the loop; GetMessageW would
    // wait there for another message.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    DestroyWindow(MainWindow);
    SetMainWindow(nullptr);
    Receiver = nullptr;
    return posted;
}

TEST(Download, TheWindowGetsTheDownloadsOwnPercentageAndText) {
    NetworkJob job(QuickRetries, L"download");
    Posted git = DownloadInWindowMode(AssetUrl("ok", L"git", L"MinGit-2.47.1-64-bit.zip"), L"Git");
    ASSERT_FALSE(git.percents.empty());
    EXPECT_TRUE(std::is_sorted(git.percents.begin(), git.percents.end()));
    // Together with the sorting above, no equal neighbours means strictly rising values, hence the
    // limit of 101 for 0 to 100.
    EXPECT_EQ(std::adjacent_find(git.percents.begin(), git.percents.end()), git.percents.end())
        << "one post per whole percent";
    EXPECT_EQ(git.percents.back(), 100);
    EXPECT_LE(git.percents.size(), 101u);
    EXPECT_EQ(git.statuses.size(), git.percents.size());
    EXPECT_EQ(git.statuses.back(), L"Downloading Git: 3 MB of 3 MB");

    // Without a length the bar can only show activity, and the text is posted once.
    Posted python = DownloadInWindowMode(AssetUrl("ninja-nolength", L"ninja", L"ninja-win.zip"), L"Python");
    EXPECT_EQ(python.percents, std::vector<int>{-1});
    EXPECT_EQ(python.statuses, std::vector<std::wstring>{L"Downloading Python: 0 MB"});
}

// Against the release world's network faults: every wait ends within its limit, what can be retried
// is, and a file continues where it broke.
TEST(NetworkLimits, ARequestThatGetsNoAnswerEndsAtTheHeadersLimit) {
    NetworkJob job(L"headers=1,retries=1,pause=0.05");
    std::string body;
    // One retry makes two attempts of 1 s each, so at least 2000 ms pass. The upper bound leaves
    // room for the pause and a slow machine. The pause of 0.05 s appears in the log as 0.1 s.
    ULONGLONG took = Elapsed([&] {
        EXPECT_FALSE(DownloadWhole(AssetUrl("ninja-noheaders,id-nh1", L"ninja", L"ninja-win.zip"), &body,
                                   nullptr, nullptr));
    });
    EXPECT_GE(took, 2000u) << "two attempts of a second each";
    EXPECT_LT(took, 5000u);
    EXPECT_EQ(ReleaseWorldLog("ninja-noheaders,id-nh1", "request", "objects").size(), 2u);
    EXPECT_TRUE(Has(job.LogText(), "(127.0.0.1: no answer within 1 s - trying again in 0.1 s)"))
        << job.LogText();
    EXPECT_TRUE(Has(job.LogText(), "(127.0.0.1: no answer within 1 s - giving up)")) << job.LogText();

    // With no retries the lookup gets a single attempt of one second, and its failure reaches the
    // user as a message that names the repository.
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
    // The server keeps sending a little, yet the transfer still counts as stalled, so the limit
    // isn't only about complete silence. With no retries it ends after one stall period of 1.5 s.
    ULONGLONG took = Elapsed([&] {
        EXPECT_FALSE(
            DownloadFile(AssetUrl("git-trickle,id-st1", L"git", L"MinGit-2.47.1-64-bit.zip"), file).complete);
    });
    EXPECT_GE(took, 1500u);
    EXPECT_LT(took, 4000u);
    EXPECT_TRUE(Has(job.LogText(), "(127.0.0.1: the transfer stalled - giving up)")) << job.LogText();

    // A lookup that stalls halfway is tried again, and the second answer is read.
    ReleaseWorldScope world("cmake-apistall60,id-st2", L"stall=1,pause=0.05");
    took = Elapsed([] {
        EXPECT_EQ(LatestReleaseAsset("Kitware/CMake", R"(cmake-[0-9.]+-windows-x86_64\.zip)").url,
                  AssetUrl("cmake-apistall60,id-st2", L"cmake", CMakeZip));
    });
    EXPECT_LT(took, 4000u);
    // Two exchanges: the one that stalled and the one whose answer was read.
    EXPECT_EQ(ReleaseWorldLog("cmake-apistall60,id-st2").size(), 2u);
}

TEST(Download, AnswersLargerThanTheyMayBeEndTheRequest) {
    NetworkJob job;
    const wchar_t* unreachable =
        L"Couldn't reach GitHub to find ninja-build/ninja. Check the internet connection.";
    {
        ReleaseWorldScope world("ninja-apihuge,id-o1");
        EXPECT_EQ(FailureOf([] { LatestReleaseAsset("ninja-build/ninja", R"(ninja-win\.zip)"); }),
                  unreachable);
        // An answer that is too large would be just as large the next time, so one request is all
        // there may be.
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
    ASSERT_TRUE(DownloadWhole(AssetUrl("cmake-overlong,id-o3", L"cmake", CMakeZip), nullptr, &file, nullptr));
    // The digest is that of the proper archive, so a single surplus byte in the file would make
    // this fail.
    EXPECT_TRUE(FileMatches(file, digest));
}

TEST(Retry, BreaksStallsAndServerErrorsAreTriedAgainAndTheFileContinues) {
    Checksum digest = DigestOf("Kitware/CMake", R"(cmake-[0-9.]+-windows-x86_64\.zip)");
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
        // A new job for each case gives it a fresh log and folder, so neither a logged line nor a
        // partial file of the case before can count for this one.
        NetworkJob job(L"stall=1,pause=0.1");
        fs::path file = job.folder() / L"CMake.zip";
        DownloadResult result = DownloadFile(AssetUrl(c.scenario, L"cmake", CMakeZip), file);
        ASSERT_TRUE(result.complete) << c.scenario << "\n" << job.LogText();
        EXPECT_TRUE(FileMatches(file, digest)) << c.scenario;
        // Once the file is complete, both the partial bytes and the record of their source have to
        // be gone, or a later run could take them for something to continue.
        EXPECT_FALSE(fs::exists(PartialDownloadPath(file)));
        EXPECT_FALSE(fs::exists(PartialSourcePath(file)));
        EXPECT_TRUE(Has(job.LogText(), c.logged)) << job.LogText();
        std::vector<WorldExchange> requests = ReleaseWorldLog(c.scenario, "request", "objects");
        std::vector<WorldExchange> answers = ReleaseWorldLog(c.scenario, "answer", "objects");
        ASSERT_EQ(requests.size(), 2u) << c.scenario;
        ASSERT_EQ(answers.size(), 2u) << c.scenario;
        EXPECT_EQ(requests[0].Header("range"), "");
        // A 503 brings no bytes of the archive, so there is nothing to continue and the second
        // request asks for the whole.
        if (!c.continued) {
            EXPECT_EQ(requests[1].Header("range"), "") << c.scenario;
            continue;
        }
        // The rest, on the condition that it is still the same file; and only the rest came.
        uint64_t size = std::stoull(answers[0].Header("content-length"));
        // The scenarios ending in 60 stop after 60 percent. Multiplying first keeps the integer
        // division exact enough: a size of 1001 gives 600, so the request says "bytes=600-" and
        // the answer carries the other 401 bytes.
        uint64_t kept = size * 6 / 10;
        EXPECT_EQ(requests[1].Header("range"), "bytes=" + std::to_string(kept) + "-") << c.scenario;
        // If-Range makes the server send the part only while its ETag is still this one; otherwise
        // it answers 200 with the whole file.
        EXPECT_EQ(requests[1].Header("if-range"), answers[0].Header("etag")) << c.scenario;
        EXPECT_EQ(answers[1].status, 206);
        EXPECT_EQ(std::stoull(answers[1].Header("content-length")), size - kept);
    }
}

TEST(Retry, DefiniteAnswersAreNotTriedAgain) {
    NetworkJob job;
    fs::path file = job.folder() / L"Ninja.zip";
    DownloadResult result = DownloadFile(AssetUrl("ninja-404,id-d1", L"ninja", L"ninja-win.zip"), file);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.status, 404u);
    EXPECT_EQ(ReleaseWorldLog("ninja-404,id-d1", "request", "objects").size(), 1u);
    // Unlike the lines about retries, which name only the host, this one gives the full address
    // that was refused.
    std::wstring line = L"(" + AssetUrl("ninja-404,id-d1", L"ninja", L"ninja-win.zip") + L" answered 404)";
    EXPECT_TRUE(Has(job.LogText(), ToUtf8(line))) << job.LogText();
    ReleaseWorldScope world("cmake-api404,id-d2");
    // Only the number of requests matters here, so the failure's text is dropped.
    FailureOf([] { LatestReleaseAsset("Kitware/CMake", "x"); });
    EXPECT_EQ(ReleaseWorldLog("cmake-api404,id-d2").size(), 1u);
}

TEST(Resume, AnEarlierRunsPartialFileIsContinuedOrStartedOver) {
    Checksum digest = DigestOf("mstorsjo/llvm-mingw", R"(llvm-mingw-[0-9]+-ucrt-x86_64\.zip)");
    // Without retries the stall ends the first call and leaves its partial file behind; with them,
    // the same call would continue the file itself.
    NetworkJob job(L"stall=1,retries=0");
    fs::path file = job.folder() / L"Clang.zip";
    const std::wstring label = L"Clang";

    // A run that ends during the download leaves its bytes under names that are no archive's.
    const std::wstring url = AssetUrl("clang-stall60,id-k1", L"clang", ClangZip);
    EXPECT_FALSE(DownloadFile(url, file).complete);
    ASSERT_TRUE(fs::exists(PartialDownloadPath(file)));
    EXPECT_TRUE(fs::exists(PartialSourcePath(file)));
    EXPECT_FALSE(fs::exists(file));
    // Read before the next run, because a completed download removes the partial file.
    uint64_t kept = fs::file_size(PartialDownloadPath(file));

    // The next run asks for the rest, shows the whole running total, and the file is whole.
    Printed printed;
    DownloadResult result = DownloadFile(url, file, true, &label);
    ASSERT_TRUE(result.complete) << job.LogText();
    EXPECT_EQ(result.resumedFrom, kept);
    EXPECT_TRUE(FileMatches(file, digest));
    std::vector<std::string> lines = printed.Lines();
    ASSERT_FALSE(lines.empty());
    // About 60 percent is there already, so the first figure has to start near 0.6 and not at 0.
    EXPECT_GE(std::stod(lines.front().substr(9)), 0.59) << lines.front();
    std::vector<WorldExchange> requests = ReleaseWorldLog("clang-stall60,id-k1", "request", "objects");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Header("range"), "bytes=" + std::to_string(kept) + "-");
    fs::remove(file);

    // When the server's file changed meanwhile, it sends the whole of it, which starts the file over.
    const std::wstring changed = AssetUrl("clang-stall60,id-k2", L"clang", ClangZip);
    EXPECT_FALSE(DownloadFile(changed, file).complete);
    std::string source = ReadBytes(PartialSourcePath(file));
    // The text searched for is 11 characters long, quote included, so quote + 11 is the
    // validator's first character. Swapping it for '0', or for '1' if it was '0', always changes
    // it and keeps the length, and the server then sees a validator that isn't its own.
    size_t quote = source.find("validator \"");
    ASSERT_NE(quote, std::string::npos) << source;
    source[quote + 11] = source[quote + 11] == '0' ? '1' : '0';
    WriteBytes(PartialSourcePath(file), source);
    ASSERT_TRUE(DownloadFile(changed, file).complete);
    EXPECT_TRUE(FileMatches(file, digest));
    std::vector<WorldExchange> answers = ReleaseWorldLog("clang-stall60,id-k2", "answer", "objects");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].status, 200);
    fs::remove(file);

    // Bytes of another download are never continued.
    EXPECT_FALSE(DownloadFile(AssetUrl("clang-stall60,id-k3", L"clang", ClangZip), file).complete);
    // Same target file but another address: the partial file lying there belongs to the id-k3
    // download, so this request must not carry a range.
    ASSERT_TRUE(DownloadFile(AssetUrl("id-k4", L"clang", ClangZip), file).complete);
    EXPECT_TRUE(FileMatches(file, digest));
    EXPECT_EQ(ReleaseWorldLog("id-k4", "request", "objects").front().Header("range"), "");
}

TEST(Token, ReachesTheApiAndNothingElse) {
    NetworkJob job;
    const std::string scenario = "id-token1";
    ReleaseWorldScope world(scenario);
    SetEnvironmentVariableW(L"GITHUB_TOKEN", L"ghp_secret_1234");
    Printed printed;
    ReleaseAsset ninja = LatestReleaseAsset("ninja-build/ninja", R"(ninja-win\.zip)");
    fs::path file = job.folder() / L"Ninja.zip";
    EXPECT_TRUE(DownloadFile(ninja.url, file).complete);
    ReleaseAsset python = PythonPackage();
    EXPECT_TRUE(DownloadFile(python.url, file).complete);
    EXPECT_EQ(LatestReleaseTag(), L"v1.0.3");
    // Cleared before the other variable is set, so the next lookup can only have its token from
    // GH_TOKEN.
    SetEnvironmentVariableW(L"GITHUB_TOKEN", nullptr);
    SetEnvironmentVariableW(L"GH_TOKEN", L"ghp_other_5678");
    LatestReleaseAsset("Kitware/CMake", R"(cmake-[0-9.]+-windows-x86_64\.zip)");
    SetEnvironmentVariableW(L"GH_TOKEN", nullptr);

    size_t api = 0;
    for (const WorldExchange& request : ReleaseWorldLog(scenario)) {
        bool toApi = request.server == "api" && Has(request.path, "/repos/");
        // Downloads and other requests outside the API's /repos/ paths must carry neither the
        // token nor the API's Accept header.
        if (!toApi) {
            EXPECT_EQ(request.Header("authorization"), "") << request.path;
            EXPECT_NE(request.Header("accept"), "application/vnd.github+json") << request.path;
            continue;
        }
        ++api;
        // The CMake lookup is the one made while GH_TOKEN was set, so its path tells which token
        // to expect.
        bool cmake = Has(request.path, "Kitware");
        EXPECT_EQ(request.Header("authorization"),
                  cmake ? "Bearer ghp_other_5678" : "Bearer ghp_secret_1234");
        EXPECT_EQ(request.Header("accept"), "application/vnd.github+json");
        EXPECT_EQ(request.Header("x-github-api-version"), "2022-11-28");
    }
    // Without this count the loop would also pass if no API request had been recorded at all.
    EXPECT_EQ(api, 3u);
    // Both tokens begin with these four characters, so one search covers the two of them.
    EXPECT_FALSE(Has(job.LogText(), "ghp_"));
    for (const std::string& line : printed.Lines())
        EXPECT_FALSE(Has(line, "ghp_")) << line;
}
