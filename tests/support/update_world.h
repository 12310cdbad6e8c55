#pragma once
// Console installs with the real exe against a copy of the project's repository that the test may
// change, with Git held at a chosen instant (tests/world/slow-git.sh) so that the setup can be
// killed there as kill -9 kills.
#include "tests/support/child.h"
#include "tests/support/world.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

class UpdateWorld : public ::testing::Test {
  protected:
    UpdateWorld();
    ~UpdateWorld() override;

    fs::path Install(const std::wstring& name = L"install") const { return folder_ / name; }
    fs::path Checkout(const std::wstring& name = L"install") const {
        return Install(name) / L"gravelorn-ashvane";
    }

    // The world's environment with this test's repository as GitHub.
    EnvironmentChanges Environment(const std::wstring& buildSwitches = {}) const;
    // The same with Git settings of the test's own (a global configuration) and attributes for
    // every working copy.
    EnvironmentChanges WithGitSettings(const std::string& settings, const std::string& attributes) const;
    // The same, Git holding still at the start of a transfer ("pack") or of every file a checkout
    // writes ("smudge") for `seconds`, which it announces in the instant file.
    EnvironmentChanges Held(const std::string& role, int seconds = 30) const;
    fs::path Instant() const { return folder_ / L"instant.txt"; }
    // The same, the smudge filter of VERSION and data/* failing for one path, and also for any
    // content that holds `text` when it isn't empty (tests/world/failing-smudge.sh).
    EnvironmentChanges SmudgeFails(const std::string& path, const std::string& text = {}) const;

    RunResult Run(const std::wstring& name = L"install", const std::wstring& buildSwitches = {}) const;
    // Runs the setup until Git reaches the instant, then kills it there.
    void KillAt(const std::string& role, const std::wstring& name = L"install") const;

    // Git in the working copy; its output without the last line end.
    std::string Git(const std::wstring& arguments, const std::wstring& name = L"install") const;
    // A new commit on the repository's main, each file with its text; its id.
    std::string Publish(const std::map<std::wstring, std::string>& files) const;
    // Moves a release tag of the repository to a commit, as a project that made the release again does.
    void MoveTag(const std::wstring& tag, const std::string& commit) const;
    // The next console run is a job again, as it is for a setup of a newer version.
    void Outdate(const std::wstring& name = L"install") const;
    // The one folder of saved files (named for the job's date and time).
    fs::path SavedFolder(const std::wstring& name = L"install") const;

    static void ExpectBuilt(const RunResult& run);
    static std::string LastLine(const RunResult& run);
    static std::string Trimmed(std::string text);

    std::wstring oldPath_;
    TempFolder folder_{L"update"};
    fs::path remote_;
};

// SIGKILL to the Wine process of the setup working in this folder, through the world's Python.
void KillNine(const fs::path& installFolder);
