/*
 * Drives a real setup window from outside, the way a user would, and checks what a job leaves in
 * the window and on disk. A test typically makes a temp folder, starts SetupWindow with an
 * environment that points its jobs at the test world, sets the inputs, clicks Install and waits
 * for the box, then compares box, status line, details pane and files. The window runs in its own
 * process, so a change has to be waited for before it is read. Build switches such as fail, slow
 * and flood make the test build misbehave on purpose.
 */
#include "install/layout.h"
#include "install/leftovers.h"
#include "install/path_limit.h"
#include "services/text.h"
#include "tests/support/release_world.h"
#include "tests/support/world.h"
#include "tests/ui/ui_driver.h"
#include "tests/ui/window_job.h"
#include "ui/actions.h"
#include "ui/boxes.h"
#include "ui/controls.h"
#include "ui/look.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shlobj.h>

// Asks for the desktop's folder on disk and its current place, not the default one, so a desktop
// that was moved elsewhere is still found.
static fs::path DesktopShortcut() {
    wchar_t desktop[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop);
    return fs::path(desktop) / L"Gravelorn Ashvane.lnk";
}

// A first install from an extracted disc folder with the shortcut box left ticked, followed by two
// tries of Play: one with the launcher moved away, one with it back in place.
TEST(WindowInstall, WholeInstallThenPlay) {
    TempFolder temp(L"window-install");
    fs::path folder = temp / L"Games" / L"Gravelorn-Ashvane";
    std::error_code ignored;
    // A shortcut left by an earlier run would satisfy the check further down even if this install
    // made none. The error code keeps a failed removal from throwing.
    fs::remove(DesktopShortcut(), ignored);
    SetupWindow setup({}, InstallEnvironment(temp));
    ASSERT_TRUE(setup.Started());
    setup.Click(IDC_SOURCE_FOLDER);
    ASSERT_TRUE(WaitUntil([&] { return setup.Checked(IDC_SOURCE_FOLDER); }));
    FillIn(setup, WorldDir() / L"disc", folder);
    setup.Click(IDC_INSTALL);
    // Any caption other than Install means the click has taken effect. A quick job may already be
    // past Cancel, so the caption is read once and the disabled inputs are checked just for a job
    // seen running.
    ASSERT_TRUE(setup.WaitForState([&] { return setup.Text(IDC_INSTALL) != L"&Install"; }));
    std::wstring caption = setup.Text(IDC_INSTALL);
    if (caption == L"Cancel") {
        for (int id :
             {IDC_SOURCE_PATH, IDC_FOLDER_PATH, IDC_SHORTCUT, IDC_SOURCE_ISO, IDC_FREE_SPACE, IDC_DELETE_ISO})
            EXPECT_FALSE(setup.Enabled(id)) << id;
        // The button stays enabled during the job because it is then the way to cancel.
        EXPECT_TRUE(setup.Enabled(IDC_INSTALL));
    }
    MessageBoxWindow box = setup.WaitForBox(JobLimit);
    ASSERT_NE(box.box, nullptr) << "no outcome box";
    const std::wstring done =
        L"Done. Start the game with the launcher (\"Gravelorn Ashvane\" on the desktop).";
    // A success gives the box and the status line the same text. The failure tests below expect a
    // box that also names setup.log.
    EXPECT_EQ(box.text, done);
    EXPECT_TRUE(box.Has(IDOK));
    EXPECT_EQ(setup.Text(IDC_STATUS), done);
    // The folder now holds a finished install, so the same button offers an update and Play
    // appears.
    EXPECT_EQ(setup.Text(IDC_INSTALL), L"&Update");
    EXPECT_TRUE(setup.Visible(IDC_PLAY));
    EXPECT_EQ(SendMessageW(setup.Control(IDC_PROGRESS), PBM_GETPOS, 0, 0), 100);
    EXPECT_EQ(setup.ClientSize().cy, setup.Y(422)) << "a success leaves the details pane closed";
    // The pane is filled although it is closed: its first line names the folder and its last
    // repeats the outcome.
    std::vector<std::wstring> lines = PaneLines(setup);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), done);
    EXPECT_EQ(lines.front(), L"Gravelorn Ashvane Setup, installing to " + folder.wstring());
    for (const wchar_t* stage : {L"== Checking the tools", L"== Downloading the source code",
                                 L"== Building (the first build takes 10-30 minutes)"})
        EXPECT_TRUE(HasLine(lines, stage)) << ToUtf8(stage);
    EXPECT_TRUE(HasLine(lines, L"Build finished."));
    EXPECT_TRUE(fs::exists(DesktopShortcut()));
    EXPECT_TRUE(fs::exists(folder / L"gravelorn-ashvane" / L"game" / L"extracted" / L"default.xex"));
    box.Press(IDOK);
    for (int id : {IDC_SOURCE_PATH, IDC_FOLDER_PATH, IDC_SHORTCUT, IDC_SOURCE_ISO, IDC_SOURCE_FOLDER})
        EXPECT_TRUE(setup.Enabled(id)) << id;

    // Without a launcher to start, "Play" leaves the window open: a close it had posted would come
    // before the second toggle of the details pane.
    fs::path launcher = folder / L"gravelorn-ashvane" / L"build" / L"runtime" / L"GravelornLauncher.exe";
    // Put aside rather than deleted, since the second Play below needs it again.
    fs::rename(launcher, launcher.wstring() + L".away");
    setup.Click(IDC_PLAY);
    setup.Click(IDC_DETAILS_TOGGLE);
    ASSERT_TRUE(WaitUntil([&] { return setup.Text(IDC_DETAILS_TOGGLE) == L"Hide details"; }));
    setup.Click(IDC_DETAILS_TOGGLE);
    // The wait also ends when the window is gone, so a Play that closed it fails at the next check
    // instead of sitting out the time limit.
    ASSERT_TRUE(
        WaitUntil([&] { return setup.Text(IDC_DETAILS_TOGGLE) == L"Show details" || !setup.Running(); }));
    EXPECT_TRUE(setup.Running());
    // The test world's launcher records its start in launcher.txt; an empty read means that none
    // was started.
    EXPECT_TRUE(ReadBytes(temp / L"launcher.txt").empty());
    fs::rename(launcher.wstring() + L".away", launcher);

    setup.Click(IDC_PLAY);
    // Starts at a value other than 0, so an exit code that was not filled in can't pass for
    // success.
    DWORD code = 99;
    ASSERT_TRUE(setup.WaitForExit(code)) << "Play closes the setup";
    EXPECT_EQ(code, 0u);
    // The launcher is a process of its own and may write its record after the setup has ended.
    ASSERT_TRUE(WaitUntil([&] { return !ReadBytes(temp / L"launcher.txt").empty(); }));
    std::string record = ReadBytes(temp / L"launcher.txt");
    // The newline right after the closing quote shows that the launcher got no arguments; the next
    // check shows that it starts in its own folder.
    EXPECT_NE(record.find("cmdline \"" + ToUtf8(launcher.wstring()) + "\"\n"), std::string::npos) << record;
    EXPECT_NE(record.find("cwd " + ToUtf8(launcher.parent_path().wstring()) + "\n"), std::string::npos)
        << record;
}

