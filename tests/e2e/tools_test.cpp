#include "install/layout.h"
#include "install/tool_folder.h"
#include "services/download.h"
#include "services/resume.h"
#include "services/text.h"
#include "tests/support/console.h"
#include "tests/support/held_file.h"
#include "tests/support/release_world.h"
#include "tests/support/update_world.h"
#include "tests/support/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

namespace {

const wchar_t* const ToolNames[] = {L"Git", L"CMake", L"Ninja", L"Clang", L"Python"};

// A console install on a machine where every tool may have to come from the release world.
RunResult Install(const fs::path& folder, const EnvironmentChanges& environment) {
    return RunSetup(
        {L"--prepare", L"--out", folder.wstring(), L"--game", (WorldDir() / L"disc.iso").wstring()},
        environment);
}

bool StartsWith(const std::string& line, const std::string& start) {
    return line.rfind(start, 0) == 0;
}

size_t CountStarting(const std::vector<std::string>& lines, const std::string& start) {
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return StartsWith(l, start); }));
}

// The figures of the progress lines up to the first one of the source step.
std::vector<double> ToolsFigures(const std::vector<std::string>& lines) {
    std::vector<double> figures;
    for (const std::string& line : lines) {
        if (!StartsWith(line, "progress ")) continue;
        if (line.find("source code") != std::string::npos) break;
        figures.push_back(std::stod(line.substr(9)));
    }
    return figures;
}

const wchar_t* const ToolExecutables[] = {L"git.exe", L"cmake.exe", L"ninja.exe", L"clang++.exe",
                                          L"python.exe"};

// A machine that has the world's tools except `missing` on its PATH (copies of the bridges in a
// folder of their own), with the release world standing in for GitHub and NuGet.
class Machine {
  public:
    Machine(const std::vector<std::wstring>& missing, const std::string& scenario,
            const std::wstring& limits = QuickRetries)
        : bin_(L"bin") {
        for (const wchar_t* executable : ToolExecutables)
            if (std::find(missing.begin(), missing.end(), executable) == missing.end())
                fs::copy_file(WorldBin() / executable, bin_ / executable);
        environment_ = WithReleaseWorld(WorldEnvironment(), scenario, limits);
        environment_[L"PATH"] = bin_.path().wstring() + L";" + WindowsOwnPath();
    }
    EnvironmentChanges& environment() { return environment_; }
    RunResult Install(const fs::path& folder) const {
        return RunSetup(
            {L"--prepare", L"--out", folder.wstring(), L"--game", (WorldDir() / L"disc.iso").wstring()},
            environment_);
    }

  private:
    TempFolder bin_;
    EnvironmentChanges environment_;
};

std::string LastLine(const std::string& output) {
    std::vector<std::string> lines = SplitLines(output);
    return lines.empty() ? std::string() : lines.back();
}

} // namespace

// The tool an archive request of the release world is for: /w/<scenario>/objects/<tool>/<file>.
std::string ToolOf(const WorldExchange& request) {
    size_t at = request.path.find("/objects/");
    if (at == std::string::npos) return {};
    at += 9;
    return request.path.substr(at, request.path.find('/', at) - at);
}

std::string DisplayName(const std::string& tool) {
    for (const wchar_t* name : ToolNames)
        if (_wcsicmp(name, FromUtf8(tool).c_str()) == 0) return ToUtf8(name);
    return tool;
}

