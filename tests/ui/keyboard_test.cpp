#include "tests/ui/ui_driver.h"
#include "ui/controls.h"
#include "ui/look.h"

#include <gtest/gtest.h>

static HWND FocusOf(const SetupWindow& setup) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(setup.Window(), nullptr), &info);
    return info.hwndFocus;
}

static void PressKey(const char* key) {
    RunUnix({"xdotool", "key", key});
}

TEST(Keyboard, TabWalksTheControlsInCreationOrder) {
    MovePointer(2, 2);
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    // Clicking the window's background gives it the keyboard, as a person would; the pointer stays
    // there (without a window manager the keys go to the window under the pointer).
    POINT background = setup.ClientToScreenPoint(5, 200);
    MovePointer(background.x, background.y);
    RunUnix({"xdotool", "click", "1"});
    const int order[] = {IDC_SOURCE_ISO,    IDC_SOURCE_PATH,   IDC_SOURCE_BROWSE, IDC_FOLDER_PATH,
                         IDC_FOLDER_BROWSE, IDC_SHORTCUT,      IDC_FREE_SPACE,    IDC_DELETE_ISO,
                         IDC_INSTALL,       IDC_DETAILS_TOGGLE};
    for (int id : order) {
        PressKey("Tab");
        EXPECT_TRUE(WaitUntil([&] { return FocusOf(setup) == setup.Control(id); }, 30))
            << "expected focus on " << id;
        if (id != IDC_SOURCE_BROWSE) continue;
        // A push button with the keyboard focus but no pointer: fill #26221F, accent frame.
        Screenshot shot;
        EXPECT_TRUE(WaitUntil(
            [&] {
                shot = TakeScreenshot("keyboard-focus");
                return setup.Pixel(shot, 524, 130) == ColorAccent;
            },
            30));
        EXPECT_EQ(HexColour(setup.Pixel(shot, 530, 125)), HexColour(PushButtonLook({.focused = true}).fill));
    }
    // Space presses the focused "Show details" button.
    PressKey("space");
    EXPECT_TRUE(WaitUntil([&] { return setup.Text(IDC_DETAILS_TOGGLE) == L"Hide details"; }, 30));
    EXPECT_EQ(setup.ClientSize().cy, 660);
}
