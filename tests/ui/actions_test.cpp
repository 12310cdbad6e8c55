/*
 * Drives the real setup window through its controls and checks what a user would see: message
 * boxes, labels, enabled inputs and the details pane. Most tests type a source and a folder, press
 * Install and compare the text of the box that follows. Where a job has to start, its folder is
 * the path of an existing file, so "Couldn't create" proves the start without an install. The
 * Browse tests work the system's own dialogs, and the last test registers a program for .log files
 * and removes it again.
 */
#include "services/text.h"
#include "tests/support/world.h"
#include "tests/ui/ui_driver.h"
#include "ui/controls.h"

#include <commctrl.h>
#include <gtest/gtest.h>

// An install folder that names an existing file: a job started there with a disc it accepts ends
// at once with "Couldn't create", without tools or network, which shows that it was started.
static fs::path FileInTheWay(const TempFolder& temp, const std::wstring& name = L"not-a-folder") {
    // Creating a folder fails where a file of that name exists, and that is the error the tests
    // wait for.
    WriteBytes(temp / name, "x");
    return temp / name;
}

static fs::path DiscImage(const TempFolder& temp, const std::wstring& name = L"disc.iso") {
    WriteMarkedImage(temp / name);
    return temp / name;
}

// The state after a refused or declined start: no job has changed the button or the status, the
// inputs can be used and no box is left.
static void ExpectIdleAndUnchanged(const SetupWindow& setup) {
    EXPECT_EQ(setup.Text(IDC_INSTALL), L"&Install");
    EXPECT_EQ(setup.Text(IDC_STATUS), L"Ready.");
    EXPECT_TRUE(setup.Enabled(IDC_FOLDER_PATH));
    EXPECT_FALSE(setup.BoxShown());
}

TEST(StartChecks, BoxesThatStopTheStart) {
    TempFolder temp(L"checks");
    // A real file, so that the second case fails for not being a folder and not for being missing.
    WriteBytes(temp / L"disc.iso", "iso");
    struct Case {
        const char* name;
        bool folderSource;
        std::wstring source;
        std::wstring folder;
        std::wstring text;
    };
    // The first case leaves the source empty too, yet expects the complaint about the install
    // folder: that check has to come before the one for the source.
    const Case cases[] = {
        {"empty folder", false, L"", L"", L"Choose a folder to install to."},
        {"source file as folder", true, (temp / L"disc.iso").wstring(), (temp / L"install").wstring(),
         L"That isn't a folder. Choose the folder of your extracted disc."},
        {"missing source folder", true, (temp / L"nothing-here").wstring(), (temp / L"install").wstring(),
         L"That isn't a folder. Choose the folder of your extracted disc."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so that neither the source choice nor typed text carries
        // over.
        SetupWindow setup;
        ASSERT_TRUE(setup.Started());
        if (c.folderSource) {
            setup.Click(IDC_SOURCE_FOLDER);
            // The path is judged by the chosen kind of source, so the choice has to have taken
            // effect before Install is pressed.
            ASSERT_TRUE(WaitUntil([&] { return setup.Checked(IDC_SOURCE_FOLDER); }));
        }
        setup.SetText(IDC_SOURCE_PATH, c.source);
        setup.SetText(IDC_FOLDER_PATH, c.folder);
        // An information box: OK is its only answer.
        EXPECT_EQ(ClickInstallAndAnswer(setup, IDOK), c.text);
        ExpectIdleAndUnchanged(setup);
        // The checks come before the job, so a refused start mustn't have made the install folder.
        EXPECT_FALSE(fs::exists(temp / L"install"));
    }
}

TEST(StartChecks, NonEnglishFolderAsksFirst) {
    TempFolder temp(L"nonascii");
    // The one letter outside ASCII, the e with an accent, is what brings up the question.
    fs::path folder = FileInTheWay(temp, L"Spi\u00e9le");
    const wchar_t question[] = L"The folder's path has non-English characters, which some build tools can't "
                               L"handle. A folder like C:\\Gravelorn-Ashvane is safer. Continue anyway?";
    {
        // The No answer gets a window of its own, gone at the end of this block before the second
        // one starts. It needs no source, as no job follows.
        SetupWindow setup;
        ASSERT_TRUE(setup.Started());
        setup.SetText(IDC_FOLDER_PATH, folder.wstring());
        EXPECT_EQ(ClickInstallAndAnswer(setup, IDNO), question);
        ExpectIdleAndUnchanged(setup);
    }
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    setup.SetText(IDC_SOURCE_PATH, DiscImage(temp).wstring());
    setup.SetText(IDC_FOLDER_PATH, folder.wstring());
    // An ASSERT, because the box awaited next only comes if this question was asked and answered
    // with Yes.
    ASSERT_EQ(ClickInstallAndAnswer(setup, IDYES), question);
    MessageBoxWindow outcome = setup.WaitForBox();
    // The job's own error shows that Yes led on to the start, and that the accented letter came
    // through unchanged.
    EXPECT_EQ(outcome.text, L"Couldn't create " + folder.wstring());
    outcome.Press(IDOK);
}

TEST(StartChecks, DeleteQuestionNamesTheDiscImage) {
    TempFolder temp(L"delete");
    fs::path folder = FileInTheWay(temp);
    // The space in the name shows that the question gives the path whole.
    std::wstring source = DiscImage(temp, L"my disc.iso").wstring();
    std::wstring question =
        L"Delete the disc image when it's been extracted?\n\n" + source +
        L"\n\nThe game only needs the extracted files; you'd need the disc image again only "
        L"to install somewhere else.";
    // No comes first and has to leave the window as it was; Yes then has to start the job. Both
    // use the same disc image, which is still there because the job fails before it extracts
    // anything.
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        SetupWindow setup;
        ASSERT_TRUE(setup.Started());
        setup.SetText(IDC_SOURCE_PATH, source);
        setup.SetText(IDC_FOLDER_PATH, folder.wstring());
        setup.Click(IDC_DELETE_ISO);
        ASSERT_TRUE(WaitUntil([&] { return setup.Checked(IDC_DELETE_ISO); }));
        // A question: Yes and No are its answers.
        EXPECT_EQ(ClickInstallAndAnswer(setup, yes ? IDYES : IDNO), question);
        if (!yes) {
            ExpectIdleAndUnchanged(setup);
            // Declining stops the start but keeps the tick, so the user can press Install again
            // and be asked again.
            EXPECT_TRUE(setup.Checked(IDC_DELETE_ISO));
            continue;
        }
        MessageBoxWindow outcome = setup.WaitForBox();
        // The box after the question is the job's failure, so nothing else was asked in between.
        EXPECT_EQ(outcome.text, L"Couldn't create " + folder.wstring());
        outcome.Press(IDOK);
    }
}