// Paced so that the downloads overlap as real ones do: the largest of the world's archives takes
// about a second.
TEST(ToolsDownloadInstall, ABareMachineGetsEveryToolSideBySideAndBuilds) {
    TempFolder folder;
    fs::path install = folder / L"Spiele \u00e9 \u0416";
    const std::string scenario = "rate=3m,id-bare";
    RunResult run = Install(install, BareMachine(scenario));
    std::vector<std::string> lines = SplitLines(run.output);
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_EQ(lines.back(), "Gravelorn is built.");
    fs::path tools = install / L"tools";
    for (const wchar_t* name : ToolNames) {
        const std::string tool = ToUtf8(name);
        EXPECT_EQ(CountStarting(lines, tool + ": downloading " + ToUtf8(ReleaseWorldBase(scenario))), 1u)
            << tool;
        EXPECT_TRUE(Contains(lines, "== Unpacking " + tool)) << tool;
        EXPECT_EQ(CountStarting(lines, tool + ": " + ToUtf8((tools / name).wstring()) + "\\"), 1u) << tool;
        EXPECT_EQ(CountStarting(lines, tool + ": using "), 0u) << tool;
        EXPECT_TRUE(UnpackedBySetup(tools / name)) << tool;
    }
    // One status for the downloads in flight, with the bytes of all of them (the archives make 6 MB).
    bool sawSideBySide = false;
    for (const std::string& line : lines)
        sawSideBySide |= StartsWith(line, "progress ") && Has(line, " Downloading the tools: Git, Clang") &&
                         Has(line, " MB of 6 MB");
    EXPECT_TRUE(sawSideBySide) << run.output;
    // Five downloads report their figures and their growing totals: no line says the same again.
    ExpectHonestProgress(lines);

    // The largest three first, all three at once; the others as connections come free. (Python's
    // package comes from the API server, as NuGet's does.)
    std::vector<WorldExchange> requests = ReleaseWorldLog(scenario, "request", "objects");
    std::vector<WorldExchange> sent = ReleaseWorldLog(scenario, "sent");
    ASSERT_EQ(requests.size(), 4u);
    ASSERT_EQ(sent.size(), 5u);
    std::vector<std::string> firstThree;
    for (size_t i = 0; i < 3; ++i)
        firstThree.push_back(ToolOf(requests[i]));
    std::sort(firstThree.begin(), firstThree.end());
    EXPECT_EQ(firstThree, (std::vector<std::string>{"clang", "cmake", "git"})) << "the largest three first";
    double firstWhole = sent.front().time;
    EXPECT_LT(requests[2].time, firstWhole) << "the third download started only after one had ended";
    // The first archive that came whole was unpacked while others still came.
    auto unpacked = std::find(lines.begin(), lines.end(), "== Unpacking " + DisplayName(sent.front().tool));
    ASSERT_NE(unpacked, lines.end()) << sent.front().tool;
    EXPECT_TRUE(std::any_of(unpacked, lines.end(), [](const std::string& line) {
        return StartsWith(line, "progress ") && Has(line, " Downloading the tools: ");
    })) << run.output;
    std::vector<double> figures = ToolsFigures(lines);
    EXPECT_TRUE(std::is_sorted(figures.begin(), figures.end())) << run.output;
    EXPECT_LE(figures.back(), 0.15);
    EXPECT_GE(figures.back(), 0.149) << "the largest archive reaches the end of the tools slice";
    EXPECT_EQ(Entries(tools), (std::vector<std::wstring>{L"CMake", L"Clang", L"Git", L"Ninja", L"Python"}))
        << "no archives or half-made folders are left";
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("couldn't be verified"), std::string::npos) << line;

    // Built again (the marker gone): the unpacked tools are used as they are.
    fs::remove(MarkerPath(install / L"gravelorn-ashvane"));
    RunResult again =
        Install(install, BareMachine("git-api404,cmake-api404,ninja-api404,clang-api404,python-api404"));
    std::vector<std::string> second = SplitLines(again.output);
    ASSERT_EQ(again.exitCode, 0u) << again.output;
    for (const wchar_t* name : ToolNames) {
        const std::string tool = ToUtf8(name);
        EXPECT_EQ(CountStarting(second, tool + ": downloading "), 0u) << tool;
        EXPECT_EQ(CountStarting(second, tool + ": " + ToUtf8((tools / name).wstring()) + "\\"), 1u) << tool;
    }
}

TEST(ToolsDownloadInstall, ToolsOnPathMeanNoDownloadAndAnEmptyToolsFolder) {
    TempFolder folder;
    // Every lookup would fail: nothing may be asked for.
    RunResult run =
        Install(folder / L"install",
                WithReleaseWorld(WorldEnvironment(), "git-api404,cmake-api404,ninja-api404,clang-api404,"
                                                     "python-api404"));
    std::vector<std::string> lines = SplitLines(run.output);
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    for (const wchar_t* name : ToolNames)
        EXPECT_EQ(CountStarting(lines, ToUtf8(name) + ": using "), 1u) << ToUtf8(name);
    EXPECT_EQ(CountStarting(lines, "Downloading "), 0u);
    EXPECT_TRUE(fs::is_directory(folder / L"install" / L"tools"));
    EXPECT_TRUE(Entries(folder / L"install" / L"tools").empty());
}

