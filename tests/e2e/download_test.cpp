#include "install/release_tag.h"
#include "services/download.h"
#include "services/failed.h"
#include "services/hosts.h"
#include "services/messages.h"
#include "services/releases.h"
#include "services/report.h"
#include "services/console.h"
#include "services/text.h"
#include "tests/support/printed.h"
#include "tests/support/release_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Tool ninja with the name ninja-win.zip gives the scenario's base followed by
// /download/ninja/ninja-win.zip.
std::wstring AssetUrl(const std::string& scenario, const std::wstring& tool, const std::wstring& name) {
    return ReleaseWorldBase(scenario) + L"/download/" + tool + L"/" + name;
}

std::vector<double> Figures(const std::vector<std::string>& lines) {
    std::vector<double> figures;
    // The prefix is nine characters long, so the number starts at index 9, and stod stops at the
    // blank after it: "progress 0.150 Downloading Git" gives 0.15.
    for (const std::string& line : lines)
        if (line.rfind("progress ", 0) == 0) figures.push_back(std::stod(line.substr(9)));
    return figures;
}

// Console mode for the code under test, in this process, with a folder of its own.
class ConsoleJob {
  public:
    // Clears what an earlier test may have left behind: a pending cancel would end this test's
    // lookups, and old progress would shift its figures.
    ConsoleJob() : folder_(L"download") {
        SetEnvironmentVariableW(L"GRAVELORN_SETUP_NETWORK_LIMITS", QuickRetries);
        SetConsole(true, INVALID_HANDLE_VALUE);
        ClearCancelRequest();
        ResetProgress();
    }
    ~ConsoleJob() {
        SetConsole(false, INVALID_HANDLE_VALUE);
        // A null value deletes the variable, so later code in this process doesn't see these
        // limits.
        SetEnvironmentVariableW(L"GRAVELORN_SETUP_NETWORK_LIMITS", nullptr);
    }
    const fs::path& folder() const { return folder_.path(); }

  private:
    TempFolder folder_;
};

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST(Download, FollowsTheRedirectIntoMemoryAndFile) {
    ConsoleJob job;
    const std::wstring url = AssetUrl("ok", L"ninja", L"ninja-win.zip");
    std::string body;
    fs::path file = job.folder() / L"ninja.zip";
    // One transfer fills both the string and the file, which is why the two are compared byte for
    // byte below.
    ASSERT_TRUE(Download(url, &body, &file, nullptr));
    EXPECT_EQ(body.substr(0, 2), "PK");
    EXPECT_EQ(ReadBytes(file), body);
    std::string again = "kept ";
    ASSERT_TRUE(Download(url + L"?x=1&y=%20", &again, nullptr, nullptr)) << "a query string goes along";
    EXPECT_EQ(again, "kept " + body) << "the body is appended";
}

TEST(Download, RefusedOrBrokenTransfersAreFailures) {
    ConsoleJob job;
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
        const std::wstring tool = c.scenario.substr(0, 5) == "ninja" ? L"ninja" : L"cmake";
        const std::wstring name = tool == L"ninja" ? L"ninja-win.zip" : L"cmake-3.31.2-windows-x86_64.zip";
        fs::path file = job.folder() / L"archive.zip";
        // With old bytes in place, a file that was emptied can be told from one that was not
        // touched.
        WriteBytes(file, "old content");
        EXPECT_EQ(Download(AssetUrl(c.scenario, tool, name), nullptr, &file, nullptr), c.whole) << c.what;
        // Picks the two cases with an error status by their scenario names. For the two transfers
        // that start normally, the test says nothing about what the file holds.
        if (c.scenario.find("-40") != std::string::npos || c.scenario.find("-50") != std::string::npos) {
            EXPECT_EQ(ReadBytes(file), "") << c.what << ": the refused file is left empty";
        }
    }
    EXPECT_FALSE(Download(L"http://127.0.0.1:1/nothing", nullptr, nullptr, nullptr)) << "nobody listening";
    EXPECT_FALSE(Download(L"not a url", nullptr, nullptr, nullptr));
    // The target's folder doesn't exist, so the download fails although the server would deliver
    // the archive.
    fs::path inMissingFolder = job.folder() / L"missing" / L"x.zip";
    EXPECT_FALSE(Download(AssetUrl("ok", L"ninja", L"ninja-win.zip"), nullptr, &inMissingFolder, nullptr));
}

