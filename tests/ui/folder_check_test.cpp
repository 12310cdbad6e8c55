// The install folder as a person types it: an install there is offered for an update, and the
// free-space hint follows the folder's drive.
#include "services/text.h"
#include "tests/ui/ui_driver.h"
#include "ui/controls.h"

#include <gtest/gtest.h>

namespace {

// Typed with real keys into the field, which keeps the keyboard afterwards.
void TypeInto(const SetupWindow& setup, int id, const std::wstring& text) {
    setup.ClickWithPointer(id);
    WaitUntil([&] { return setup.Focus() == setup.Control(id); }, 30);
    PressKey("ctrl+a");
    RunUnix({"xdotool", "type", "--delay", "5", ToUtf8(text)});
}

constexpr int SourceInputs[] = {IDC_SOURCE_ISO, IDC_SOURCE_FOLDER, IDC_SOURCE_PATH, IDC_SOURCE_BROWSE,
                                IDC_DELETE_ISO};

} // namespace

TEST(FolderCheck, ATypedInstallIsOfferedForAnUpdate) {
    TempFolder temp(L"typed-install");
    fs::path install = temp / L"Gravelorn-Ashvane";
    WriteBytes(install / L"gravelorn-ashvane" / L"game" / L"extracted" / L"default.xex", "XEX2");
    MovePointer(2, 2);
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    ASSERT_EQ(setup.Text(IDC_INSTALL), L"&Install");
    // Checked once typing rests, while the field still has the keyboard.
    TypeInto(setup, IDC_FOLDER_PATH, install.wstring());
    ASSERT_TRUE(WaitUntil([&] { return setup.Text(IDC_INSTALL) == L"&Update"; }, 30))
        << ToUtf8(setup.Text(IDC_FOLDER_PATH));
    EXPECT_EQ(setup.Text(IDC_FOLDER_PATH), install.wstring());
    EXPECT_EQ(setup.Focus(), setup.Control(IDC_FOLDER_PATH));
    EXPECT_EQ(setup.Text(IDC_STATUS),
              L"Already installed here: Update gets the latest version and rebuilds.");
    EXPECT_EQ(setup.Text(IDC_SOURCE_HINT), L"Not needed: the game's files are already in this install.");
    for (int id : SourceInputs)
        EXPECT_FALSE(setup.Enabled(id)) << id;
    EXPECT_NE(setup.Text(IDC_SPACE_HINT).find(L" free on that drive; about 4 GB is needed for the update."),
              std::wstring::npos)
        << ToUtf8(setup.Text(IDC_SPACE_HINT));

    // One letter less is another folder, which needs the game's source again.
    PressKey("BackSpace");
    ASSERT_TRUE(WaitUntil([&] { return setup.Text(IDC_INSTALL) == L"&Install"; }, 30));
    EXPECT_EQ(setup.Text(IDC_STATUS), L"Ready.");
    EXPECT_EQ(setup.Text(IDC_SOURCE_HINT), L"A dump of your own Xbox 360 disc of Gravelorn (2010).");
    for (int id : SourceInputs)
        EXPECT_TRUE(setup.Enabled(id)) << id;
    EXPECT_NE(setup.Text(IDC_SPACE_HINT).find(L"about 8 GB is needed"), std::wstring::npos);
}

TEST(FolderCheck, TheFreeSpaceHintFollowsTheTypedFolder) {
    MovePointer(2, 2);
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    ASSERT_NE(setup.Text(IDC_SPACE_HINT).find(L" free on that drive"), std::wstring::npos);
    // A drive that doesn't exist has no free space to tell.
    ASSERT_EQ(GetDriveTypeW(L"Q:\\"), UINT(DRIVE_NO_ROOT_DIR));
    TypeInto(setup, IDC_FOLDER_PATH, L"Q:\\Games\\Gravelorn-Ashvane");
    EXPECT_TRUE(WaitUntil([&] { return setup.Text(IDC_SPACE_HINT).empty(); }, 30))
        << ToUtf8(setup.Text(IDC_SPACE_HINT));
    // Leaving the field checks it too.
    TypeInto(setup, IDC_FOLDER_PATH, L"C:\\Games\\Gravelorn-Ashvane");
    PressKey("Tab");
    EXPECT_TRUE(WaitUntil([&] { return !setup.Text(IDC_SPACE_HINT).empty(); }, 30));
}