// The build switch makes the build script fail. The reason has to reach the box, the status line
// and the pane, which opens by itself, while the window goes back to offering a first install.
TEST(WindowInstall, FailedBuildWarnsAndOpensTheDetails) {
    TempFolder temp(L"window-fail");
    SetupWindow setup({}, InstallEnvironment(temp, L"fail"));
    ASSERT_TRUE(setup.Started());
    // Typed with a trailing dot and space, which Windows drops: the job uses the folder it means.
    FillIn(setup, WorldDir() / L"disc.iso", (temp / L"install").wstring() + L". ");
    setup.Click(IDC_SHORTCUT);
    ASSERT_TRUE(WaitUntil([&] { return !setup.Checked(IDC_SHORTCUT); }));
    // Low on the screen, where the pane that opens has less than its whole height.
    RECT window{};
    GetWindowRect(setup.Window(), &window);
    // Leaves 120 pixels between the window and the bottom of the screen. On a screen 1080 high, a
    // window 460 high gets its top at 500 and ends at 960, too low for the whole pane to open
    // below it.
    int top = GetSystemMetrics(SM_CYSCREEN) - (window.bottom - window.top) - 120;
    SetWindowPos(setup.Window(), nullptr, window.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    setup.Click(IDC_INSTALL);
    MessageBoxWindow box = setup.WaitForBox(JobLimit);
    ASSERT_NE(box.box, nullptr);
    // The build's own reason first; the log is below the box, and the box adds where the whole log
    // is; a first build has no launcher to report a bug from.
    const std::wstring message =
        L"FAILED: build/obj/app/Main.OBJ. The build failed. The details below (also in setup.log) say why; a "
        L"GitHub issue with setup.log attached gets it looked at.";
    EXPECT_EQ(setup.Text(IDC_STATUS), message);
    EXPECT_EQ(box.text, message + L"\n\nSetup's log: " + (temp / L"install" / L"setup.log").wstring());
    EXPECT_EQ(setup.ClientSize().cx, 640);
    // 660 is the height with the whole pane, so a smaller one shows that the pane was cut to the
    // room there was.
    EXPECT_LT(setup.ClientSize().cy, setup.Y(660));
    EXPECT_TRUE(setup.Visible(IDC_DETAILS_LOG));
    EXPECT_EQ(setup.Text(IDC_DETAILS_TOGGLE), L"Hide details");
    // Nothing was finished, so the button doesn't turn to Update, Play stays hidden and the bar
    // goes back to 0.
    EXPECT_EQ(setup.Text(IDC_INSTALL), L"&Install");
    EXPECT_FALSE(setup.Visible(IDC_PLAY));
    EXPECT_EQ(SendMessageW(setup.Control(IDC_PROGRESS), PBM_GETPOS, 0, 0), 0);
    std::vector<std::wstring> lines = PaneLines(setup);
    EXPECT_TRUE(HasLine(lines, L"FAILED: build/obj/app/Main.OBJ"));
    EXPECT_TRUE(setup.ShowsLastLine(IDC_DETAILS_LOG)) << "the pane shows the end of the log";
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), message);
    // The header names the folder without the typed dot and space, as do the log path in the box
    // and the files on disk.
    EXPECT_EQ(lines.front(), L"Gravelorn Ashvane Setup, installing to " + (temp / L"install").wstring());
    box.Press(IDOK);
}

