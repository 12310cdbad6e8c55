#include "install/layout.h"
#include "services/files.h"
#include "services/text.h"
#include "tests/support/update_world.h"

#include <gtest/gtest.h>

#include <algorithm>

// Updates and clones by the real exe, killed as kill -9 kills at instants Git itself announces and run
// again, and updates over the user's own files and commits.
using SourceRecovery = UpdateWorld;

TEST_F(SourceRecovery, ACloneKilledAtAnyPointIsMadeAgainFromTheStart) {
    for (const std::string role : {"pack", "smudge"}) {
        SCOPED_TRACE(role);
        const std::wstring name = FromUtf8(role);
        KillAt(role, name);
        EXPECT_TRUE(Exists(Install(name) / L"gravelorn-ashvane.cloning")) << "killed before the clone began";
        EXPECT_FALSE(Exists(Checkout(name) / L".git")) << "a half-made clone took the checkout's place";
        // kill -9 took the folder's lock with it: the next run gets the folder at once.
        RunResult again = Run(name);
        ExpectBuilt(again);
        EXPECT_EQ(Entries(Install(name)),
                  (std::vector<std::wstring>{L"gravelorn-ashvane", L"setup.log", L"tools"}));
        EXPECT_EQ(Git(L"status --porcelain", name), "");
    }
}

TEST_F(SourceRecovery, AnUpdateKilledAtAnyPointIsFinishedByTheNextRun) {
    struct Case {
        const char* name;
        const char* role;
        bool detached; // the copy is on an older release, and the update checks out this setup's
    };
    for (const Case& instant :
         {Case{"fetch", "pack", false}, Case{"pull", "smudge", false}, Case{"release", "smudge", true}}) {
        SCOPED_TRACE(instant.name);
        const std::wstring name = FromUtf8(instant.name);
        ExpectBuilt(Run(name));
        if (instant.detached) Git(L"checkout -q --detach v1.0.2", name);
        const std::string next = Publish({{L"README.md", std::string("next ") + instant.name + "\n"},
                                          {std::wstring(L"new-") + name + L".txt", "new\n"}});
        const std::string target = instant.detached ? Git(L"rev-parse v1.0.3^{commit}", name) : next;
        Outdate(name);
        KillAt(instant.role, name);
        if (std::string(instant.role) == "smudge") {
            EXPECT_TRUE(Exists(Checkout(name) / L".git" / L"index.lock")) << "Git wasn't inside its checkout";
            // A file changed after the kill is the user's: it is kept.
            WriteBytes(Checkout(name) / L"VERSION", "edited after the kill\n");
            WriteBytes(Checkout(name) / L"README.md", "also edited after the kill\n");
        }
        RunResult again = Run(name);
        ExpectBuilt(again);
        EXPECT_EQ(Git(L"rev-parse HEAD", name), target);
        EXPECT_EQ(Git(L"status --porcelain --untracked-files=no", name), "");
        EXPECT_FALSE(Exists(Checkout(name) / L".git" / UpdateNoteName));
        if (std::string(instant.role) == "smudge") {
            EXPECT_NE(
                again.output.find("An earlier update of the source code was cut off: finishing it first.\n"),
                std::string::npos)
                << again.output;
            EXPECT_EQ(ReadBytes(SavedFolder(name) / L"VERSION"), "edited after the kill\n");
            EXPECT_EQ(ReadBytes(SavedFolder(name) / L"README.md"), "also edited after the kill\n");
        }
        if (instant.detached) {
            EXPECT_NE(again.output.find("\nBuilding release v1.0.3.\n"), std::string::npos);
        }
    }
}

TEST_F(SourceRecovery, UpdatesMoveTheUsersFilesOutOfTheWayAndForceNothing) {
    ExpectBuilt(Run());
    Publish({{L"settings.ini", "release settings\n"},
             {L"mods/readme.txt", "release mods\n"},
             {L"docs/guide.txt", "guide\n"}});
    WriteBytes(Checkout() / L"settings.ini", "my settings\n"); // untracked
    WriteBytes(Checkout() / L".git" / L"info" / L"exclude", "/mods/\n");
    WriteBytes(Checkout() / L"mods" / L"readme.txt", "my mod\n"); // ignored
    WriteBytes(Checkout() / L"docs", "my docs\n");                // a file where a folder comes
    WriteBytes(Checkout() / L"notes.txt", "my notes\n");          // in nobody's way
    Outdate();
    RunResult run = Run();
    ExpectBuilt(run);
    const fs::path saved = SavedFolder();
    EXPECT_EQ(ReadBytes(saved / L"settings.ini"), "my settings\n");
    EXPECT_EQ(ReadBytes(saved / L"mods" / L"readme.txt"), "my mod\n");
    EXPECT_EQ(ReadBytes(saved / L"docs"), "my docs\n");
    EXPECT_EQ(ReadBytes(Checkout() / L"settings.ini"), "release settings\n");
    EXPECT_EQ(ReadBytes(Checkout() / L"mods" / L"readme.txt"), "release mods\n");
    EXPECT_EQ(ReadBytes(Checkout() / L"docs" / L"guide.txt"), "guide\n");
    EXPECT_EQ(ReadBytes(Checkout() / L"notes.txt"), "my notes\n");
    std::vector<std::string> lines = SplitLines(run.output);
    EXPECT_TRUE(Contains(lines, "Moved your settings.ini aside: the update would have replaced it."));
    EXPECT_TRUE(Contains(lines, "Moved your mods\\readme.txt aside: the update would have replaced it."));
    EXPECT_TRUE(Contains(lines, "Your own files that were in the update's way are in " +
                                    ToUtf8(saved.wstring()) + "."));
    for (const std::string& line : lines)
        if (line.starts_with("$ git")) {
            EXPECT_EQ(line.find("--force"), std::string::npos) << line;
        }
}

