/*
 * Runs the source stage inside the test process and checks the log, the state of the working copy
 * and the message of any failure that ends the job. Many tests call Prepare() once for a fresh
 * clone, bend that clone or its origin with Git(), then call Prepare() again and judge the second
 * run by LastRun(). Both runs share the fixture's job and log, so the count taken at the start of
 * Prepare() is what tells their lines apart.
 */
#include "install/stages.h"
#include "services/console.h"
#include "services/process.h"
#include "services/text.h"
#include "tests/support/failure.h"
#include "tests/support/held_file.h"
#include "tests/support/release_world.h"
#include "tests/support/world.h"

#include <gtest/gtest.h>

// A job whose install folder is the in-process job's temp folder.
class SourceStage : public ::testing::Test {
  protected:
    // Only the install folder is created. The checkout folder has to be missing at first, because
    // that is what makes a test's first Prepare() clone instead of update.
    SourceStage() {
        job_.installFolder = log_.folder() / L"install";
        job_.checkoutFolder = job_.installFolder / L"gravelorn-ashvane";
        job_.toolsFolder = job_.installFolder / L"tools";
        job_.gitExe = WorldBin() / L"git.exe";
        fs::create_directories(job_.installFolder);
    }
    // Quoted so that a path with spaces stays one argument. Git() and the expected lines from
    // Command() both use it, which keeps the two spelled alike.
    std::wstring Checkout() const { return Quote(job_.checkoutFolder.wstring()); }
    // The -C makes Git work in the checkout whatever the test process's current folder is, so a
    // checkout must already be there.
    std::string Git(const std::wstring& arguments) {
        return RunTool(L"git -C " + Checkout() + L" " + arguments);
    }
    // Left with its line end: the tests compare it only with other raw rev-parse output, which
    // ends the same way.
    std::string Head() { return Git(L"rev-parse HEAD"); }
    // On a detached HEAD symbolic-ref -q prints nothing, so the result is empty. When there is no
    // line end, find_first_of gives npos and substr keeps the whole string.
    std::string Branch() {
        std::string branch = Git(L"symbolic-ref -q --short HEAD");
        return branch.substr(0, branch.find_first_of("\r\n"));
    }
    // What the source stage logged on its last run (setup.log holds every run of the test).
    std::vector<std::string> LastRun() {
        std::vector<std::string> lines = log_.LogLines();
        lines.erase(lines.begin(), lines.begin() + std::ptrdiff_t(linesBefore_));
        return lines;
    }
    // The count is taken before the stage starts, so LastRun() also works after a run that ended
    // in a failure.
    void Prepare() {
        linesBefore_ = log_.LogLines().size();
        PrepareSource(job_);
    }
    // Builds the line that the log shows for a Git command on the checkout. Commands are wide
    // strings while log lines are UTF-8, hence the conversions.
    std::string Command(const std::wstring& arguments) {
        return "$ git -C " + ToUtf8(Checkout()) + " " + ToUtf8(arguments);
    }
    // Fetch and pull carry Git's stall limit.
    std::string NetworkCommand(const std::wstring& arguments) {
        // Git takes -c settings only before the subcommand, so they go in front of the arguments.
        // They give up a transfer that stays under 1000 bytes a second for 60 seconds.
        return Command(L"-c http.lowSpeedLimit=1000 -c http.lowSpeedTime=60 " + arguments);
    }
    // A copy of the project's repository that a test may change, as the working copy's origin.
    fs::path OwnRemote() {
        // Tests that delete a tag or rename a branch at the origin use this, so that the
        // repository other tests clone from stays as it was. Call it after Prepare(), since
        // set-url needs a working copy.
        fs::path remote = log_.folder() / L"remote.git";
        RunTool(L"git clone -q --bare " + WorldUrl() + L"/narvelle/gravelorn-ashvane.git " +
                Quote(remote.wstring()));
        Git(L"remote set-url origin " + Quote(remote.wstring()));
        return remote;
    }

    WorldJob log_;
    Job job_;
    // Log lines that were there before the latest Prepare().
    size_t linesBefore_ = 0;
};

