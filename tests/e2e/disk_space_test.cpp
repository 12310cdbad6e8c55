#include "install/disk_space.h"
#include "services/files.h"
#include "services/text.h"
#include "services/unique.h"
#include "tests/support/release_world.h"
#include "tests/support/world.h"

#include <gtest/gtest.h>

#include <algorithm>

// Drive S: is a 3.5 GiB tmpfs that the CTest fixture maps into the Wine prefix.
TEST(SmallVolume, ConsoleModeWarnsAndTriesAnyway) {
    if (GetDriveTypeW(L"S:\\") == DRIVE_NO_ROOT_DIR) GTEST_SKIP() << "no small volume mapped to S:";
    fs::path install = L"S:\\install-low-space";
    std::error_code ignored;
    fs::remove_all(install, ignored);
    WriteMarkedImage(L"S:\\disc.iso");
    ULARGE_INTEGER free{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(L"S:\\", &free, nullptr, nullptr));
    ASSERT_LT(free.QuadPart, 8 * GiB);
    // Nothing may leave this machine: tools are looked for on an empty PATH, services on a closed port.
    RunResult run = RunSetup({L"--prepare", L"--out", install.wstring(), L"--game", L"S:\\disc.iso"},
                             {{L"PATH", L"C:\\windows\\system32"},
                              {L"GRAVELORN_SETUP_GITHUB", L"http://127.0.0.1:9"},
                              {L"GRAVELORN_SETUP_GITHUB_API", L"http://127.0.0.1:9"},
                              {L"GRAVELORN_SETUP_NUGET", L"http://127.0.0.1:9"}});
    std::string warning = "Only " + std::to_string(free.QuadPart / GiB) +
                          " GB free on this drive; about 8 GB is needed. Trying anyway.";
    std::vector<std::string> lines = SplitLines(run.output);
    ASSERT_GE(lines.size(), 2u) << run.output;
    EXPECT_EQ(lines[1], warning) << run.output;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), warning), 1);
    EXPECT_EQ(run.exitCode, 1u);
    fs::remove_all(install, ignored);
}

namespace {

std::vector<std::wstring> ConsoleArgs(const fs::path& install, const fs::path& game) {
    return {L"--prepare", L"--out", install.wstring(), L"--game", game.wstring()};
}

} // namespace

namespace {

// Drive T: is a 64 MiB volume the small_volume fixture maps: less than 1 GB, as good as full.
bool HaveTinyVolume() {
    return GetDriveTypeW(L"T:\\") != DRIVE_NO_ROOT_DIR;
}

// Fills the drive up to `left` bytes free; the filler goes again with the object.
class Filler {
  public:
    Filler(const fs::path& file, std::uint64_t left) : file_(file) {
        ULARGE_INTEGER free{};
        GetDiskFreeSpaceExW(file.root_path().c_str(), &free, nullptr, nullptr);
        UniqueFile out(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        std::string block(1 << 20, 'f');
        for (std::uint64_t todo = free.QuadPart > left ? free.QuadPart - left : 0; todo > 0;) {
            DWORD part = DWORD(std::min<std::uint64_t>(todo, block.size())), written = 0;
            if (!WriteFile(out.get(), block.data(), part, &written, nullptr) || written == 0) break;
            todo -= written;
        }
    }
    ~Filler() { DeleteFileW(file_.c_str()); }

  private:
    fs::path file_;
};

// Git's object files are read-only; the setup's own removal takes them too.
void Clear(const fs::path& folder) {
    RemoveWithoutFollowingLinks(folder);
}

} // namespace

TEST(FullDrive, ACloneThatRunsOutOfRoomSaysTheDriveIsFull) {
    if (!HaveTinyVolume()) GTEST_SKIP() << "no tiny volume mapped to T:";
    fs::path install = L"T:\\full-clone";
    Clear(install);
    Filler filler(L"T:\\filler.bin", 64 * 1024);
    RunResult run = RunSetup(ConsoleArgs(install, WorldDir() / L"disc.iso"), WorldEnvironment());
    EXPECT_EQ(run.exitCode, 1u);
    std::vector<std::string> lines = SplitLines(run.output);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              "The drive T: is full: Setup couldn't write T:\\full-clone\\gravelorn-ashvane. Free up "
              "some space there and try again.");
    Clear(install);
}

// A tool's download that fills the drive: the drive is named, not the network.
TEST(FullDrive, ADownloadThatRunsOutOfRoomSaysTheDriveIsFull) {
    if (!HaveTinyVolume()) GTEST_SKIP() << "no tiny volume mapped to T:";
    fs::path install = L"T:\\full-download";
    Clear(install);
    // Less room than Git's archive (3 MB) needs.
    Filler filler(L"T:\\filler.bin", 1 << 20);
    RunResult run = RunSetup(ConsoleArgs(install, WorldDir() / L"disc.iso"), BareMachine("id-fulldownload"));
    EXPECT_EQ(run.exitCode, 1u);
    std::vector<std::string> lines = SplitLines(run.output);
    ASSERT_FALSE(lines.empty());
    // The downloads run side by side: whichever archive met the full drive first is the one named.
    std::vector<std::string> named;
    for (const char* tool : {"Git", "Clang", "CMake", "Ninja", "Python"})
        named.push_back(std::string("The drive T: is full: Setup couldn't write T:\\full-download\\tools\\") +
                        tool + ".zip. Free up some space there and try again.");
    EXPECT_NE(std::find(named.begin(), named.end(), lines.back()), named.end()) << run.output;
    Clear(install);
}

TEST(FullDrive, ABuildThatFailsOnANearlyFullDriveSaysTheDriveIsFull) {
    if (!HaveTinyVolume()) GTEST_SKIP() << "no tiny volume mapped to T:";
    fs::path install = L"T:\\full-build";
    Clear(install);
    RunResult run = RunSetup(ConsoleArgs(install, WorldDir() / L"disc.iso"), WorldEnvironment(L"fail"));
    EXPECT_EQ(run.exitCode, 1u);
    std::vector<std::string> lines = SplitLines(run.output);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              "The build failed because the drive T: is full. Free up some space there and try again.");
    EXPECT_TRUE(Contains(lines, "ninja: build stopped: subcommand failed."));
    Clear(install);
}

// A folder Setup may not write to: the first file of the job says so and names it, before any
// download could fail for that reason in words about the network.
TEST(ReadOnlyFolder, AnInstallThereEndsAtOnceNamingTheFolder) {
    fs::path readOnly = TestRoot() / L"readonly-volume";
    if (!fs::is_directory(readOnly) || !Entries(readOnly).empty()) GTEST_SKIP() << "no read-only volume";
    const std::string expected =
        "Setup can't write to " + ToUtf8(readOnly.wstring()) +
        " (it is read-only, or you may not change it). Choose another install folder.";
    for (const fs::path& install : {readOnly, readOnly / L"below"}) {
        RunResult run = RunSetup(ConsoleArgs(install, WorldDir() / L"disc.iso"), WorldEnvironment());
        EXPECT_EQ(run.exitCode, 1u);
        EXPECT_EQ(run.output, expected + "\n") << ToUtf8(install.wstring());
    }
}
