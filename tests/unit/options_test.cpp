/*
 * Pins how command line words become a mode, an install folder and a game, and how single option
 * values are looked up. ParseOptions goes through the words in order and lets an option swallow
 * the word after it, whatever that word looks like. The two lookup helpers only peek at the next
 * word, so the same word can be one option's value and an option itself.
 */
#include "app/options.h"

#include <gtest/gtest.h>

struct ModeCase {
    std::vector<std::wstring> args;
    Mode mode;
    std::wstring installFolder;
    std::wstring game;
};

TEST(Options, ModeRuleTable) {
    // Take --out --prepare: the second word is the folder for --out, so no mode word is left and
    // the window opens. In --prepare --out --game x the folder is "--game" and x is a stray word,
    // so the game stays empty.
    const ModeCase cases[] = {
        {{}, Mode::Window, L"", L""},
        {{L"--play"}, Mode::Play, L"", L""},
        {{L"--play", L"C:\\g", L"--prepare"}, Mode::Play, L"", L""},
        {{L"--prepare", L"--play"}, Mode::Console, L"", L""},
        {{L"--prepare"}, Mode::Console, L"", L""},
        {{L"--prepare", L"--out"}, Mode::Console, L"", L""},
        {{L"--prepare", L"--out", L""}, Mode::Console, L"", L""},
        {{L"--out", L"C:\\x"}, Mode::Window, L"", L""},
        {{L"--out", L"--prepare"}, Mode::Window, L"", L""},
        {{L"--prepare", L"--out", L"--game", L"x"}, Mode::Console, L"--game", L""},
        {{L"--prepare", L"--game="}, Mode::Console, L"", L""},
        {{L"--game=a.iso", L"--prepare", L"--game", L"b.iso"}, Mode::Console, L"", L"b.iso"},
        {{L"--game", L"b.iso", L"--game=c d.iso", L"--prepare"}, Mode::Console, L"", L"c d.iso"},
        {{L"--out", L"a", L"--prepare", L"--out", L"b"}, Mode::Console, L"b", L""},
        {{L"--PREPARE", L"--out", L"a"}, Mode::Window, L"", L""},
        {{L"stray", L"--prepare", L"--out", L"D:\\Games", L"--game", L"--out"},
         Mode::Console,
         L"D:\\Games",
         L"--out"},
    };
    for (const ModeCase& c : cases) {
        Options options = ParseOptions(c.args);
        // Brackets keep an empty argument visible in a failure message, as [].
        std::wstring shown;
        for (const auto& a : c.args)
            shown += L"[" + a + L"]";
        EXPECT_EQ(options.mode, c.mode) << std::string(shown.begin(), shown.end());
        EXPECT_EQ(options.installFolder, c.installFolder) << std::string(shown.begin(), shown.end());
        EXPECT_EQ(options.game, c.game) << std::string(shown.begin(), shown.end());
    }
}

TEST(Options, WindowScansTakeTheNextArgumentWithoutConsumingIt) {
    std::vector<std::wstring> args = {L"--update", L"--snapshot", L"a.png",
                                      L"--update", L"D:\\G",      L"--snapshot"};
    EXPECT_EQ(LastOptionValue(args, L"--update"), L"D:\\G");
    // The first --update is followed by --snapshot, which is returned as its value and still found
    // as an option below, with a.png.
    EXPECT_EQ(FirstNonEmptyOptionValue(args, L"--update"), L"--snapshot");
    EXPECT_EQ(FirstNonEmptyOptionValue(args, L"--snapshot"), L"a.png");
    EXPECT_EQ(FirstNonEmptyOptionValue({L"--snapshot"}, L"--snapshot"), L"");
    // An empty last value and a missing one both come back as an empty string.
    EXPECT_EQ(LastOptionValue({L"--update", L""}, L"--update"), L"");
}

// An empty value would otherwise win and open the normal window, which never exits.
TEST(Options, SnapshotTakesTheFirstValueThatIsNotEmpty) {
    EXPECT_EQ(FirstNonEmptyOptionValue({L"--snapshot", L"", L"--snapshot", L"f.png"}, L"--snapshot"),
              L"f.png");
    EXPECT_EQ(FirstNonEmptyOptionValue({L"--snapshot", L""}, L"--snapshot"), L"");
}