TEST_F(SourceStage, AFreshInstallClonesAndUpdatesTheDefaultBranch) {
    Prepare();
    const std::string url = ToUtf8(WorldUrl()) + "/narvelle/gravelorn-ashvane.git";
    std::vector<std::string> lines = LastRun();
    // An assertion, because the fixed indexes below and size() - 2 would be out of range on a
    // shorter log.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "== Downloading the source code");
    // The clone is made beside the checkout folder and moved into place once it is whole.
    EXPECT_EQ(lines[1], "$ git -c http.lowSpeedLimit=1000 -c http.lowSpeedTime=60 clone -- " + url + " " +
                            ToUtf8(Quote(job_.checkoutFolder.wstring() + L".cloning")));
    EXPECT_TRUE(Contains(lines, NetworkCommand(L"fetch --tags --force origin")));
    EXPECT_TRUE(Contains(lines, "The source folder is on branch main: updating that branch."));
    // Checked from the end: the pull is the last command and this is Git's own answer to it, as a
    // fresh clone has nothing left to bring.
    EXPECT_EQ(lines.back(), "Already up to date.");
    EXPECT_EQ(lines[lines.size() - 2], NetworkCommand(L"pull --ff-only"));
    EXPECT_TRUE(fs::exists(job_.checkoutFolder / L"tools" / L"build.py"));
    // The checkout is the sole entry, so neither the ".cloning" folder nor anything else stays
    // beside it.
    EXPECT_EQ(Entries(job_.installFolder), std::vector<std::wstring>{L"gravelorn-ashvane"});
    EXPECT_EQ(Branch(), "main");
}

// A kill during an update is finished from its note: an update whose note can't be written
// doesn't begin, and the job says why.
TEST_F(SourceStage, AnUpdateWhoseNoteCantBeWrittenEndsTheJob) {
    Prepare();
    const std::string head = Head();
    const fs::path note = job_.checkoutFolder / L".git" / UpdateNoteName;
    // The note has to exist before it can be held, and it is held until the test ends, so the
    // second run can't replace it.
    WriteBytes(note, "kind fetch\n");
    HeldFile held(note);
    EXPECT_EQ(FailureOf([&] { Prepare(); }),
              L"Setup couldn't replace " + note.wstring() +
                  L". Close any program that has it open, or clear its read-only setting, and try again.");
    EXPECT_FALSE(Contains(LastRun(), NetworkCommand(L"fetch --tags --force origin")))
        << "nothing ran without it";
    EXPECT_EQ(Head(), head);
}

TEST_F(SourceStage, ChangesOfItsOwnAreNeverTouched) {
    Prepare();
    // One commit behind the origin, so a pull would have something to bring. Without this step an
    // unchanged Head() would prove nothing.
    Git(L"reset -q --hard HEAD~1");
    const std::string head = Head();
    WriteBytes(job_.checkoutFolder / L"README.md", "my own notes\n");
    Prepare();
    std::vector<std::string> lines = LastRun();
    EXPECT_EQ(lines.front(), "== Updating the source code");
    // The fetch still runs: it changes refs and objects, not the files or the current branch.
    EXPECT_TRUE(Contains(lines, NetworkCommand(L"fetch --tags --force origin")));
    EXPECT_EQ(lines.back(), "The source folder has changes of its own: building it as it is (no update).");
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("pull"), std::string::npos) << line;
    EXPECT_EQ(Head(), head);
    EXPECT_EQ(Branch(), "main");
    EXPECT_EQ(ReadBytes(job_.checkoutFolder / L"README.md"), "my own notes\n");
}

TEST_F(SourceStage, UntrackedFilesAreNoChangeOfItsOwn) {
    Prepare();
    // Taken before the reset, as the commit that the update has to come back to.
    const std::string tip = Head();
    Git(L"reset -q --hard HEAD~1");
    // README.md in the test above is tracked, so editing it counts as a change. This file is
    // unknown to Git, so the update goes ahead and must leave it alone.
    WriteBytes(job_.checkoutFolder / L"notes.txt", "untracked\n");
    Prepare();
    EXPECT_TRUE(Contains(LastRun(), "The source folder is on branch main: updating that branch."));
    EXPECT_EQ(Head(), tip);
    EXPECT_EQ(ReadBytes(job_.checkoutFolder / L"notes.txt"), "untracked\n");
}