// A download that fails ends the others at once: their bytes stay to be continued, nothing else
// is started, and the install ends with the failing tool's own message.
TEST(ToolsDownloadInstall, AFailedDownloadEndsTheOthersAndKeepsWhatTheyGot) {
    TempFolder folder;
    // CMake's megabyte comes whole (and wrong) while Git's three and Clang's two are still coming.
    RunResult run = Install(folder / L"install", BareMachine("cmake-wrongdigest,rate=1m,id-fail"));
    std::vector<std::string> lines = SplitLines(run.output);
    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "The download of CMake is damaged or was changed on the way (its checksum "
                            "doesn't match). Try again.");
    EXPECT_EQ(Entries(folder / L"install" / L"tools"),
              (std::vector<std::wstring>{L"Clang.zip.partial", L"Clang.zip.partial-source",
                                         L"Git.zip.partial", L"Git.zip.partial-source"}));
    EXPECT_EQ(ReleaseWorldLog("cmake-wrongdigest,rate=1m,id-fail", "request", "objects").size(), 3u)
        << "a download began after the failure";
}

// A wrong setting or a missing release is found before anything is downloaded.
TEST(ToolsDownloadInstall, AFailedLookupEndsTheInstallBeforeAnyDownload) {
    TempFolder folder;
    const std::string scenario = "clang-api404,id-lookup";
    RunResult run = Install(folder / L"install", BareMachine(scenario));
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(LastLine(run.output),
              "The repository mstorsjo/llvm-mingw or its latest release wasn't found on "
              "GitHub. GRAVELORN_SETUP_LLVM_MINGW names it: check that setting.");
    EXPECT_EQ(CountStarting(SplitLines(run.output), "Git: downloading"), 0u) << run.output;
    EXPECT_TRUE(ReleaseWorldLog(scenario, "request", "objects").empty());
    EXPECT_TRUE(Entries(folder / L"install" / L"tools").empty());
}

// On a machine that lacks a tool, against the release world's network faults: each ends with its
// message and exit code 1, or is survived and the install builds.
TEST(NetworkInstall, EachFaultEndsWithItsMessageAndExitCodeOne) {
    const struct {
        std::string scenario;
        std::vector<std::wstring> missing;
        std::wstring limits;
        std::string message;
    } cases[] = {
        {"git-apinoheaders,id-e1",
         {L"git.exe"},
         L"headers=1,retries=1,pause=0.05",
         "Couldn't reach GitHub to find git-for-windows/git. Check the internet connection."},
        {"git-noheaders,id-e2",
         {L"git.exe"},
         L"headers=1,retries=1,pause=0.05",
         "Couldn't download Git: no answer from 127.0.0.1. Check the internet connection."},
        {"git-api404,id-e9",
         {L"git.exe"},
         QuickRetries,
         "The repository git-for-windows/git or its latest release wasn't found on GitHub."},
        {"cmake-apiloop,id-e10",
         {L"cmake.exe"},
         QuickRetries,
         "GitHub kept redirecting the request for Kitware/CMake's latest release (HTTP 301). Try again "
         "later."},
        {"git-trickle,id-e3", {L"git.exe"}, L"stall=1,retries=1,pause=0.05", "Couldn't download Git."},
        {"git-html,id-e4",
         {L"git.exe"},
         QuickRetries,
         "The download of Git isn't an archive (a network sign-in page?). Check the connection and try "
         "again."},
        {"git-corrupt,id-e5", {L"git.exe"}, QuickRetries, "Couldn't unpack Git."},
        {"python-catalog500,id-e6",
         {L"python.exe"},
         QuickRetries,
         "Couldn't get the checksum of Python from nuget.org. Try again later."},
        {"ninja-wrongdigest,id-e7",
         {L"ninja.exe"},
         QuickRetries,
         "The download of Ninja is damaged or was changed on the way (its checksum doesn't match). Try "
         "again."},
        {"git-ratelimit,id-e8", {L"git.exe"}, QuickRetries, ""}, // the time comes from the answer
    };
    for (const auto& c : cases) {
        TempFolder folder;
        Machine machine(c.missing, c.scenario, c.limits);
        ULONGLONG start = GetTickCount64();
        RunResult run = machine.Install(folder / L"install");
        ULONGLONG took = GetTickCount64() - start;
        EXPECT_EQ(run.exitCode, 1u) << c.scenario << "\n" << run.output;
        std::string message = c.message;
        if (message.empty()) {
            std::vector<WorldExchange> answers = ReleaseWorldLog(c.scenario, "answer");
            ASSERT_EQ(answers.size(), 1u) << c.scenario;
            message = "GitHub's hourly request limit is used up until " +
                      ToUtf8(LocalTime(std::stoull(answers[0].Header("x-ratelimit-reset")))) +
                      ". Try again then, or set GITHUB_TOKEN to a GitHub access token and start Setup again.";
        }
        EXPECT_EQ(LastLine(run.output), message) << c.scenario << "\n" << run.output;
        EXPECT_LT(took, 20000u) << c.scenario << ": within its limits";
        EXPECT_FALSE(fs::exists(folder / L"install" / L"tools" / L"Git")) << c.scenario;
    }
}

