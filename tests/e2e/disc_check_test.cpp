// A game source that can't be the game's ends a console install before anything leaves the
// machine: no request reaches the stand-ins for GitHub and NuGet, nothing is downloaded or cloned.
// The folder and its setup.log are made first, for the parent program to read.
#include "services/text.h"
#include "tests/support/release_world.h"
#include "tests/support/world.h"

#include <gtest/gtest.h>

TEST(DiscCheck, AWrongSourceEndsAConsoleInstallBeforeAnyRequest) {
    TempFolder folder;
    const fs::path notADisc = WorldDir() / L"not-a-disc.iso";
    const fs::path noXex = WorldDir() / L"empty-disc";
    const fs::path missing = folder / L"Gravelorn.iso";
    const struct {
        std::string scenario;
        fs::path game;
        std::wstring message;
    } cases[] = {
        {"id-disc-file", notADisc,
         notADisc.wstring() +
             L" isn't a Gravelorn disc image (an Xbox 360 disc dump, .iso). Choose another file."},
        {"id-disc-folder", noXex,
         noXex.wstring() +
             L" isn't an extracted Gravelorn disc: it has no default.xex. Choose the folder that holds "
             L"default.xex."},
        {"id-disc-missing", missing,
         missing.wstring() +
             L" doesn't exist. Choose your Gravelorn disc image (.iso) or extracted disc folder."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        const fs::path install = folder / FromUtf8(c.scenario);
        RunResult run = RunSetup({L"--prepare", L"--out", install.wstring(), L"--game", c.game.wstring()},
                                 BareMachine(c.scenario));
        const std::string header = "Gravelorn Ashvane Setup, installing to " + ToUtf8(install.wstring());
        EXPECT_EQ(run.exitCode, 1u);
        EXPECT_EQ(run.output, header + "\n" + ToUtf8(c.message) + "\n");
        EXPECT_EQ(ReadBytes(install / L"setup.log"), header + "\r\n" + ToUtf8(c.message) + "\r\n");
        EXPECT_TRUE(ReleaseWorldLog(c.scenario).empty()) << "a request reached the stand-ins";
        EXPECT_EQ(Entries(install), std::vector<std::wstring>{L"setup.log"})
            << "nothing downloaded or cloned";
    }
}