TEST_F(SourceStage, ADetachedCopyMovesToThisSetupsRelease) {
    Prepare();
    // Detached, so there is no current branch to pull, and two commits back, so the stage has to
    // move it.
    Git(L"checkout -q --detach HEAD~2");
    Prepare();
    std::vector<std::string> lines = LastRun();
    // The full ref name can't be taken for a branch called v1.0.3, and the closing "--" keeps the
    // name from being read as a file.
    EXPECT_TRUE(Contains(lines, Command(L"checkout refs/tags/v1.0.3 --")));
    EXPECT_EQ(lines.back(), "Building release v1.0.3.");
    // The ^{commit} follows an annotated tag to its commit. Without it rev-parse would give the
    // tag object's own id, which HEAD never equals.
    EXPECT_EQ(Head(), Git(L"rev-parse v1.0.3^{commit}"));
}

TEST_F(SourceStage, WithoutItsReleaseTagADetachedCopyMovesToMain) {
    Prepare();
    fs::path remote = OwnRemote();
    // The tag must go on both sides: left at the origin, fetch --tags would bring it back, and
    // left in the working copy, it would still be found there.
    RunTool(L"git -C " + Quote(remote.wstring()) + L" tag -d v1.0.3");
    Git(L"tag -d v1.0.3");
    Git(L"checkout -q --detach HEAD~1");
    // Git allows this only because HEAD is detached. With main one commit back, the pull has
    // something to do after the checkout.
    Git(L"branch -q -f main HEAD~1");
    Prepare();
    std::vector<std::string> lines = LastRun();
    EXPECT_TRUE(Contains(lines, Command(L"checkout main --")));
    EXPECT_TRUE(Contains(lines, NetworkCommand(L"pull --ff-only")));
    EXPECT_FALSE(Contains(lines, "(couldn't update - building the code as it is)"));
    EXPECT_EQ(Branch(), "main");
    EXPECT_EQ(Head(), RunTool(L"git -C " + Quote(remote.wstring()) + L" rev-parse main"));
}

TEST_F(SourceStage, WhenNeitherTheReleaseNorMainCanBeHadTheCodeIsBuiltAsItIs) {
    Prepare();
    fs::path remote = OwnRemote();
    RunTool(L"git -C " + Quote(remote.wstring()) + L" tag -d v1.0.3");
    // Together with the local deletions below, this leaves nothing called main: no branch, and no
    // tracking ref from which checkout could make one again.
    RunTool(L"git -C " + Quote(remote.wstring()) + L" branch -m main trunk");
    Git(L"tag -d v1.0.3");
    Git(L"checkout -q --detach HEAD~1");
    Git(L"branch -q -D main");
    Git(L"update-ref -d refs/remotes/origin/main");
    Git(L"update-ref -d refs/remotes/origin/HEAD");
    const std::string head = Head();
    Prepare();
    std::vector<std::string> lines = LastRun();
    // The checkout is tried and fails, so no pull follows and HEAD stays where it was.
    EXPECT_TRUE(Contains(lines, Command(L"checkout main --")));
    EXPECT_FALSE(Contains(lines, NetworkCommand(L"pull --ff-only")));
    EXPECT_EQ(lines.back(), "(couldn't update - building the code as it is)");
    EXPECT_EQ(Head(), head);
}