TEST(Download, ALabelledDownloadShowsGrowingProgressWithinItsSlice) {
    ConsoleJob job;
    // The download owns the first 15% of the whole job's bar, so a finished download shows 0.150
    // and not 1.
    SetProgressSlice(0.0, 0.15);
    Printed printed;
    const std::wstring label = L"Git";
    fs::path file = job.folder() / L"Git.zip";
    ASSERT_TRUE(Download(AssetUrl("ok", L"git", L"MinGit-2.47.1-64-bit.zip"), nullptr, &file, &label));
    std::vector<std::string> lines = printed.Lines();
    std::vector<double> figures = Figures(lines);
    ASSERT_FALSE(figures.empty());
    EXPECT_TRUE(std::is_sorted(figures.begin(), figures.end()));
    EXPECT_LE(figures.back(), 0.15);
    EXPECT_GE(figures.back(), 0.149);
    // Whole percents from 0 to 100 are 101 steps; a cap of two lines for each keeps the output
    // independent of how many blocks the transfer arrives in.
    EXPECT_LE(lines.size(), 2u * 101u);
    EXPECT_TRUE(Contains(lines, "progress 0.150 Downloading Git: 3 MB of 3 MB")) << lines.back();
    for (const std::string& line : lines)
        EXPECT_EQ(line.rfind("progress ", 0), 0u) << line;
}

TEST(Download, WithoutALengthThereIsOneStatusAndWithoutALabelNone) {
    ConsoleJob job;
    SetProgressSlice(0.0, 0.15);
    {
        // The block ends the first capture before the second one starts.
        Printed printed;
        // The label is just text for the user: here Ninja's archive is fetched under the name
        // Python.
        const std::wstring label = L"Python";
        std::string body;
        // With no total there is no share to compute, so the figure stays at the slice's start,
        // 0.000, and the text isn't repeated as bytes arrive.
        ASSERT_TRUE(Download(AssetUrl("ninja-nolength", L"ninja", L"ninja-win.zip"), &body, nullptr, &label));
        EXPECT_EQ(printed.Lines(), std::vector<std::string>{"progress 0.000 Downloading Python: 0 MB"});
    }
    Printed silent;
    std::string body;
    ASSERT_TRUE(Download(AssetUrl("ok", L"git", L"MinGit-2.47.1-64-bit.zip"), &body, nullptr, nullptr));
    EXPECT_TRUE(silent.Lines().empty());
}

// Two kinds of failure are kept apart: a service that answers with an error, and an answer that
// holds nothing suitable. In the first kind the pattern "x" plays no part. In the second, ".*"
// would match any name, so the release itself must lack assets, while the ninja-mac pattern meets
// a normal release and matches none of its files.
TEST(ReleaseLookup, EachServiceFailureHasItsMessage) {
    ConsoleJob job;
    const struct {
        std::string scenario;
        std::function<void()> lookup;
        const wchar_t* message;
    } cases[] = {
        {"cmake-api404", [] { LatestReleaseAsset("Kitware/CMake", "x"); },
         L"Couldn't reach GitHub to find Kitware/CMake. Check the internet connection."},
        {"git-api500", [] { LatestReleaseAsset("git-for-windows/git", "x"); },
         L"Couldn't reach GitHub to find git-for-windows/git. Check the internet connection."},
        {"ok", [] { LatestReleaseAsset("nobody/nothing", "x"); },
         L"Couldn't reach GitHub to find nobody/nothing. Check the internet connection."},
        {"clang-noasset", [] { LatestReleaseAsset("mstorsjo/llvm-mingw", ".*"); },
         L"No download of mstorsjo/llvm-mingw matched what Setup expects."},
        {"ok", [] { LatestReleaseAsset("ninja-build/ninja", R"(ninja-mac\.zip)"); },
         L"No download of ninja-build/ninja matched what Setup expects."},
        {"python-prerelease", [] { PythonPackage(); }, L"No Python 3.12 package on nuget.org."},
        {"python-api404", [] { PythonPackage(); },
         L"Couldn't reach nuget.org for Python. Check the internet connection."},
        {"python-api500", [] { PythonPackage(); },
         L"Couldn't reach nuget.org for Python. Check the internet connection."},
    };
    for (const auto& c : cases) {
        ReleaseWorldScope world(c.scenario);
        EXPECT_EQ(FailureOf(c.lookup), c.message) << c.scenario;
    }
}