// The window tests' prefix has no tar.exe, as a Windows older than 1803 or one that lost it: a tool
// that had to be downloaded can't be unpacked. The job names what is missing, and the verified
// archive stays for the next try.
TEST(WindowInstall, AMissingTarIsNamedAndTheDownloadKept) {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const fs::path tar = fs::path(system) / L"tar.exe";
    ASSERT_FALSE(fs::exists(tar)) << "run-ui-tests.sh makes a prefix without one";
    TempFolder temp(L"window-notar");
    TempFolder bin(L"bin");
    // Git is left out of the copied tools, so the job has to download it and then needs tar.exe to
    // unpack it.
    for (const wchar_t* tool : {L"cmake.exe", L"ninja.exe", L"clang++.exe", L"python.exe"})
        fs::copy_file(WorldBin() / tool, bin / tool);
    EnvironmentChanges environment = WithReleaseWorld(InstallEnvironment(temp));
    // Set after the world's own changes so that this PATH wins: with the world's tool folder still
    // on it, Git would be found and nothing downloaded.
    environment[L"PATH"] = bin.path().wstring() + L";" + WindowsOwnPath();
    SetupWindow setup({}, environment);
    ASSERT_TRUE(setup.Started());
    FillIn(setup, WorldDir() / L"disc.iso", temp / L"install");
    setup.Click(IDC_INSTALL);
    MessageBoxWindow box = setup.WaitForBox(600);
    ASSERT_NE(box.box, nullptr);
    EXPECT_EQ(box.text, tar.wstring() +
                            L" is missing; Windows 10 1803 and later include it.\n\nSetup's log: " +
                            (temp / L"install" / L"setup.log").wstring());
    // The archive is kept under its final name, and no half-unpacked folder is left next to it.
    EXPECT_TRUE(fs::exists(temp / L"install" / L"tools" / L"Git.zip"));
    EXPECT_FALSE(fs::exists(temp / L"install" / L"tools" / L"Git.unpacking"));
    box.Press(IDOK);
}

