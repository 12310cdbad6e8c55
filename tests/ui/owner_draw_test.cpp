#include "services/report.h"
#include "services/text.h"
#include "tests/ui/in_process_window.h"
#include "tests/ui/ui_driver.h"
#include "ui/controls.h"
#include "ui/look.h"

#include <gtest/gtest.h>

#define EXPECT_PIXEL(setup, shot, x, y, colour)                                                              \
    EXPECT_EQ(HexColour((setup).Pixel(shot, x, y)), HexColour(colour)) << "at " << (x) << "," << (y)

TEST(WindowLooks, DarkWindowCardsAndControlsOnScreen) {
    PointerAway();
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    Screenshot shot;
    ASSERT_TRUE(ShowsColour(setup, 12, 78, ColorAccent, "looks-idle", shot));
    // Window background outside the cards, left of them and between them.
    EXPECT_PIXEL(setup, shot, 5, 200, ColorWindow);
    EXPECT_PIXEL(setup, shot, 300, 178, ColorWindow);
    // Card fill, its outline and the accent line along its top.
    EXPECT_PIXEL(setup, shot, 622, setup.Y(340), ColorCard);
    EXPECT_PIXEL(setup, shot, 12, 300, ColorBorder);
    EXPECT_PIXEL(setup, shot, 627, 300, ColorBorder);
    EXPECT_PIXEL(setup, shot, 12, 264, ColorAccent);
    EXPECT_PIXEL(setup, shot, 12, 265, RGB(0x6A, 0x14, 0x14));
    EXPECT_PIXEL(setup, shot, 627, 264, ColorBorder);
    EXPECT_PIXEL(setup, shot, 627, 265, ColorCard);
    EXPECT_PIXEL(setup, shot, 112, 182, CardAccentPixel(0, 100, 616));
    // The primary button's red gradient and its frame.
    GradientLook normal = PrimaryButtonLook({});
    EXPECT_PIXEL(setup, shot, 530, setup.Y(370), normal.frame);
    EXPECT_PIXEL(setup, shot, 535, setup.Y(360), GradientRow(normal.top, normal.bottom, 1, 28));
    EXPECT_PIXEL(setup, shot, 535, setup.Y(385), GradientRow(normal.top, normal.bottom, 26, 28));
    // Another push button: flat fill with a border frame.
    EXPECT_PIXEL(setup, shot, 530, setup.Y(395), PushButtonLook({}).fill);
    // The checked shortcut box: red gradient inside an accent frame; the unchecked one below it.
    EXPECT_PIXEL(setup, shot, 29, 287, ColorAccent);
    EXPECT_PIXEL(setup, shot, 30, 288, GradientRow(CheckedBoxTop, CheckedBoxBottom, 1, 14));
    EXPECT_PIXEL(setup, shot, 41, 299, GradientRow(CheckedBoxTop, CheckedBoxBottom, 12, 14));
    EXPECT_PIXEL(setup, shot, 29, 307, ColorBorder);
    EXPECT_PIXEL(setup, shot, 35, 313, ColorBoxFill);
    // The chosen radio button's dot, the other one's empty circle.
    EXPECT_PIXEL(setup, shot, 36, 108, ColorAccent);
    EXPECT_PIXEL(setup, shot, 198, 108, ColorBoxFill);
    // The progress bar shows the card colour when empty.
    EXPECT_PIXEL(setup, shot, 200, setup.Y(402), ColorCard);
}

TEST(WindowLooks, PrimaryButtonLightsUpUnderThePointer) {
    PointerAway();
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    GradientLook hot = PrimaryButtonLook({.hot = true});
    POINT over = setup.ClientToScreenPoint(579, setup.Y(373));
    MovePointer(over.x, over.y);
    Screenshot shot;
    ASSERT_TRUE(
        ShowsColour(setup, 535, setup.Y(360), GradientRow(hot.top, hot.bottom, 1, 28), "looks-hot", shot));
    EXPECT_PIXEL(setup, shot, 535, setup.Y(385), GradientRow(hot.top, hot.bottom, 26, 28));
    EXPECT_PIXEL(setup, shot, 530, setup.Y(370), hot.frame);
    EXPECT_PIXEL(setup, shot, 627, setup.Y(370), hot.frame);
    PointerAway();
    GradientLook normal = PrimaryButtonLook({});
    EXPECT_TRUE(ShowsColour(setup, 535, setup.Y(360), GradientRow(normal.top, normal.bottom, 1, 28),
                            "looks-cold", shot));
}