TEST(StartChecks, DeleteBoxWithAFolderSourceAsksNothing) {
    TempFolder temp(L"delete-folder");
    fs::path folder = FileInTheWay(temp);
    // An extracted disc is told by its default.xex; the few bytes are enough here, as the job ends
    // before it reads the game.
    WriteBytes(temp / L"disc" / L"default.xex", "XEX2");
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    // Ticked while the source is still a disc image, then the source is changed to a folder: the
    // tick stays behind from the earlier choice and must not lead to a question.
    setup.Click(IDC_DELETE_ISO);
    ASSERT_TRUE(WaitUntil([&] { return setup.Checked(IDC_DELETE_ISO); }));
    setup.Click(IDC_SOURCE_FOLDER);
    ASSERT_TRUE(WaitUntil([&] { return setup.Checked(IDC_SOURCE_FOLDER); }));
    setup.SetText(IDC_SOURCE_PATH, (temp / L"disc").wstring());
    setup.SetText(IDC_FOLDER_PATH, folder.wstring());
    // The first box after the click is already the job's error. A delete question would have come
    // before it and failed the comparison.
    EXPECT_EQ(ClickInstallAndAnswer(setup), L"Couldn't create " + folder.wstring());
}

TEST(FailedJob, WarnsOpensTheDetailsAndReturnsToIdle) {
    TempFolder temp(L"failed");
    fs::path folder = FileInTheWay(temp);
    std::wstring message = L"Couldn't create " + folder.wstring();
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    setup.SetText(IDC_SOURCE_PATH, DiscImage(temp).wstring());
    setup.SetText(IDC_FOLDER_PATH, folder.wstring());
    // Pressed directly and not through ClickInstallAndAnswer, because the window is examined while
    // the box is still open.
    setup.Click(IDC_INSTALL);
    MessageBoxWindow box = setup.WaitForBox();
    // The checks below need a box that exists, so the test stops here without one.
    ASSERT_NE(box.box, nullptr);
    EXPECT_EQ(box.text, message);
    // While the box is up the window already shows the outcome.
    EXPECT_EQ(setup.Text(IDC_STATUS), message);
    EXPECT_EQ(setup.Text(IDC_INSTALL), L"&Install");
    EXPECT_EQ(setup.Text(IDC_DETAILS_TOGGLE), L"Hide details");
    EXPECT_TRUE(setup.Visible(IDC_DETAILS_LOG));
    EXPECT_EQ(setup.ClientSize().cx, 640);
    EXPECT_EQ(setup.ClientSize().cy, setup.Y(660));
    // The whole text of the pane is compared, so a second copy of the message or another line
    // would fail.
    EXPECT_EQ(setup.Text(IDC_DETAILS_LOG), message + L"\r\n");
    EXPECT_FALSE(setup.Visible(IDC_PLAY));
    // The progress bar has to be back at its start after a failure.
    EXPECT_EQ(SendMessageW(setup.Control(IDC_PROGRESS), PBM_GETPOS, 0, 0), 0);
    box.Press(IDOK);
    // Looked at only after OK: the failed job has to give back each input so the user can correct
    // the paths and try again.
    for (int id : {IDC_SOURCE_PATH, IDC_SOURCE_BROWSE, IDC_FOLDER_PATH, IDC_FOLDER_BROWSE, IDC_SHORTCUT,
                   IDC_SOURCE_ISO, IDC_SOURCE_FOLDER, IDC_FREE_SPACE, IDC_DELETE_ISO, IDC_INSTALL})
        EXPECT_TRUE(setup.Enabled(id)) << id;

    // A second failure with the pane already open keeps the size; the pane gets the new line.
    EXPECT_EQ(ClickInstallAndAnswer(setup), message);
    EXPECT_EQ(setup.ClientSize().cy, setup.Y(660));
    // The log is added to and not started afresh: two failures leave the same line twice.
    EXPECT_EQ(setup.Text(IDC_DETAILS_LOG), message + L"\r\n" + message + L"\r\n");
}