// The text of a box is built around paths that are too long for it. Both the checkout folder and
// the log path have to be shortened, each on its own, and the sentences around them have to stay
// whole.
TEST(WindowInstall, ABoxShortensOnlyThePathsOfItsMessage) {
    TempFolder temp(L"window-long");
    // As long as an install folder may be: the checkout folder and the log in it are longer than a
    // box shows, and the checkout folder holds something that is no copy of the project.
    fs::path folder = temp / L"Games";
    // A round adds the 5 characters of \more and runs while at least 10 are left, so the folder
    // ends 5 to 9 characters below the limit: long, but still accepted. With a limit of 100 it
    // would end at 91 to 95.
    while (folder.wstring().size() + 10 <= MaxInstallFolderLength)
        folder /= L"more";
    fs::path checkout = folder / L"gravelorn-ashvane";
    // One file is enough to make the checkout folder exist without being a copy of the project,
    // which is what the job refuses.
    WriteBytes(checkout / L"notes.txt", "mine");
    SetupWindow setup({}, InstallEnvironment(temp));
    ASSERT_TRUE(setup.Started());
    FillIn(setup, WorldDir() / L"disc.iso", folder);
    std::wstring text = ClickInstallAndAnswer(setup, IDOK, JobLimit);
    EXPECT_EQ(text, ShortenPath(checkout.wstring()) +
                        L" already exists and isn't a copy of the project. Choose another folder.\n\nSetup's "
                        L"log: " +
                        ShortenPath((folder / L"setup.log").wstring()));
    // The status line has room for two lines of it; the whole of it is in the line's tip.
    const std::wstring message =
        checkout.wstring() + L" already exists and isn't a copy of the project. Choose another folder.";
    EXPECT_EQ(setup.Text(IDC_STATUS), message);
    EXPECT_EQ(setup.TipOver(IDC_STATUS), message);
}