TEST(ReleaseLookup, TheChosenAssetComesWithItsOwnDigest) {
    ConsoleJob job;
    {
        // The block ends this world before the one without digests is set up below.
        ReleaseWorldScope world;
        ReleaseAsset git = LatestReleaseAsset("git-for-windows/git", R"(MinGit-[0-9.]+-64-bit\.zip)");
        EXPECT_EQ(git.url, ReleaseWorldBase() + L"/download/git/MinGit-2.47.1-64-bit.zip");
        ASSERT_TRUE(git.checksum);
        fs::path file = job.folder() / L"git.zip";
        ASSERT_TRUE(Download(git.url, nullptr, &file, nullptr));
        // Checking real bytes against the digest shows that it belongs to the chosen asset and not
        // to a neighbour in the same release.
        EXPECT_TRUE(FileMatches(file, *git.checksum));
        ReleaseAsset python = PythonPackage();
        EXPECT_EQ(python.url, ReleaseWorldBase() + L"/v3-flatcontainer/python/3.12.10/python.3.12.10.nupkg");
        ASSERT_TRUE(python.checksum);
        EXPECT_EQ(python.checksum->algorithm, L"SHA512");
        // Goes to the same path as Git's archive; the digest can match only if the old bytes are
        // replaced and not appended to.
        ASSERT_TRUE(Download(python.url, nullptr, &file, nullptr));
        EXPECT_TRUE(FileMatches(file, *python.checksum));
    }
    // Two scenarios are joined by a comma, one for each service. A missing digest is no failure:
    // the asset still comes back, with an empty checksum for the caller to deal with.
    ReleaseWorldScope unpublished("git-nodigest,python-nodigest");
    EXPECT_FALSE(LatestReleaseAsset("git-for-windows/git", R"(MinGit-[0-9.]+-64-bit\.zip)").checksum);
    EXPECT_FALSE(PythonPackage().checksum);
}

TEST(Download, TheSchemePicksTheSecureFlag) {
    ConsoleJob job;
    std::wstring plain = AssetUrl("ok", L"ninja", L"ninja-win.zip");
    // Dropping the first four characters, "http", and putting "https" in front keeps the host,
    // port and path the same, so the scheme is the one difference.
    std::wstring secure = L"https" + plain.substr(4);
    std::string body;
    EXPECT_TRUE(Download(plain, &body, nullptr, nullptr));
    // The release world speaks plain HTTP: a secure request to it can only fail.
    EXPECT_FALSE(Download(secure, &body, nullptr, nullptr));
}

TEST(ReleaseLookup, ALookupCutShortByCancelEndsAsCancelled) {
    ConsoleJob job;
    ReleaseWorldScope world;
    // Asked for before the lookups start. They must report the cancel and not blame the
    // connection, as they do for other failures to get an answer.
    RequestCancel();
    EXPECT_EQ(FailureOf([] { LatestReleaseAsset("Kitware/CMake", ".*"); }), L"Cancelled.");
    EXPECT_EQ(FailureOf([] { PythonPackage(); }), L"Cancelled.");
    // The request belongs to the process and ConsoleJob's destructor leaves it alone, so it is
    // taken back here.
    ClearCancelRequest();
}