TEST(ExistingInstall, OffersUpdateWithoutTheSource) {
    // A setup program that sits in an install folder offers that install.
    TempFolder install(L"existing");
    // A checkout with its .git folder and the extracted game's default.xex, laid out as an install
    // leaves them.
    fs::create_directories(install / L"gravelorn-ashvane" / L".git");
    WriteBytes(install / L"gravelorn-ashvane" / L"game" / L"extracted" / L"default.xex", "XEX2");
    // The program has to run from inside the install, so it is copied there and the copy is
    // started by its path.
    fs::copy_file(SetupExe(), install / L"GravelornSetup.exe");
    SetupWindow setup({}, {}, install / L"GravelornSetup.exe");
    ASSERT_TRUE(setup.Started());
    EXPECT_EQ(setup.Text(IDC_FOLDER_PATH), install.path().wstring());
    EXPECT_EQ(setup.Text(IDC_INSTALL), L"&Update");
    EXPECT_EQ(setup.Text(IDC_STATUS),
              L"Already installed here: Update gets the latest version and rebuilds.");
    EXPECT_EQ(setup.Text(IDC_SOURCE_HINT), L"Not needed: the game's files are already in this install.");
    // An update takes the game's files from the install, so the inputs for the source are off,
    // while those for the folder and the options below stay on.
    for (int id : {IDC_SOURCE_ISO, IDC_SOURCE_FOLDER, IDC_SOURCE_PATH, IDC_SOURCE_BROWSE, IDC_DELETE_ISO})
        EXPECT_FALSE(setup.Enabled(id)) << id;
    for (int id : {IDC_FOLDER_PATH, IDC_FOLDER_BROWSE, IDC_SHORTCUT, IDC_FREE_SPACE, IDC_INSTALL})
        EXPECT_TRUE(setup.Enabled(id)) << id;

    // After its first job the window manages every input again; a failed one leaves "Install".
    fs::path file = FileInTheWay(install);
    // The text is set directly into inputs that are still disabled; the job has to use it once the
    // folder is no longer the install.
    setup.SetText(IDC_SOURCE_PATH, DiscImage(install).wstring());
    setup.SetText(IDC_FOLDER_PATH, file.wstring());
    EXPECT_EQ(ClickInstallAndAnswer(setup), L"Couldn't create " + file.wstring());
    EXPECT_EQ(setup.Text(IDC_INSTALL), L"&Install");
    // The same five inputs as above, now expected the other way round.
    for (int id : {IDC_SOURCE_ISO, IDC_SOURCE_FOLDER, IDC_SOURCE_PATH, IDC_SOURCE_BROWSE, IDC_DELETE_ISO})
        EXPECT_TRUE(setup.Enabled(id)) << id;
    setup.Close();
    DWORD code = 1;
    // Closing an idle window has to end the program without a question.
    EXPECT_TRUE(setup.WaitForExit(code));
}