// Takes a slow build through both answers to the cancel question: No must leave the job as it was,
// Yes must end the processes the build started and bring the window back to Install.
TEST(WindowInstall, CancelDuringTheBuildEndsEveryChildAtOnce) {
    TempFolder temp(L"window-cancel");
    SetupWindow setup({}, InstallEnvironment(temp, L"slow"));
    ASSERT_TRUE(setup.Started());
    StartSlowBuild(setup, temp);
    EXPECT_EQ(setup.Text(IDC_INSTALL), L"Cancel");
    // The list is taken once, while the build runs, so the later checks look at the same
    // processes. They have to be alive now, or finding them ended after the cancel would prove
    // nothing.
    std::vector<std::string> pids = BuildPids(temp);
    EXPECT_FALSE(AllEnded(pids));
    // While busy the inputs are disabled: the checked shortcut box keeps its mark, in grey.
    PointerAway();
    Screenshot busy;
    // ShowsColour hands back its screenshot in busy, and the pixel checks below read that same
    // picture. The first point lies on the edge of the shortcut box, the second one pixel further
    // in on its fill, the third on the mark.
    EXPECT_TRUE(ShowsColour(setup, 29, 287, ColorBorder, "install-busy", busy));
    EXPECT_EQ(HexColour(setup.Pixel(busy, 30, 288)), HexColour(ColorBoxFill));
    EXPECT_EQ(HexColour(setup.Pixel(busy, 33, 294)), HexColour(ColorDisabledText)) << "the check mark";
    // The disabled paths are written in the disabled colour too (the system's grey is brighter).
    for (int id : {IDC_SOURCE_PATH, IDC_FOLDER_PATH}) {
        RECT field = setup.ClientRectOf(id);
        // Counts over the inside of the field, 2 pixels in from its edges. Red stands for
        // brightness here, so the background must be darker than the text or it would be counted
        // as brighter.
        int disabled = 0, brighter = 0;
        for (int y = field.top + 2; y < field.bottom - 2; ++y)
            for (int x = field.left + 2; x < field.right - 2; ++x) {
                COLORREF pixel = setup.Pixel(busy, x, y);
                disabled += pixel == ColorDisabledText;
                brighter += GetRValue(pixel) > GetRValue(ColorDisabledText);
            }
        // Some pixels in the exact colour prove that there is text to judge; without them a blank
        // field would pass the check for brighter ones.
        EXPECT_GT(disabled, 20) << id;
        EXPECT_EQ(brighter, 0) << id;
    }
    // Cancel asks first, and Enter answers No: the build goes on.
    setup.Click(IDC_INSTALL);
    MessageBoxWindow question = setup.WaitForBox();
    ASSERT_NE(question.box, nullptr);
    EXPECT_EQ(question.text, StopInstallQuestion());
    EXPECT_TRUE(question.Has(IDYES));
    question.PressEnter();
    // Something that must not happen can't be waited for, so a wrong cancel gets three seconds to
    // show itself as an outcome box, ended processes or another status.
    Sleep(3000);
    EXPECT_FALSE(setup.BoxShown()) << "No cancelled the build";
    EXPECT_FALSE(AllEnded(pids)) << "No cancelled the build";
    EXPECT_EQ(setup.Text(IDC_STATUS), L"Compiling (slow)");
    EXPECT_EQ(setup.Text(IDC_INSTALL), L"Cancel");

    // Yes: the window reads "Cancelling..." until the job's outcome arrives, once its children are gone.
    ASSERT_EQ(ClickInstallAndAnswer(setup, IDYES), StopInstallQuestion());
    // Kept outside the lambda so that a failure prints the last text seen. Both texts are accepted
    // because a fast cancel may be over before the first look.
    std::wstring status;
    EXPECT_TRUE(WaitUntil([&] {
        status = setup.Text(IDC_STATUS);
        return status == L"Cancelling..." || status == L"Cancelled.";
    })) << ToUtf8(status);
    // This is the second box: the question was answered above, and this one brings the outcome.
    MessageBoxWindow box = setup.WaitForBox();
    ASSERT_NE(box.box, nullptr);
    EXPECT_EQ(box.text,
              L"Cancelled. The downloads and the source code are kept, and Install continues from there "
              L"next time.");
    EXPECT_TRUE(WaitUntil([&] { return AllEnded(pids); }, 30)) << "the build's processes outlived the cancel";
    // The status line and the last line of the pane hold just the short word; what is kept for
    // next time is told in the box alone.
    EXPECT_EQ(setup.Text(IDC_STATUS), L"Cancelled.");
    EXPECT_EQ(setup.Text(IDC_INSTALL), L"&Install");
    std::vector<std::wstring> lines = PaneLines(setup);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), L"Cancelled.");
    box.Press(IDOK);
}