TEST(WindowLooks, PrimaryButtonPushedWhileThePointerIsOnIt) {
    PointerAway();
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    POINT over = setup.ClientToScreenPoint(579, setup.Y(373));
    MovePointer(over.x, over.y);
    RunUnix({"xdotool", "mousedown", "1"});
    GradientLook pushed = PrimaryButtonLook({.pressed = true, .hot = true});
    Screenshot shot;
    EXPECT_TRUE(ShowsColour(setup, 535, setup.Y(360), GradientRow(pushed.top, pushed.bottom, 1, 28),
                            "looks-pushed", shot));
    EXPECT_PIXEL(setup, shot, 535, setup.Y(385), GradientRow(pushed.top, pushed.bottom, 26, 28));
    EXPECT_PIXEL(setup, shot, 530, setup.Y(370), pushed.frame);
    // Sliding off before letting go is no click: nothing starts.
    PointerAway();
    RunUnix({"xdotool", "mouseup", "1"});
    GradientLook normal = PrimaryButtonLook({});
    EXPECT_TRUE(ShowsColour(setup, 535, setup.Y(360), GradientRow(normal.top, normal.bottom, 1, 28),
                            "looks-released", shot));
    // Input is handled in order: once the button lights up again, the release has been seen.
    MovePointer(over.x, over.y);
    GradientLook hot = PrimaryButtonLook({.hot = true});
    EXPECT_TRUE(ShowsColour(setup, 535, setup.Y(360), GradientRow(hot.top, hot.bottom, 1, 28),
                            "looks-hot-again", shot));
    PointerAway();
    EXPECT_EQ(setup.Text(IDC_STATUS), L"Ready.");
    EXPECT_FALSE(setup.BoxShown());
}

TEST(WindowLooks, DisabledControlsLookDisabled) {
    TempFolder install(L"looks-existing");
    fs::create_directories(install / L"gravelorn-ashvane" / L".git");
    WriteBytes(install / L"gravelorn-ashvane" / L"game" / L"extracted" / L"default.xex", "XEX2");
    fs::copy_file(SetupExe(), install / L"GravelornSetup.exe");
    PointerAway();
    SetupWindow setup({}, {}, install / L"GravelornSetup.exe");
    ASSERT_TRUE(setup.Started());
    Screenshot shot;
    // The disabled Browse... button: card fill and a border frame.
    ASSERT_TRUE(ShowsColour(setup, 530, 125, ColorCard, "looks-disabled", shot));
    EXPECT_PIXEL(setup, shot, 524, 130, ColorBorder);
    // The disabled chosen radio button: its dot in the disabled colour, the ring in the border colour.
    EXPECT_PIXEL(setup, shot, 36, 108, ColorDisabledText);
    EXPECT_PIXEL(setup, shot, 29, 108, ColorBorder);
}

// Wine can't switch high contrast on; the setup's query can be told it is (the variable), and the
// window then paints with the system's colours, flat, as every control of the system does.
TEST(WindowLooks, HighContrastPaintsWithTheSystemsColours) {
    PointerAway();
    SetupWindow setup({}, {{L"GRAVELORN_SETUP_HIGH_CONTRAST", L"1"}});
    ASSERT_TRUE(setup.Started());
    const COLORREF window = GetSysColor(COLOR_WINDOW), text = GetSysColor(COLOR_WINDOWTEXT),
                   highlight = GetSysColor(COLOR_HIGHLIGHT), face = GetSysColor(COLOR_BTNFACE);
    ASSERT_NE(window, ColorWindow);
    Screenshot shot;
    ASSERT_TRUE(ShowsColour(setup, 5, 200, window, "looks-contrast", shot));
    // The cards: the window's colour inside, framed in its text's colour.
    EXPECT_PIXEL(setup, shot, 622, 340, window);
    EXPECT_PIXEL(setup, shot, 12, 300, text);
    EXPECT_PIXEL(setup, shot, 300, 78, text);
    // The fields and the empty progress bar.
    EXPECT_PIXEL(setup, shot, 300, 133, window);
    EXPECT_PIXEL(setup, shot, 200, setup.Y(402), window);
    // The buttons in the button colour, the Install button too, framed in the button text's colour.
    EXPECT_PIXEL(setup, shot, 535, setup.Y(362), face);
    EXPECT_PIXEL(setup, shot, 535, setup.Y(384), face);
    EXPECT_PIXEL(setup, shot, 530, setup.Y(370), GetSysColor(COLOR_BTNTEXT));
    EXPECT_PIXEL(setup, shot, 530, 125, face);
    // The checked box in the highlight, an unchecked one the window's colour in a text-coloured frame.
    EXPECT_PIXEL(setup, shot, 30, 288, highlight);
    EXPECT_PIXEL(setup, shot, 29, 307, text);
    EXPECT_PIXEL(setup, shot, 35, 313, window);
}

TEST(WindowLooks, HighContrastIsReadAgainWhenTheSystemSaysItChanged) {
    InProcessWindow window;
    ASSERT_TRUE(window.Made());
    ASSERT_EQ(HexColour(PaintedPixel(5, 200)), HexColour(ColorWindow));
    SetEnvironmentVariableW(L"GRAVELORN_SETUP_HIGH_CONTRAST", L"1");
    SendMessageW(MainWindow, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
    EXPECT_EQ(HexColour(PaintedPixel(5, 200)), HexColour(GetSysColor(COLOR_WINDOW)));
    EXPECT_EQ(HexColour(PaintedPixel(12, 300)), HexColour(GetSysColor(COLOR_WINDOWTEXT)));
    SetEnvironmentVariableW(L"GRAVELORN_SETUP_HIGH_CONTRAST", L"0");
    SendMessageW(MainWindow, WM_THEMECHANGED, 0, 0);
    EXPECT_EQ(HexColour(PaintedPixel(5, 200)), HexColour(ColorWindow));
    EXPECT_EQ(HexColour(PaintedPixel(12, 300)), HexColour(ColorBorder));
    SetEnvironmentVariableW(L"GRAVELORN_SETUP_HIGH_CONTRAST", nullptr);
}
