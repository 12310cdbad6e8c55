#include "install/layout.h"
#include "install/update_note.h"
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
    // Only release tags, which are the project's, are taken by force.
    for (const std::string& line : lines)
        if (line.starts_with("$ git") && !line.ends_with(" fetch --tags --force origin")) {
            EXPECT_EQ(line.find("--force"), std::string::npos) << line;
        }
}

// A pull whose checkout fails half way (a smudge filter that fails on one file): never a tree at
// neither commit. With the old commit still reachable the copy goes back to it exactly and that is
// built, without a marker, so the next run updates; with neither reachable the job ends unbuilt and
// the next run finishes the update.
TEST_F(SourceRecovery, AnUpdateThatBreaksOffHalfWayIsNeverBuiltAtNeitherCommit) {
    ExpectBuilt(Run());
    const struct {
        const char* name;
        std::map<std::wstring, std::string> files;
        std::string unsmudgeable; // the content that can't be written back either
        bool takenBack;
    } cases[] = {
        {"taken back",
         {{L"VERSION", "next 1 unsmudgeable\n"},
          {L"data/a.txt", "a\n"},
          {L"data/b.txt", "b\n"},
          {L"data/c.txt", "c\n"},
          {L"data/d.txt", "d\n"},
          {L"data/e.txt", "e\n"}},
         "",
         true},
        {"neither end",
         {{L"VERSION", "next 2\n"}, {L"data/b2.txt", "b2\n"}, {L"data/c.txt", "c2\n"}},
         "unsmudgeable",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string old = Git(L"rev-parse HEAD");
        const std::string oldVersion = ReadBytes(Checkout() / L"VERSION");
        const std::string next = Publish(c.files);
        Outdate();
        RunResult broken =
            RunProgram(ConsoleInstallCommand(Install()), SmudgeFails("data/c.txt", c.unsmudgeable));
        EXPECT_TRUE(Has(broken.output, "data/c.txt")) << "Git said which file failed\n" << broken.output;
        EXPECT_FALSE(Has(broken.output, "building the code as it is")) << broken.output;
        if (c.takenBack) {
            ExpectBuilt(broken);
            EXPECT_TRUE(Has(broken.output,
                            "\n(the update broke off half way and couldn't be finished - the code is "
                            "back at the commit it had)\n"))
                << broken.output;
            EXPECT_EQ(Git(L"rev-parse HEAD"), old);
            EXPECT_EQ(Git(L"status --porcelain"), "") << "exactly the old commit, none of the new files";
            EXPECT_EQ(ReadBytes(Checkout() / L"VERSION"), oldVersion);
            EXPECT_FALSE(Exists(MarkerPath(Checkout()))) << "the next run must try the update again";
            EXPECT_FALSE(Exists(Checkout() / L".git" / UpdateNoteName));
        } else {
            EXPECT_EQ(broken.exitCode, 1u);
            EXPECT_FALSE(Has(broken.output, "progress 1 Built")) << broken.output;
            EXPECT_FALSE(Has(broken.output, "== Building")) << "nothing was built";
            EXPECT_TRUE(
                LastLine(broken).starts_with("The update of the source code broke off half way, and Setup "
                                             "couldn't bring " +
                                             ToUtf8(Checkout().wstring()) + " back to a whole version"))
                << LastLine(broken);
            EXPECT_TRUE(Exists(Checkout() / L".git" / UpdateNoteName)) << "kept for the next run";
        }
        RunResult again = Run();
        ExpectBuilt(again);
        EXPECT_EQ(Git(L"rev-parse HEAD"), next);
        EXPECT_EQ(Git(L"status --porcelain"), "");
        EXPECT_FALSE(Exists(Checkout() / L".git" / UpdateNoteName));
    }
}

// A project that makes a release again moves its tag: a detached copy follows it.
TEST_F(SourceRecovery, AMovedReleaseTagIsFollowed) {
    ExpectBuilt(Run());
    const std::string remade = Publish({{L"README.md", "1.0.3 made again\n"}});
    MoveTag(L"v1.0.3", remade);
    Git(L"checkout -q --detach v1.0.2");
    Outdate();
    RunResult run = Run();
    ExpectBuilt(run);
    EXPECT_EQ(Git(L"rev-parse HEAD"), remade);
    EXPECT_EQ(Git(L"rev-parse v1.0.3^{commit}"), remade);
    EXPECT_TRUE(Has(run.output, "\nBuilding release v1.0.3.\n")) << run.output;
}

// A note that isn't the setup's own (damaged, or written to make Git do something else) is
// ignored with one line, and the update runs as if there were none.
TEST_F(SourceRecovery, AHostileUpdateNoteIsIgnored) {
    ExpectBuilt(Run());
    const std::string head = Git(L"rev-parse HEAD");
    // One that the setup's own reading refuses, and one that only Git's rule for branch names does.
    for (const std::string branch : {"--orphan=pwned", "pwned.lock"}) {
        SCOPED_TRACE(branch);
        const fs::path note = Checkout() / L".git" / UpdateNoteName;
        WriteBytes(note, FormatUpdateNote({"switch", head, head, branch}));
        Outdate();
        RunResult run = Run();
        ExpectBuilt(run);
        EXPECT_TRUE(
            Has(run.output, "\n(" + ToUtf8(note.wstring()) +
                                " isn't a note Setup wrote - it is ignored, and the update starts afresh)\n"))
            << run.output;
        EXPECT_EQ(Git(L"symbolic-ref HEAD"), "refs/heads/main");
        EXPECT_EQ(Git(L"rev-parse HEAD"), head);
        EXPECT_FALSE(Exists(note));
        EXPECT_EQ(Git(L"branch --list pwned*"), "");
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