// Closes the window twice during a slow build. After No the window and the build go on as if
// nothing was asked; after Yes the job is cancelled and the window goes with it.
TEST(WindowInstall, ClosingDuringAJobAsksFirst) {
    TempFolder temp(L"window-close");
    SetupWindow setup({}, InstallEnvironment(temp, L"slow"));
    ASSERT_TRUE(setup.Started());
    StartSlowBuild(setup, temp);
    std::vector<std::string> pids = BuildPids(temp);
    setup.Close();
    MessageBoxWindow question = setup.WaitForBox();
    ASSERT_NE(question.box, nullptr);
    EXPECT_EQ(question.text, L"Setup is still running. Stop it?");
    EXPECT_TRUE(question.Has(IDYES));
    // Enter answers No.
    question.PressEnter();
    EXPECT_TRUE(setup.Running());
    EXPECT_EQ(setup.Text(IDC_INSTALL), L"Cancel");
    EXPECT_EQ(setup.Text(IDC_STATUS), L"Compiling (slow)");
    EXPECT_FALSE(AllEnded(pids)) << "No keeps the job running";

    setup.Close();
    MessageBoxWindow again = setup.WaitForBox();
    ASSERT_EQ(again.text, L"Setup is still running. Stop it?");
    again.Press(IDYES);
    DWORD code = 99;
    // No outcome box has to be answered on this way out: after Yes the window ends by itself, with
    // exit code 0.
    ASSERT_TRUE(setup.WaitForExit(code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(WaitUntil([&] { return AllEnded(pids); }, 30));
    // The window is gone, so the outcome is read from setup.log. Its lines end in CR LF and the
    // split leaves the CR on them, which is why the expected text ends in one.
    std::vector<std::string> log = SplitLines(ReadBytes(temp / L"install" / L"setup.log"));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Cancelled.\r");
}

// A disc that can't be the game's ends the job before anything is made: no install folder and no
// setup.log; the message says what is wrong with the disc.
TEST(WindowInstall, AWrongDiscEndsTheJobBeforeAnythingIsMade) {
    TempFolder temp(L"window-disc");
    const fs::path missing = temp / L"Gravelorn.iso";
    const fs::path noXex = WorldDir() / L"empty-disc";
    // One row is an image that doesn't exist, the other a folder without default.xex. They can
    // share the temp folder because neither may create anything in it.
    const struct {
        bool folderSource;
        fs::path source;
        std::wstring message;
    } cases[] = {
        {false, missing,
         missing.wstring() +
             L" doesn't exist. Choose your Gravelorn disc image (.iso) or extracted disc folder."},
        {true, noXex,
         noXex.wstring() +
             L" isn't an extracted Gravelorn disc: it has no default.xex. Choose the folder that holds "
             L"default.xex."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.source.wstring()));
        SetupWindow setup({}, InstallEnvironment(temp));
        ASSERT_TRUE(setup.Started());
        // A new window starts with the image as its source, so just the folder case has to switch.
        if (c.folderSource) {
            setup.Click(IDC_SOURCE_FOLDER);
            ASSERT_TRUE(WaitUntil([&] { return setup.Checked(IDC_SOURCE_FOLDER); }));
        }
        FillIn(setup, c.source, temp / L"install");
        // No setup.log for the box to name: nothing was made.
        EXPECT_EQ(ClickInstallAndAnswer(setup), c.message);
        EXPECT_EQ(setup.Text(IDC_STATUS), c.message);
        // The refusal is the pane's single line: not even the header that names the install folder
        // comes before it.
        std::vector<std::wstring> lines = PaneLines(setup);
        EXPECT_EQ(lines, std::vector<std::wstring>{c.message});
        EXPECT_FALSE(fs::exists(temp / L"install"));
    }
}

// A console run first makes the install. The window is then started with --update and gets no
// click: it has to update, start the launcher and close by itself.
TEST(WindowInstall, AutoUpdateRebuildsAndStartsTheLauncher) {
    TempFolder temp(L"window-update");
    fs::path folder = temp / L"install";
    RunResult first =
        RunSetup({L"--prepare", L"--out", folder.wstring(), L"--game", (WorldDir() / L"disc").wstring()},
                 WorldEnvironment());
    ASSERT_EQ(first.exitCode, 0u) << first.output;
    SetupWindow setup({L"--update", folder.wstring()}, InstallEnvironment(temp));
    ASSERT_TRUE(setup.Started());
    DWORD code = 99;
    ASSERT_TRUE(setup.WaitForExit(code, JobLimit)) << "the window closes itself after the update";
    EXPECT_EQ(code, 0u);
    // The launcher outlives the setup; it records itself soon after.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return ReadBytes(temp / L"launcher.txt").find("program GravelornLauncher") != std::string::npos;
        },
        30));
    std::vector<std::string> log = SplitLines(ReadBytes(folder / L"setup.log"));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Done. Start the game with the launcher (\"Gravelorn Ashvane\" on the desktop).\r");
    // This heading belongs to an update; a first install writes the one about downloading instead,
    // so the log is from the second run.
    EXPECT_TRUE(Contains(log, "== Updating the source code\r"));
}

