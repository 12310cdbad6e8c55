/*
 * Runs setup with --snapshot and a file path, waits for it to exit, and checks the exit code and
 * the picture it leaves. The picture is compared with the same window on the screen and with the
 * one in the docs folder; another test covers an existing file and a missing folder. Exit codes
 * start at 99, so a code that was not filled in can't pass for 0 or 1.
 */
#include "tests/ui/ui_driver.h"
#include "ui/look.h"

#include <gtest/gtest.h>

static fs::path SnapshotFile(const TempFolder& temp) {
    return temp / L"window.png";
}

TEST(Snapshot, PictureOfTheClientAreaAsOnScreen) {
    TempFolder temp(L"snapshot");
    PointerAway();
    Screenshot screen;
    RECT client{};
    int height = 0;
    {
        SetupWindow shown;
        ASSERT_TRUE(shown.Started());
        // The controls paint after the window: the last of them, the progress bar, shows it's done.
        ASSERT_TRUE(ShowsColour(shown, 12, 78, ColorAccent, "snapshot-screen", screen));
        ASSERT_TRUE(ShowsColour(shown, 200, shown.Y(402), ColorCard, "snapshot-screen", screen));
        // The button starts at row 359 and is 28 high in the 96 DPI design, so row 360 is row 1 of
        // 28 in its gradient.
        ASSERT_TRUE(ShowsColour(shown, 535, shown.Y(360),
                                GradientRow(PrimaryButtonLook({}).top, PrimaryButtonLook({}).bottom, 1, 28),
                                "snapshot-screen", screen));
        POINT origin = shown.ClientToScreenPoint(0, 0);
        SIZE size = shown.ClientSize();
        client = {origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
        height = size.cy;
    }
    SetupWindow capture({L"--snapshot", SnapshotFile(temp).wstring()});
    DWORD code = 99;
    ASSERT_TRUE(capture.WaitForExit(code));
    EXPECT_EQ(code, 0u);
    Screenshot picture = LoadPng(SnapshotFile(temp));
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, height);
    EXPECT_TRUE(picture.Opaque());
    int differing = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.At(x, y) != screen.At(client.left + x, client.top + y)) ++differing;
    // Identical but for the odd anti-aliased text pixel.
    EXPECT_LT(differing, picture.width * picture.height / 200) << differing << " pixels differ";
    // These points must match exactly, so the allowance above can't hide a wrong colour at them.
    // Both sides use the same client coordinates, so no shift for the layout is needed.
    for (POINT p : {POINT{5, 200}, POINT{12, 78}, POINT{622, 340}, POINT{535, 360}, POINT{30, 288}})
        EXPECT_EQ(HexColour(picture.At(p.x, p.y)), HexColour(screen.At(client.left + p.x, client.top + p.y)))
            << p.x << "," << p.y;
}

TEST(Snapshot, ReplacesAFileAndFailsWithoutItsFolder) {
    TempFolder temp(L"snapshot-files");
    WriteBytes(SnapshotFile(temp), "old");
    {
        SetupWindow capture({L"--snapshot", SnapshotFile(temp).wstring()});
        DWORD code = 99;
        ASSERT_TRUE(capture.WaitForExit(code));
        EXPECT_EQ(code, 0u);
    }
    // A PNG file starts with one byte ahead of the letters "PNG". Had the old content stayed, this
    // would read "ld".
    EXPECT_EQ(ReadBytes(SnapshotFile(temp)).substr(1, 3), "PNG");
    fs::path missing = temp / L"no-such-folder" / L"window.png";
    SetupWindow capture({L"--snapshot", missing.wstring()});
    DWORD code = 99;
    ASSERT_TRUE(capture.WaitForExit(code));
    EXPECT_EQ(code, 1u);
    // Failing must not create the missing folder or leave a file in it.
    EXPECT_FALSE(fs::exists(missing));
}

// The window paints its header and cards itself now; it looks exactly as the README's picture
// (taken as Windows starts: no keyboard cues until the keyboard is used), but for the free space of
// this machine in the hint under the install folder.
TEST(Snapshot, PixelForPixelTheReadmePicture) {
    TempFolder temp(L"snapshot-readme");
    CuesOnlyWithTheKeyboard cues;
    SetupWindow capture({L"--snapshot", SnapshotFile(temp).wstring()});
    DWORD code = 99;
    ASSERT_TRUE(capture.WaitForExit(code));
    ASSERT_EQ(code, 0u);
    Screenshot picture = LoadPng(SnapshotFile(temp));
    Screenshot readme = LoadPng(SourceDir() / L"docs" / L"setup-window.png");
    // The loop reads both pictures at the same coordinates, so their sizes have to agree first.
    ASSERT_EQ(picture.width, readme.width);
    ASSERT_EQ(picture.height, readme.height);
    // PtInRect leaves out the right and bottom edges: columns 28 to 615 and rows 232 to 249 are
    // skipped.
    const RECT spaceHint{28, 232, 616, 250};
    int differing = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            POINT p{x, y};
            if (!PtInRect(&spaceHint, p) && picture.At(x, y) != readme.At(x, y)) {
                // Counts each difference but reports the first five, so a shifted layout doesn't
                // flood the log.
                if (differing++ < 5) ADD_FAILURE() << "differs at " << x << "," << y;
            }
        }
    EXPECT_EQ(differing, 0);
}