TEST(NetworkInstall, BreaksAndServerErrorsAreSurvivedAndTheTokenGoesOnlyToTheApi) {
    TempFolder folder;
    // Git's archive comes first without a Content-Length and cut off, which looks whole.
    const std::string scenario = "clang-break60,clang-api503once,python-503once,git-cutonce,id-survive";
    Machine machine({L"clang++.exe", L"python.exe", L"git.exe"}, scenario);
    machine.environment()[L"GITHUB_TOKEN"] = L"ghp_e2e_token";
    RunResult run = machine.Install(folder / L"install");
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_TRUE(Has(run.output, "\nprogress 1 Built\n"));
    EXPECT_TRUE(Has(run.output, "(127.0.0.1: the connection broke - trying again in 0.1 s)")) << run.output;
    EXPECT_TRUE(Has(run.output, "(127.0.0.1: the server answered 503 - trying again in 0.1 s)"))
        << run.output;
    EXPECT_TRUE(Has(run.output, "(127.0.0.1: the transfer ended before the whole file came - trying again in "
                                "0.1 s)"))
        << run.output;
    EXPECT_FALSE(Has(run.output, "couldn't be verified"));
    EXPECT_FALSE(Has(run.output, "damaged"));
    for (const char* tool : {"/clang/", "/git/"}) {
        std::vector<WorldExchange> objects;
        for (const WorldExchange& request : ReleaseWorldLog(scenario, "request", "objects"))
            if (Has(request.path, tool)) objects.push_back(request);
        ASSERT_EQ(objects.size(), 2u) << tool;
        EXPECT_EQ(objects[1].Header("range").rfind("bytes=", 0), 0u) << tool << ": continued";
    }
    size_t api = 0;
    for (const WorldExchange& request : ReleaseWorldLog(scenario)) {
        bool toApi = Has(request.path, "/repos/");
        api += toApi;
        EXPECT_EQ(request.Header("authorization"), toApi ? "Bearer ghp_e2e_token" : "") << request.path;
    }
    EXPECT_EQ(api, 3u) << "Git's lookup, and the failed and the repeated one of llvm-mingw";
    EXPECT_FALSE(Has(run.output, "ghp_"));
    EXPECT_FALSE(Has(ReadBytes(folder / L"install" / L"setup.log"), "ghp_"));
}

TEST(NetworkInstall, ASetupKilledDuringADownloadContinuesItOnTheNextRun) {
    TempFolder folder;
    const std::string scenario = "clang-stall60,id-killed";
    Machine machine({L"clang++.exe"}, scenario, L"stall=60");
    fs::path tools = folder / L"install" / L"tools";
    fs::path partial = PartialDownloadPath(tools / L"Clang.zip");
    {
        Child setup(ConsoleInstallCommand(folder / L"install"), {machine.environment()});
        ASSERT_TRUE(setup.ReadUntil("Downloading Clang: ")) << setup.Printed();
        // The first answer stops after 60% of the archive; kill the setup once that much is on disk.
        std::vector<WorldExchange> answers;
        for (int i = 0; i < 200 && answers.empty(); ++i, Sleep(50))
            answers = ReleaseWorldLog(scenario, "answer", "objects");
        ASSERT_EQ(answers.size(), 1u);
        uint64_t size = std::stoull(answers[0].Header("content-length"));
        std::error_code error;
        for (int i = 0; i < 400 && fs::file_size(partial, error) < size * 6 / 10; ++i)
            Sleep(25);
        ASSERT_EQ(fs::file_size(partial, error), size * 6 / 10);
        setup.Kill(9);
    }
    uint64_t kept = fs::file_size(partial);
    EXPECT_FALSE(fs::exists(tools / L"Clang.zip")) << "a partial file never passes for the archive";

    RunResult again = machine.Install(folder / L"install");
    ASSERT_EQ(again.exitCode, 0u) << again.output;
    EXPECT_TRUE(Has(again.output, "\nprogress 1 Built\n"));
    std::vector<WorldExchange> requests = ReleaseWorldLog(scenario, "request", "objects");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Header("range"), "bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(ReleaseWorldLog(scenario, "answer", "objects")[1].status, 206);
    EXPECT_FALSE(Has(again.output, "couldn't be verified")) << "the digest was checked over the whole file";
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_TRUE(fs::exists(tools / L"Clang" / L"unpacked-by-gravelorn-setup.txt"));
}