// Unlike the asset lookups, this one doesn't end the job: a service error or an unusable tag gives
// an empty string.
TEST(ReleaseLookup, TheProjectsLatestReleaseTagOnlyWhenUsable) {
    ConsoleJob job;
    const std::pair<std::string, std::wstring> cases[] = {
        {"ok", L"v1.0.3"},
        {"project-badtag", L""},
        {"project-api404", L""},
        {"project-api500", L""},
    };
    for (const auto& [scenario, tag] : cases) {
        ReleaseWorldScope world(scenario);
        EXPECT_EQ(LatestReleaseTag(), tag) << scenario;
    }
}

// Window mode: what a labelled download posts to the window, as the window procedure receives it.
struct Posted {
    // One entry for each MsgProgress, in order of arrival; -1 stands for a download of unknown
    // length.
    std::vector<int> percents;
    std::vector<std::wstring> statuses;
};

// Points at the local result of DownloadInWindowMode while that runs. CollectingProc uses it
// without a null check, so it has to be set before a progress or status message is dispatched.
static Posted* Receiver = nullptr;

static LRESULT CALLBACK CollectingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WPARAM is unsigned, so -1 arrives as a huge number; the cast through INT_PTR brings the sign
    // back.
    if (message == MsgProgress) Receiver->percents.push_back(int(INT_PTR(wParam)));
    if (message == MsgStatus) {
        // The message carries a heap string that now belongs to the receiver; the unique_ptr frees
        // it once it is copied.
        std::unique_ptr<std::wstring> text(reinterpret_cast<std::wstring*>(lParam));
        Receiver->statuses.push_back(*text);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The window belongs to this thread, so what the download posts waits in the thread's queue and
// reaches CollectingProc in the loop afterwards, not during the transfer.
static Posted DownloadInWindowMode(const std::wstring& url, const std::wstring& label) {
    Posted posted;
    Receiver = &posted;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = CollectingProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"DownloadTestWindow";
    // From the second call on this fails because the class exists already; the window is then made
    // from the first registration, so the result isn't checked.
    RegisterClassW(&windowClass);
    // HWND_MESSAGE makes a message-only window: it is never shown but has a queue to post to.
    SetMainWindow(CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr));
    // ConsoleJob switched console mode on; it has to be off for reports to go to the window.
    SetConsole(false, INVALID_HANDLE_VALUE);
    std::string body;
    EXPECT_TRUE(Download(url, &body, nullptr, &label));
    MSG message;
    // Must run before the window is destroyed, or the messages still waiting would be lost along
    // with the strings they carry.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    DestroyWindow(MainWindow);
    SetMainWindow(nullptr);
    Receiver = nullptr;
    return posted;
}

TEST(Download, TheWindowGetsTheDownloadsOwnPercentageAndText) {
    ConsoleJob job;
    Posted git = DownloadInWindowMode(AssetUrl("ok", L"git", L"MinGit-2.47.1-64-bit.zip"), L"Git");
    ASSERT_FALSE(git.percents.empty());
    // Sorted and without equal neighbours means strictly growing, so between 0 and 100 there can
    // be at most 101 values.
    EXPECT_TRUE(std::is_sorted(git.percents.begin(), git.percents.end()));
    EXPECT_EQ(std::adjacent_find(git.percents.begin(), git.percents.end()), git.percents.end())
        << "one post per whole percent";
    EXPECT_EQ(git.percents.back(), 100);
    EXPECT_LE(git.percents.size(), 101u);
    // Each percentage comes with one text, so the bar and the words move together.
    EXPECT_EQ(git.statuses.size(), git.percents.size());
    EXPECT_EQ(git.statuses.back(), L"Downloading Git: 3 MB of 3 MB");

    // Without a length the bar can only show activity, and the text is posted once.
    Posted python = DownloadInWindowMode(AssetUrl("ninja-nolength", L"ninja", L"ninja-win.zip"), L"Python");
    EXPECT_EQ(python.percents, std::vector<int>{-1});
    EXPECT_EQ(python.statuses, std::vector<std::wstring>{L"Downloading Python: 0 MB"});
}