// The build prints 200000 numbered lines. The pane may drop old ones, but setup.log has to hold
// them without a gap.
TEST(WindowInstall, AFloodOfBuildOutputDoesNotJamTheWindow) {
    TempFolder temp(L"window-flood");
    SetupWindow setup({}, InstallEnvironment(temp, L"flood=200000"));
    ASSERT_TRUE(setup.Started());
    FillIn(setup, WorldDir() / L"disc.iso", temp / L"install");
    // Without a shortcut the closing message doesn't mention the desktop.
    setup.Click(IDC_SHORTCUT);
    ASSERT_TRUE(WaitUntil([&] { return !setup.Checked(IDC_SHORTCUT); }));
    setup.Click(IDC_INSTALL);
    MessageBoxWindow box = setup.WaitForBox(JobLimit);
    ASSERT_NE(box.box, nullptr);
    EXPECT_EQ(box.text, L"Done. Start the game with the launcher.");
    EXPECT_EQ(setup.Text(IDC_INSTALL), L"&Update");
    int length = int(setup.LongText(IDC_DETAILS_LOG).size());
    // The pane drops 100000 characters when it holds more than 400000 before a new line. It
    // therefore ends between about 300000 and 400000, and the 200 allows for the lines at the
    // edge. The flood is at least 2.8 million characters, so it must have shed many times.
    EXPECT_LE(length, 400000 + 200) << "the pane sheds its oldest text";
    EXPECT_GT(length, 300000 - 200);
    std::vector<std::wstring> lines = PaneLines(setup);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), box.text);
    std::vector<std::string> log = SplitLines(ReadBytes(temp / L"install" / L"setup.log"));
    size_t floods = 0;
    for (const std::string& line : log)
        if (line.rfind("flood line ", 0) == 0 && line == "flood line " + std::to_string(floods) + "\r")
            ++floods;
    EXPECT_EQ(floods, 200000u) << "setup.log holds every line, in order";
    box.Press(IDOK);
}

// The "When it's done" boxes of a window-mode install.
static void Check(const SetupWindow& setup, int id, bool checked) {
    // A click flips the box, so it is sent just when the state differs. The assertion below leaves
    // this helper alone, not the test that called it.
    if (setup.Checked(id) != checked) setup.Click(id);
    ASSERT_TRUE(WaitUntil([&] { return setup.Checked(id) == checked; })) << id;
}

// Installs with both boxes ticked, then updates with both unticked, and compares what is left on
// disk after each run.
TEST(WhenItsDone, TheTickedBoxesFreeSpaceAndDeleteTheImage) {
    const fs::path world = WorldDir();
    ASSERT_FALSE(world.empty()) << "run these tests through ctest";
    TempFolder temp(L"when-done");
    const fs::path image = temp / L"Gravelorn.iso";
    // A copy, because the install deletes its image and the other tests still need the one in the
    // test world.
    fs::copy_file(world / L"disc.iso", image);
    const fs::path install = temp / L"install";
    const fs::path checkout = install / CheckoutFolderName;

    // The project's latest release comes from the release world.
    SetupWindow setup({}, WithReleaseWorld(WorldEnvironment()));
    ASSERT_TRUE(setup.Started());
    setup.SetText(IDC_SOURCE_PATH, image.wstring());
    setup.SetText(IDC_FOLDER_PATH, install.wstring());
    Check(setup, IDC_SHORTCUT, false);
    Check(setup, IDC_FREE_SPACE, true);
    Check(setup, IDC_DELETE_ISO, true);
    // With the delete box ticked, the first box is the question, answered with Yes here; the
    // outcome follows in a second one.
    ASSERT_FALSE(ClickInstallAndAnswer(setup, IDYES).empty()) << "the question to delete the image";

    MessageBoxWindow outcome = setup.WaitForBox();
    // The figure is 0 because the test world's build leaves too little to show in megabytes.
    EXPECT_EQ(outcome.text,
              L"Done. Start the game with the launcher.\n\nFreed 0 MB (the next update downloads the tools "
              L"again and rebuilds from scratch).\n\nThe disc image was deleted (the game's files are in "
              L"gravelorn-ashvane\\game\\extracted).");
    outcome.Press(IDOK);
    EXPECT_FALSE(fs::exists(image));
    // The object files and generated code go, while the launcher and the extracted game stay, so
    // the install can still be played.
    EXPECT_FALSE(fs::exists(checkout / L"build/obj/app/Main.OBJ"));
    EXPECT_FALSE(fs::exists(checkout / L"generated/ppc"));
    EXPECT_TRUE(fs::exists(LauncherPathIn(checkout)));
    EXPECT_TRUE(fs::exists(ExtractedGameMarker(checkout)));

    // Unticked, nothing goes: an update of the same install keeps the build's leftovers.
    Check(setup, IDC_FREE_SPACE, false);
    Check(setup, IDC_DELETE_ISO, false);
    // The disc image is gone by now, so this run has to manage with the game already extracted. It
    // also builds again what was freed, which is why the same two paths exist afterwards.
    EXPECT_EQ(ClickInstallAndAnswer(setup), L"Done. Start the game with the launcher.");
    EXPECT_TRUE(fs::exists(checkout / L"build/obj/app/Main.OBJ"));
    EXPECT_TRUE(fs::exists(checkout / L"generated/ppc"));
}