TEST(AutoUpdate, StartsByItselfWithoutTheDeleteQuestion) {
    TempFolder temp(L"update");
    fs::path folder = FileInTheWay(temp);
    // Nobody clicks Install in this test: the job has to start from the command line alone.
    SetupWindow setup({L"--update", folder.wstring()});
    ASSERT_TRUE(setup.Started());
    MessageBoxWindow box = setup.WaitForBox();
    ASSERT_NE(box.box, nullptr);
    // Started: the job asks for the disc its folder doesn't have.
    EXPECT_EQ(box.text, L"Choose your Gravelorn disc image (.iso) or extracted disc folder first.");
    EXPECT_EQ(setup.Text(IDC_FOLDER_PATH), folder.wstring());
    box.Press(IDOK);
    // A failed automatic update leaves the window open for the user to put things right.
    EXPECT_TRUE(setup.Running());
}

TEST(AutoUpdate, AnEmptyValueIsAnOrdinaryStart) {
    // An empty folder after the switch must not start a job: the window shows its default folder
    // and waits.
    SetupWindow setup({L"--update", L""});
    ASSERT_TRUE(setup.Started());
    EXPECT_EQ(setup.Text(IDC_FOLDER_PATH), L"C:\\Gravelorn-Ashvane");
    EXPECT_EQ(setup.Text(IDC_STATUS), L"Ready.");
    EXPECT_FALSE(setup.BoxShown());
}

// The file name box of the open-file dialog and of the folder picker, as Wine lays them out, and the
// open-file dialog's read-only box.
static constexpr int OpenFileNameBox = 0x47C;
static constexpr int PickerFileNameBox = 0x480;
static constexpr int ReadOnlyBox = 0x410;

// The folder picker's box may be the edit itself, which is returned at once. Otherwise the search
// goes from the box to its ComboBox and on to the Edit inside; without a ComboBox it looks for the
// Edit directly under the box.
static HWND FileNameEdit(HWND dialog, int id) {
    HWND box = GetDlgItem(dialog, id);
    wchar_t name[64] = {};
    GetClassNameW(box, name, 64);
    if (_wcsicmp(name, L"Edit") == 0) return box;
    // The open-file dialog's box is a ComboBoxEx with the edit two levels down.
    HWND combo = FindWindowExW(box, nullptr, L"ComboBox", nullptr);
    return FindWindowExW(combo ? combo : box, nullptr, L"Edit", nullptr);
}

// Types a path into the dialog and confirms; a folder picker that opens the folder first is
// confirmed once more, as a person would.
static void Choose(HWND dialog, int box, const fs::path& path) {
    // SendMessage returns only when the text is in place, so OK can't come before it. The click is
    // posted instead, so this call doesn't wait for whatever the dialog does on OK.
    SendMessageW(FileNameEdit(dialog, box), WM_SETTEXT, 0, LPARAM(path.c_str()));
    PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    // A dialog that has closed took the path on the first OK. One that is still there has only
    // moved into the folder and needs the second.
    if (WaitUntil([&] { return !IsWindow(dialog); }, 10)) return;
    PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    WaitUntil([&] { return !IsWindow(dialog); });
}

TEST(Browse, DiscImageThroughTheOpenDialog) {
    TempFolder temp(L"browse-iso");
    WriteBytes(temp / L"my disc.iso", "iso");
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    // Old text in the field shows that the picked path replaces it and isn't added to it.
    setup.SetText(IDC_SOURCE_PATH, L"typed before");
    setup.Click(IDC_SOURCE_BROWSE);
    HWND dialog = setup.WaitForDialog(L"Open");
    ASSERT_NE(dialog, nullptr);
    // A disc image is only read: no "Open as read-only" box.
    HWND readOnly = GetDlgItem(dialog, ReadOnlyBox);
    // The control may be missing or just hidden; either will do.
    EXPECT_TRUE(!readOnly || !IsWindowVisible(readOnly));
    Choose(dialog, OpenFileNameBox, temp / L"my disc.iso");
    EXPECT_TRUE(WaitUntil([&] { return setup.Text(IDC_SOURCE_PATH) == (temp / L"my disc.iso").wstring(); }))
        << ToUtf8(setup.Text(IDC_SOURCE_PATH));

    setup.Click(IDC_SOURCE_BROWSE);
    dialog = setup.WaitForDialog(L"Open");
    ASSERT_NE(dialog, nullptr);
    PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    // The field is read only once the dialog is gone; before that, an unchanged path would prove
    // nothing.
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    EXPECT_EQ(setup.Text(IDC_SOURCE_PATH), (temp / L"my disc.iso").wstring()) << "cancelling changes nothing";
}