TEST_F(SourceRecovery, CommitsOnADetachedHeadAreKeptOnABranch) {
    ExpectBuilt(Run());
    Git(L"checkout -q --detach v1.0.2");
    WriteBytes(Checkout() / L"README.md", "my own change\n");
    Git(L"-c user.name=Me -c user.email=me@example.invalid commit -q -am Mine");
    const std::string mine = Git(L"rev-parse HEAD");
    Outdate();
    RunResult run = Run();
    ExpectBuilt(run);
    EXPECT_EQ(Git(L"rev-parse HEAD"), Git(L"rev-parse v1.0.3^{commit}"));
    std::string branch = Git(L"for-each-ref --format=%(refname:short) refs/heads/saved-*");
    ASSERT_TRUE(branch.starts_with("saved-")) << branch;
    EXPECT_EQ(Git(L"rev-parse " + FromUtf8(branch)), mine);
    EXPECT_NE(run.output.find("Your commits on the detached head are kept on the branch " + branch + ".\n"),
              std::string::npos)
        << run.output;
}

// Offline, with the new commit already fetched: the files are moved aside, the pull fails before
// it changes anything, and they go back.
TEST_F(SourceRecovery, AnUpdateThatCantHappenPutsTheUsersFilesBack) {
    ExpectBuilt(Run());
    const std::string head = Git(L"rev-parse HEAD");
    Publish({{L"settings.ini", "release settings\n"}});
    Git(L"fetch -q origin");
    Git(L"remote set-url origin " + Quote((folder_ / L"offline.git").wstring()));
    WriteBytes(Checkout() / L"settings.ini", "my settings\n");
    Outdate();
    RunResult run = Run();
    ExpectBuilt(run);
    std::vector<std::string> lines = SplitLines(run.output);
    EXPECT_TRUE(Contains(lines, "Moved your settings.ini aside: the update would have replaced it."));
    EXPECT_TRUE(Contains(lines, "(couldn't update the branch - building the code as it is)"));
    EXPECT_TRUE(Contains(lines, "The update didn't happen, so your files are back where they were."));
    EXPECT_EQ(ReadBytes(Checkout() / L"settings.ini"), "my settings\n");
    EXPECT_EQ(Git(L"rev-parse HEAD"), head);
    EXPECT_FALSE(Exists(Checkout() / L".git" / UpdateNoteName));
}

TEST_F(SourceRecovery, AGitQueryThatFailsEndsTheJobWithGitsReason) {
    ExpectBuilt(Run());
    Outdate();
    WriteBytes(Checkout() / L".git" / L"index", std::string(128, 'x'));
    RunResult run = Run();
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(LastLine(run), "Git couldn't read the source folder " + ToUtf8(Checkout().wstring()) +
                                 " (fatal: index file corrupt). setup.log has the details.");
    EXPECT_EQ(SplitLines(ReadBytes(Install() / L"setup.log")).back(), LastLine(run) + "\r");
}

// A folder that belongs to another account (or a FAT drive, where everything does): Git refuses it.
TEST_F(SourceRecovery, AWorkingCopyOfAnotherOwnerEndsTheJobWithGitsReason) {
    if (Trimmed(RunTool(L"python -c \"import os; print(os.geteuid())\"")) != "0")
        GTEST_SKIP() << "only root can give a folder to another owner";
    ExpectBuilt(Run());
    Outdate();
    RunTool(L"python -c \"import os, sys; p = sys.argv[1]; os.chown(p, 65534, 65534); "
            L"[os.lchown(os.path.join(d, n), 65534, 65534) for d, ds, fs in os.walk(p) for n in ds + fs]\" " +
            Quote(Checkout().wstring()));
    RunResult run = Run();
    EXPECT_EQ(run.exitCode, 1u);
    const std::string start = "Git couldn't read the source folder " + ToUtf8(Checkout().wstring()) +
                              " (fatal: detected dubious ownership in repository at '";
    EXPECT_TRUE(LastLine(run).starts_with(start)) << LastLine(run);
    EXPECT_TRUE(LastLine(run).ends_with("'). setup.log has the details.")) << LastLine(run);
}

TEST_F(SourceRecovery, AnotherProgramsGitIndexLockEndsTheJob) {
    ExpectBuilt(Run());
    Outdate();
    WriteBytes(Checkout() / L".git" / L"index.lock", "");
    RunResult run = Run();
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(LastLine(run), "Another program is using Git in " + ToUtf8(Checkout().wstring()) +
                                 ". Close it and try again.");
    EXPECT_TRUE(Exists(Checkout() / L".git" / L"index.lock")) << "someone else's lock was removed";
}
