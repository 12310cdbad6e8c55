/*
 * Runs FinishBuild in the test process on a temporary checkout and checks what it leaves: the
 * desktop shortcut, the completion message, the marker file and the global LauncherPath. The
 * shortcut lies on the real desktop of the account that runs the tests, so the fixture removes it
 * before and after each test. ReadLink loads a saved shortcut back through the shell to compare
 * its fields. Console mode is shared by the whole process, so a test that turns it on has to turn
 * it off again.
 */
#include "install/finish.h"
#include "install/stages.h"
#include "services/console.h"
#include "services/unique.h"
#include "tests/support/failure.h"
#include "tests/support/held_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

static fs::path DesktopShortcut() {
    wchar_t desktop[MAX_PATH];
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop), S_OK);
    return fs::path(desktop) / L"Gravelorn Ashvane.lnk";
}

struct Link {
    std::wstring target, workingFolder, description, arguments;
};

static Link ReadLink(const fs::path& file) {
    Link link;
    ComPtr<IShellLinkW> shellLink;
    // COM must be initialised on the calling thread, or this fails.
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&shellLink)),
              S_OK);
    ComPtr<IPersistFile> persist;
    EXPECT_EQ(shellLink.As(&persist), S_OK);
    EXPECT_EQ(persist->Load(file.c_str(), STGM_READ), S_OK);
    wchar_t text[MAX_PATH] = L"";
    shellLink->GetPath(text, MAX_PATH, nullptr, 0);
    link.target = text;
    // One buffer serves all four fields. Emptying it before each call keeps a getter that writes
    // nothing from passing on the previous field's text.
    text[0] = 0;
    shellLink->GetWorkingDirectory(text, MAX_PATH);
    link.workingFolder = text;
    text[0] = 0;
    shellLink->GetDescription(text, MAX_PATH);
    link.description = text;
    text[0] = 0;
    shellLink->GetArguments(text, MAX_PATH);
    link.arguments = text;
    return link;
}

// The last stage of a job in window mode, run in this process on a checkout with a launcher.
class FinishStage : public ::testing::Test {
  protected:
    FinishStage() {
        SetConsole(false, INVALID_HANDLE_VALUE);
        job_.checkoutFolder = folder_ / L"gravelorn-ashvane";
        WriteBytes(LauncherPathIn(job_.checkoutFolder), "MZ launcher");
        shortcut_ = DesktopShortcut();
        // Starting without a shortcut means that one found later was written by the test or by
        // FinishBuild.
        fs::remove(shortcut_);
    }
    ~FinishStage() override { fs::remove(shortcut_); }

    ComApartment com_;
    TempFolder folder_;
    Job job_;
    fs::path shortcut_;
};

TEST_F(FinishStage, TheShortcutReplacesAnOldOneAndPointsAtTheLauncher) {
    // This is plain text and no link file, so ReadLink can only load the path once FinishBuild has
    // replaced it.
    WriteBytes(shortcut_, "an old shortcut of another install");
    job_.choices.desktopShortcut = true;
    FinishBuild(job_);
    EXPECT_EQ(LauncherPath, LauncherPathIn(job_.checkoutFolder));
    Link link = ReadLink(shortcut_);
    EXPECT_EQ(link.target, LauncherPath.wstring());
    EXPECT_EQ(link.workingFolder, (job_.checkoutFolder / L"build" / L"runtime").wstring());
    EXPECT_EQ(link.description, L"Gravelorn Ashvane");
    EXPECT_EQ(link.arguments, L"");
    EXPECT_EQ(job_.completionMessage,
              L"Done. Start the game with the launcher (\"Gravelorn Ashvane\" on the desktop).");
    EXPECT_FALSE(fs::exists(MarkerPath(job_.checkoutFolder))) << "window mode leaves no marker";
}

TEST_F(FinishStage, WithoutTheShortcutChoiceNoShortcutIsTouched) {
    WriteBytes(shortcut_, "the user's own");
    FinishBuild(job_);
    EXPECT_EQ(ReadBytes(shortcut_), "the user's own");
    EXPECT_EQ(job_.completionMessage, L"Done. Start the game with the launcher.");
}

TEST_F(FinishStage, ALauncherThatWasNotBuiltEndsTheJobWithoutAShortcut) {
    fs::remove(LauncherPathIn(job_.checkoutFolder));
    job_.choices.desktopShortcut = true;
    EXPECT_EQ(FailureOf([&] { FinishBuild(job_); }),
              L"The build finished but GravelornLauncher.exe isn't there.")
        << "finished without a launcher";
    // The path is set even though the job failed.
    EXPECT_EQ(LauncherPath, LauncherPathIn(job_.checkoutFolder));
    EXPECT_FALSE(fs::exists(shortcut_));
}

TEST_F(FinishStage, AShortcutThatCannotBeSavedIsNoFailure) {
    // A folder with something in it can't be replaced by a file, so saving the shortcut must fail.
    fs::create_directories(shortcut_ / L"in the way");
    job_.choices.desktopShortcut = true;
    FinishBuild(job_);
    EXPECT_EQ(job_.completionMessage,
              L"Done. Start the game with the launcher (\"Gravelorn Ashvane\" on the desktop).");
    // The fixture's destructor calls fs::remove, which throws on a folder that isn't empty, and a
    // throw from a destructor ends the process. The folder therefore has to go here.
    fs::remove_all(shortcut_);
}

// Console mode's next run is told by the marker whether the build is current: a marker that can't
// be written ends the job with why, before any shortcut.
TEST_F(FinishStage, AMarkerThatCantBeWrittenEndsTheConsoleJob) {
    const fs::path marker = MarkerPath(job_.checkoutFolder);
    WriteBytes(marker, "1.0.2 (abcdef0)\r\n");
    job_.choices.desktopShortcut = true;
    SetConsole(true, INVALID_HANDLE_VALUE);
    {
        // The marker is held only inside this block, so that it can be read again below.
        HeldFile held(marker);
        EXPECT_EQ(
            FailureOf([&] { FinishBuild(job_); }),
            L"Setup couldn't replace " + marker.wstring() +
                L". Close any program that has it open, or clear its read-only setting, and try again.");
    }
    SetConsole(false, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadBytes(marker), "1.0.2 (abcdef0)\r\n") << "never a marker cut short";
    EXPECT_FALSE(fs::exists(shortcut_));
}