// A virus scanner looks at the files tar has just unpacked, holding them (and, as Wine needs, their
// folder) without delete sharing: for a moment the move into place waits it out; held for minutes,
// the job ends after its wait with what holds it up.
TEST(ToolsDownloadInstall, AScannerHoldingTheUnpackedFilesIsWaitedOutOrNamed) {
    const struct {
        double seconds;
        DWORD exitCode;
    } cases[] = {{3, 0}, {120, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        TempFolder folder;
        const fs::path staging = folder / L"install" / L"tools" / L"Git.unpacking";
        Machine machine({L"git.exe"}, "ok");
        ScannerLook look(staging, L"README.portable", c.seconds);
        ULONGLONG start = GetTickCount64();
        RunResult run = machine.Install(folder / L"install");
        ULONGLONG took = GetTickCount64() - start;
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        if (c.exitCode == 0) {
            EXPECT_TRUE(Has(run.output, "\n(" + ToUtf8(staging.wstring()) +
                                            " was in use by another program; moved after waiting "))
                << run.output;
            EXPECT_TRUE(UnpackedBySetup(folder / L"install" / L"tools" / L"Git"));
        } else {
            EXPECT_EQ(LastLine(run.output), "Couldn't move " + ToUtf8(staging.wstring()) +
                                                " into place: another program (often a virus scanner) is "
                                                "using a file in it. Try again in a minute.");
            EXPECT_TRUE(Has(run.output, "\n(" + ToUtf8(staging.wstring()) +
                                            " is still in use by another program after "));
            EXPECT_LT(took, 30000u);
        }
    }
}

// kill -9 while tar unpacks Clang (held as it starts): the verified archive stays, and the next run
// unpacks it again without asking for it.
TEST(NetworkInstall, ASetupKilledDuringAnUnpackUnpacksTheKeptArchiveNextTime) {
    TempFolder folder;
    const std::string scenario = "id-killed-unpack";
    Machine machine({L"clang++.exe"}, scenario);
    const fs::path install = folder / L"install";
    const fs::path tools = install / L"tools";
    const fs::path instant = folder / L"instant.txt";
    EnvironmentChanges held = machine.environment();
    held[L"GRAVELORN_TEST_HOLD_TOOL"] = L"tar";
    held[L"GRAVELORN_TEST_HOLD_INSTANT"] = instant.wstring();
    {
        Child setup(ConsoleInstallCommand(install), {held, {}, false});
        ASSERT_TRUE(setup.Started());
        for (int waited = 0; waited < 60000 && setup.Running() && !fs::exists(instant); waited += 10)
            Sleep(10);
        ASSERT_TRUE(fs::exists(instant)) << "tar never started";
        KillNine(install);
        DWORD exitCode = 0;
        EXPECT_TRUE(setup.WaitFor(60000, exitCode));
    }
    EXPECT_TRUE(fs::exists(tools / L"Clang.zip"));
    EXPECT_FALSE(fs::exists(tools / L"Clang"));

    RunResult again = machine.Install(install);
    ASSERT_EQ(again.exitCode, 0u) << again.output;
    EXPECT_TRUE(Has(again.output, "\nprogress 1 Built\n"));
    EXPECT_TRUE(Has(again.output, "\nClang: unpacking " + ToUtf8((tools / L"Clang.zip").wstring()) +
                                      ", which an earlier run downloaded and checked\n"))
        << again.output;
    EXPECT_FALSE(Has(again.output, "Clang: downloading"));
    EXPECT_EQ(ReleaseWorldLog(scenario, "request", "objects").size(), 1u) << "the archive was asked for once";
    EXPECT_FALSE(fs::exists(tools / L"Clang.zip"));
    EXPECT_TRUE(UnpackedBySetup(tools / L"Clang"));
}