TEST_F(SourceStage, OfflineTheBranchIsBuiltAsItIs) {
    Prepare();
    Git(L"reset -q --hard HEAD~1");
    // A path that doesn't exist makes the fetch and the pull fail at once, with no network
    // involved.
    Git(L"remote set-url origin " + Quote((log_.folder() / L"no-such-remote.git").wstring()));
    const std::string head = Head();
    Prepare();
    std::vector<std::string> lines = LastRun();
    // A failed fetch doesn't end the stage: the branch message and the attempt to update still
    // follow it.
    EXPECT_TRUE(Contains(lines, NetworkCommand(L"fetch --tags --force origin")));
    EXPECT_TRUE(Contains(lines, "The source folder is on branch main: updating that branch."));
    EXPECT_EQ(lines.back(), "(couldn't update the branch - building the code as it is)");
    EXPECT_EQ(Head(), head);

    // The fixture's constructor leaves these two unset. The build then shows that a source folder
    // which couldn't be updated is still good enough to build.
    job_.choices.source = (WorldDir() / L"disc.iso").wstring();
    job_.pythonExe = WorldBin() / L"python.exe";
    RunBuild(job_);
    EXPECT_TRUE(fs::exists(job_.checkoutFolder / L"build" / L"runtime" / L"GravelornLauncher.exe"));
}

TEST_F(SourceStage, AnUnrelatedFolderInTheWayEndsTheJobBeforeAnyGitCommand) {
    WriteBytes(job_.checkoutFolder / L"mine.txt", "someone else's\n");
    EXPECT_EQ(FailureOf([&] { Prepare(); }),
              job_.checkoutFolder.wstring() +
                  L" already exists and isn't a copy of the project. Choose another folder.")
        << "cloned over an unrelated folder";
    // The heading alone, with no "$ git" line after it: the folder is refused before a command is
    // started.
    EXPECT_EQ(LastRun(), std::vector<std::string>{"== Downloading the source code"});
    EXPECT_EQ(ReadBytes(job_.checkoutFolder / L"mine.txt"), "someone else's\n");
}

// Git would otherwise look for a repository in the folders above and update that one.
TEST_F(SourceStage, ADamagedGitFolderIsNeverUpdated) {
    Prepare();
    // Git doesn't take a .git folder without HEAD for a repository.
    fs::remove(job_.checkoutFolder / L".git" / L"HEAD");
    EXPECT_EQ(FailureOf([&] { Prepare(); }),
              job_.checkoutFolder.wstring() +
                  L" already exists and isn't a copy of the project. Choose another folder.")
        << "updated a working copy without a repository";
    // The heading is that of an update, since the .git folder is still there, but as above no
    // command follows it.
    EXPECT_EQ(LastRun(), std::vector<std::string>{"== Updating the source code"});
}

TEST_F(SourceStage, AnEmptyFolderInTheWayIsClonedInto) {
    // An empty folder holds nothing to lose, so unlike the one with mine.txt it doesn't end the
    // job.
    fs::create_directories(job_.checkoutFolder);
    Prepare();
    EXPECT_EQ(Branch(), "main");
}

TEST_F(SourceStage, AFailedCloneSaysWhere) {
    // Has to be set before Prepare(), which takes the address of the clone from it.
    SetEnvironmentVariableW(L"GRAVELORN_SETUP_GITHUB", (WorldUrl() + L"/nowhere").c_str());
    EXPECT_EQ(FailureOf([&] { Prepare(); }), L"Couldn't download the source code from GitHub.")
        << "a clone from nowhere succeeded";
}

// Window mode asks GitHub for the latest release; a tag that isn't a usable name is never passed on.
TEST_F(SourceStage, WindowModeFallsBackToThisSetupsReleaseWhenTheLatestIsUnusable) {
    Prepare();
    Git(L"checkout -q --detach HEAD~2");
    ReleaseWorldScope releases("project-badtag");
    // Window mode is on for this one run only. It is switched back by hand so that later tests run
    // in console mode.
    SetConsole(false, INVALID_HANDLE_VALUE);
    Prepare();
    SetConsole(true, INVALID_HANDLE_VALUE);
    std::vector<std::string> lines = LastRun();
    EXPECT_TRUE(Contains(lines, Command(L"checkout refs/tags/v1.0.3 --")));
    EXPECT_EQ(lines.back(), "Building release v1.0.3.");
}