// A file of the user's under build, dated long before any build, of a leftover kind: a build that
// fails between two good ones leaves the last record as it was, so the next Free up space, which
// deletes only what a build recorded, leaves it alone.
TEST(WhenItsDone, AUsersFileUnderBuildSurvivesAFailedBuildAndFreeUpSpace) {
    TempFolder temp(L"when-done-mine");
    const fs::path install = temp / L"install";
    const fs::path checkout = install / CheckoutFolderName;
    RunResult built = RunProgram(ConsoleInstallCommand(install), InstallEnvironment(temp));
    ASSERT_EQ(built.exitCode, 0u) << built.output;
    const fs::path mine = checkout / L"build" / L"mods" / L"my-mod.lib";
    WriteBytes(mine, "the user's own mod");
    ASSERT_TRUE(SetWrittenOn(mine, 2024, 2, 14));
    fs::remove(MarkerPath(checkout)); // so that the next console run is a job
    const fs::path record = checkout / L"build" / LeftoverRecordName;
    const std::string recorded = ReadBytes(record);
    // Makes sure the record lists real build output; comparing two empty records after the failed
    // build would prove nothing.
    ASSERT_NE(recorded.find("Main.OBJ"), std::string::npos) << recorded;
    RunResult failed = RunProgram(ConsoleInstallCommand(install), InstallEnvironment(temp, L"fail"));
    ASSERT_EQ(failed.exitCode, 1u) << failed.output;
    EXPECT_EQ(ReadBytes(record), recorded) << "the last good build's record outlives a failed one";

    SetupWindow setup({}, InstallEnvironment(temp));
    ASSERT_TRUE(setup.Started());
    // No source is filled in: the game was extracted by the first console run.
    setup.SetText(IDC_FOLDER_PATH, install.wstring());
    Check(setup, IDC_SHORTCUT, false);
    Check(setup, IDC_FREE_SPACE, true);
    // Unticked, so no question comes first and the box answered below is the outcome itself.
    Check(setup, IDC_DELETE_ISO, false);
    const std::wstring outcome = ClickInstallAndAnswer(setup);
    // Compared up to the figure, as the amount freed is not what this test is about.
    EXPECT_TRUE(outcome.starts_with(L"Done. Start the game with the launcher.\n\nFreed ")) << ToUtf8(outcome);
    EXPECT_EQ(ReadBytes(mine), "the user's own mod");
    EXPECT_FALSE(fs::exists(checkout / L"build/obj/app/Main.OBJ")) << "the build's own leftovers go";
    EXPECT_FALSE(fs::exists(checkout / L"generated/ppc"));
    EXPECT_TRUE(fs::exists(LauncherPathIn(checkout)));
}