TEST(Browse, DiscFolderThroughTheFolderPicker) {
    TempFolder temp(L"browse-disc");
    fs::create_directories(temp / L"disc");
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    // Browse opens a different dialog for each kind of source, so the choice comes first: "Select
    // Folder" here, "Open" for a disc image.
    setup.Click(IDC_SOURCE_FOLDER);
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
    // A picked folder gets "Gravelorn-Ashvane" added unless that is already its last part. The
    // comparison minds the case: picking "lower\gravelorn-ashvane" gives
    // "lower\gravelorn-ashvane\Gravelorn-Ashvane".
    const Case cases[] = {
        {temp / L"Games", temp / L"Games" / L"Gravelorn-Ashvane"},
        {temp / L"keep" / L"Gravelorn-Ashvane", temp / L"keep" / L"Gravelorn-Ashvane"},
        {temp / L"lower" / L"gravelorn-ashvane",
         temp / L"lower" / L"gravelorn-ashvane" / L"Gravelorn-Ashvane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.picked.wstring()));
        // Made before the dialog opens, as the picker can only choose a folder that exists.
        fs::create_directories(c.picked);
        SetupWindow setup;
        ASSERT_TRUE(setup.Started());
        // Cleared first, so the check at the end can't be met by the hint the window showed for
        // its starting folder.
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

TEST(Browse, ThePickerOpensAtTheTypedFolder) {
    TempFolder temp(L"browse-start");
    // Each place the picker should open at gets a folder named "inner", so the bare name typed
    // below can be found there.
    fs::create_directories(temp / L"Games" / L"inner");
    fs::create_directories(temp / L"keep" / L"Gravelorn-Ashvane" / L"inner");
    fs::create_directories(temp / L"discs" / L"inner");
    struct Case {
        const char* name;
        bool source;
        fs::path typed, picked;
    };
    // A name typed into the picker is found in the folder it opened at: the typed one, or the nearest
    // one above it that exists.
    const Case cases[] = {
        {"an install folder that exists", false, temp / L"keep" / L"Gravelorn-Ashvane",
         temp / L"keep" / L"Gravelorn-Ashvane" / L"inner" / L"Gravelorn-Ashvane"},
        {"an install folder yet to be made", false, temp / L"Games" / L"Gravelorn-Ashvane",
         temp / L"Games" / L"inner" / L"Gravelorn-Ashvane"},
        {"the extracted disc's folder", true, temp / L"discs", temp / L"discs" / L"inner"},
    };
    // In the second case "Games\Gravelorn-Ashvane" doesn't exist, so the picker opens at "Games";
    // "inner" is then "Games\inner", and the install folder's name is added to it. The source case
    // adds no name and ends at "discs\inner".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupWindow setup;
        ASSERT_TRUE(setup.Started());
        if (c.source) {
            setup.Click(IDC_SOURCE_FOLDER);
            ASSERT_TRUE(WaitUntil([&] { return setup.Checked(IDC_SOURCE_FOLDER); }));
        }
        int field = c.source ? IDC_SOURCE_PATH : IDC_FOLDER_PATH;
        setup.SetText(field, c.typed.wstring());
        setup.Click(c.source ? IDC_SOURCE_BROWSE : IDC_FOLDER_BROWSE);
        HWND dialog = setup.WaitForDialog(L"Select Folder");
        ASSERT_NE(dialog, nullptr);
        // Only a relative name shows where the picker opened: a full path would be found from
        // anywhere.
        Choose(dialog, PickerFileNameBox, L"inner");
        EXPECT_TRUE(WaitUntil([&] { return setup.Text(field) == c.picked.wstring(); }))
            << ToUtf8(setup.Text(field));
    }
}

TEST(Browse, AnInstallPickedIsOfferedForAnUpdate) {
    TempFolder temp(L"browse-install");
    fs::path install = temp / L"Gravelorn-Ashvane";
    // The extracted game in the checkout is enough for the folder to count as an install; there is
    // no .git folder here.
    WriteBytes(install / L"gravelorn-ashvane" / L"game" / L"extracted" / L"default.xex", "XEX2");
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    setup.Click(IDC_FOLDER_BROWSE);
    HWND dialog = setup.WaitForDialog(L"Select Folder");
    ASSERT_NE(dialog, nullptr);
    Choose(dialog, PickerFileNameBox, install);
    // The new label is waited for, and the folder is then expected as picked: its last part is
    // already the default name, so nothing is added.
    EXPECT_TRUE(WaitUntil([&] { return setup.Text(IDC_INSTALL) == L"&Update"; }));
    EXPECT_EQ(setup.Text(IDC_FOLDER_PATH), install.wstring());
    EXPECT_FALSE(setup.Enabled(IDC_SOURCE_PATH));
}

TEST(OpenLog, ShowsTheFoldersSetupLogInItsOwnProgram) {
    TempFolder temp(L"open-log");
    // The log is written by the test itself; no job runs here.
    WriteBytes(temp / L"install" / L"setup.log", "Gravelorn Ashvane Setup, installing to ...\r\n");
    // setup.log's program, as the user's system has one for .log files: a stand-in that records how
    // it was started (the prefix has none; Wine reads the classes of the machine only).
    const std::wstring handler = L"GravelornTest.logfile";
    // Windows puts the file's path in place of %1, and the quotes keep a path with spaces in one
    // argument.
    std::wstring command = L"\"" + FixtureExe(L"fixture_game").wstring() + L"\" \"%1\"";
    // The size is in bytes and includes the closing null: sizeof a wide literal counts both.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CLASSES_ROOT, L".log", nullptr, REG_SZ, L"GravelornTest.logfile",
                              sizeof L"GravelornTest.logfile"),
              ERROR_SUCCESS);
    // The same rule for a string made at run time: the characters plus one for the null, times the
    // size of a character.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CLASSES_ROOT, (handler + L"\\shell\\open\\command").c_str(), nullptr,
                              REG_SZ, command.c_str(), DWORD((command.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    struct Unregister {
        std::wstring handler;
        ~Unregister() {
            RegDeleteTreeW(HKEY_CLASSES_ROOT, handler.c_str());
            RegDeleteTreeW(HKEY_CLASSES_ROOT, L".log");
        }
    } unregister{handler};
    SetupWindow setup({}, {{L"GRAVELORN_TEST_ARGS_FILE", (temp / L"opened.txt").wstring()}});
    ASSERT_TRUE(setup.Started());
    setup.SetText(IDC_FOLDER_PATH, (temp / L"install").wstring());
    setup.Click(IDC_DETAILS_TOGGLE);
    // The button belongs to the details pane, so the pane has to be open before it is clicked.
    ASSERT_TRUE(WaitUntil([&] { return setup.Visible(IDC_OPEN_LOG); }));
    setup.Click(IDC_OPEN_LOG);
    // Waits for content and not just for the file, which can exist for a moment before anything is
    // written to it.
    ASSERT_TRUE(WaitUntil([&] { return !ReadBytes(temp / L"opened.txt").empty(); }))
        << "setup.log wasn't opened";
    std::string record = ReadBytes(temp / L"opened.txt");
    // The brackets enclose the whole argument, so a path cut at a space or with something added
    // wouldn't match.
    EXPECT_NE(record.find("arg [" + ToUtf8((temp / L"install" / L"setup.log").wstring()) + "]"),
              std::string::npos)
        << record;
    // Without a log there is nothing to open, and nothing is said.
    fs::remove(temp / L"opened.txt");
    // This folder doesn't exist, so there is no setup.log in it.
    setup.SetText(IDC_FOLDER_PATH, (temp / L"elsewhere").wstring());
    setup.Click(IDC_OPEN_LOG);
    // Closing the pane serves as a marker: once it has taken effect, the earlier click on the log
    // button has been dealt with too, and the two checks that nothing happened aren't made too
    // early.
    setup.Click(IDC_DETAILS_TOGGLE);
    EXPECT_TRUE(WaitUntil([&] { return !setup.Visible(IDC_OPEN_LOG); }));
    EXPECT_FALSE(setup.BoxShown());
    EXPECT_FALSE(fs::exists(temp / L"opened.txt"));
}
