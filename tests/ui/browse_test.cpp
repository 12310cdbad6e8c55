/*
 * Drives the setup window's two browse buttons against real file and folder dialogs and checks the
 * path that ends up in the matching edit box. A click opens the dialog, the test finds it by its
 * title, and Choose types a path and confirms. The edit box is then polled, because the window may
 * take the path over a little after the dialog has gone. The temporary folder is declared before
 * the window, so it is destroyed after it.
 */
#include "services/text.h"
#include "tests/ui/ui_driver.h"
#include "ui/controls.h"

#include <gtest/gtest.h>

// The file name box of the open-file dialog and of the folder picker, as Wine lays them out.
static constexpr int OpenFileNameBox = 0x47C;
static constexpr int PickerFileNameBox = 0x480;

static HWND FileNameEdit(HWND dialog, int id) {
    HWND box = GetDlgItem(dialog, id);
    wchar_t name[64] = {};
    GetClassNameW(box, name, 64);
    // Window class names ignore case in Windows, so the comparison does too.
    if (_wcsicmp(name, L"Edit") == 0) return box;
    // The open-file dialog's box is a ComboBoxEx with the edit two levels down.
    HWND combo = FindWindowExW(box, nullptr, L"ComboBox", nullptr);
    return FindWindowExW(combo ? combo : box, nullptr, L"Edit", nullptr);
}

// Types a path into the dialog and confirms; a folder picker that opens the folder first is
// confirmed once more, as a person would.
static void Choose(HWND dialog, int box, const fs::path& path) {
    // Sent rather than posted, so the text is in place before the click on OK is queued.
    SendMessageW(FileNameEdit(dialog, box), WM_SETTEXT, 0, LPARAM(path.c_str()));
    // Posting returns at once, so the test isn't held up while the dialog handles the click; the
    // wait below does the timing.
    PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    if (WaitUntil([&] { return !IsWindow(dialog); }, 10)) return;
    PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    // The result isn't checked here: a dialog that stays open shows up as the caller's failed
    // check of the path.
    WaitUntil([&] { return !IsWindow(dialog); });
}

TEST(Browse, DiscImageThroughTheOpenDialog) {
    TempFolder temp(L"browse-iso");
    WriteBytes(temp / L"my disc.iso", "iso");
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    // Text from before makes sure the picked path replaces what was there instead of being added
    // to it.
    setup.SetText(IDC_SOURCE_PATH, L"typed before");
    setup.Click(IDC_SOURCE_BROWSE);
    HWND dialog = setup.WaitForDialog(L"Open");
    ASSERT_NE(dialog, nullptr);
    Choose(dialog, OpenFileNameBox, temp / L"my disc.iso");
    EXPECT_TRUE(WaitUntil([&] { return setup.Text(IDC_SOURCE_PATH) == (temp / L"my disc.iso").wstring(); }))
        << ToUtf8(setup.Text(IDC_SOURCE_PATH));

    setup.Click(IDC_SOURCE_BROWSE);
    dialog = setup.WaitForDialog(L"Open");
    ASSERT_NE(dialog, nullptr);
    PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    // The dialog has to be gone first, or the unchanged text would prove nothing about cancelling.
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    EXPECT_EQ(setup.Text(IDC_SOURCE_PATH), (temp / L"my disc.iso").wstring()) << "cancelling changes nothing";
}

TEST(Browse, DiscFolderThroughTheFolderPicker) {
    TempFolder temp(L"browse-disc");
    fs::create_directories(temp / L"disc");
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    setup.Click(IDC_SOURCE_FOLDER);
    // This choice decides which dialog Browse opens, so it has to be in effect before the next
    // click.
    ASSERT_TRUE(WaitUntil([&] { return setup.Checked(IDC_SOURCE_FOLDER); }));
    setup.Click(IDC_SOURCE_BROWSE);
    HWND dialog = setup.WaitForDialog(L"Select Folder");
    ASSERT_NE(dialog, nullptr);
    Choose(dialog, PickerFileNameBox, temp / L"disc");
    EXPECT_TRUE(WaitUntil([&] { return setup.Text(IDC_SOURCE_PATH) == (temp / L"disc").wstring(); }))
        << ToUtf8(setup.Text(IDC_SOURCE_PATH));
}

TEST(Browse, InstallFolderGetsTheDefaultName) {
    TempFolder temp(L"browse-folder");
    struct Case {
        fs::path picked;
        fs::path folder;
    };
    // The name is added to "Games", left alone where the picked folder already ends in it, and
    // added again below "gravelorn-ashvane", because the match is case-sensitive.
    const Case cases[] = {
        {temp / L"Games", temp / L"Games" / L"Gravelorn-Ashvane"},
        {temp / L"keep" / L"Gravelorn-Ashvane", temp / L"keep" / L"Gravelorn-Ashvane"},
        {temp / L"lower" / L"gravelorn-ashvane",
         temp / L"lower" / L"gravelorn-ashvane" / L"Gravelorn-Ashvane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.picked.wstring()));
        fs::create_directories(c.picked);
        SetupWindow setup;
        ASSERT_TRUE(setup.Started());
        // Emptied first, so the text found at the end must have been written after the pick.
        setup.SetText(IDC_SPACE_HINT, L"");
        setup.Click(IDC_FOLDER_BROWSE);
        HWND dialog = setup.WaitForDialog(L"Select Folder");
        ASSERT_NE(dialog, nullptr);
        Choose(dialog, PickerFileNameBox, c.picked);
        EXPECT_TRUE(WaitUntil([&] { return setup.Text(IDC_FOLDER_PATH) == c.folder.wstring(); }))
            << ToUtf8(setup.Text(IDC_FOLDER_PATH));
        // The free-space hint is worked out again for the new folder.
        EXPECT_NE(setup.Text(IDC_SPACE_HINT).find(L" free on that drive"), std::wstring::npos);
    }
}
