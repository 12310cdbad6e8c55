#pragma once
#include "install/git.h"
#include "install/job.h"
#include "install/update_note.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One path that differs between two commits, as "git diff --name-status -z --no-renames" gives it:
// 'A' only in the newer, 'D' only in the older, 'M' or 'T' in both.
struct PathChange {
    char status = 'M';
    std::string path; // Git's form: relative, '/' between the parts, UTF-8
    bool operator==(const PathChange&) const = default;
};
std::vector<PathChange> ParseNameStatus(std::string_view output);

// What the working tree holds at a path (Git's form), and every file below a folder there.
enum class EntryKind { None, File, Folder };
struct WorkingTree {
    std::function<EntryKind(const std::string& path)> kind;
    std::function<std::vector<std::string>(const std::string& folder)> filesBelow;
};

// The files a switch from the current commit to a newer one would overwrite or delete although
// the current commit doesn't have them (untracked or ignored: the user's own): a file where the
// newer commit adds one, a file where it needs a folder, and what lies in a folder where it adds a
// file. `changes` go from the current commit to the newer one.
std::vector<std::string> PathsInTheWay(const std::vector<PathChange>& changes, const WorkingTree& tree);

// After an update from `old` to `new` was cut off, the files that neither commit has in that form:
// changed by someone since. `changes` go from old to new; `differFromOld` and `differFromNew` are
// the tracked files whose content differs from the old and from the new commit.
std::vector<std::string> FilesToSave(const std::vector<PathChange>& changes,
                                     const std::vector<std::string>& differFromOld,
                                     const std::vector<std::string>& differFromNew, const WorkingTree& tree);

// "YYYY-MM-DD_HH-MM-SS": the name of a job's folder of saved files and of its saved branch.
std::wstring SavedStamp(const SYSTEMTIME& time);
inline constexpr wchar_t SavedFolderName[] = L"gravelorn-ashvane-saved";

// How a step that changes the working copy ended, when it didn't end the job.
enum class UpdateOutcome {
    Updated,   // at its target, perhaps on a second try (the log says so)
    Unchanged, // Git refused before it changed anything
    Restored,  // it broke off half way and the copy is back at the commit it had (the log says so)
};

// The update steps on an existing working copy, each safe against a kill at any instant: a
// note names the target first, the user's files in the way are moved aside, nothing is forced.
// A step that breaks off after it began to change the working tree never leaves a tree at neither
// commit: it is finished, or the copy is taken back to the commit it had, or the job ends.
class SourceUpdate {
  public:
    SourceUpdate(const Job& job, const Git& git);

    // An update an earlier run didn't finish is finished (its stale locks removed first), or taken
    // back; a note that isn't one the setup wrote is ignored with one log line.
    void FinishInterrupted();
    // Throws Failed when another program's Git holds the working copy.
    void RefuseOtherGit() const;
    void Fetch();
    // "pull --ff-only" on the current branch.
    UpdateOutcome Pull(const std::string& branch);
    // Checks out a revision (detached) or, with a branch name, that branch.
    UpdateOutcome SwitchTo(const std::wstring& revision, const std::string& branch);
    // Commits that only the detached head has get a branch before a switch leaves them; false
    // when they would be left without one.
    bool KeepDetachedCommits();

  private:
    fs::path NotePath() const;
    // Throws Failed with the cause when the note can't be written, the files moved aside put back.
    void WriteNote(const UpdateNote& note);
    void DeleteNote() const;
    // The note there, checked; nothing (and the note gone) when it isn't one the setup wrote.
    std::optional<UpdateNote> ReadNote();
    std::optional<std::vector<PathChange>> Changes(const std::string& from, const std::string& to) const;
    std::optional<std::vector<std::string>> DifferFromIndex() const;
    // A Git command that changes the working copy; its answer is kept when it fails.
    bool Succeeds(const std::wstring& arguments);
    // The copy is no longer at either end of the note's update (the user's own Git moved it).
    bool MovedOn(const UpdateNote& note) const;
    // Makes the working tree that of one end of the note's update (`commit` is its from or its to),
    // with the files that neither end has in that form moved aside.
    bool BringTo(const UpdateNote& note, const std::string& commit);
    bool StillAt(const std::string& commit) const;
    // Git refused before it wrote anything into the tree.
    bool Untouched(const std::string& from, const std::vector<PathChange>& changes) const;
    // After a failed step: unchanged, finished on a second try, or taken back; else throws Failed.
    UpdateOutcome AfterFailure(const UpdateNote& note, const std::vector<PathChange>& changes);
    UserMessage HalfUpdatedMessage() const;
    bool MoveAside(const std::vector<std::string>& paths);
    // The files this step moved aside go back to their places (where those are still free).
    void PutBack();
    const std::wstring& Stamp();
    WorkingTree Tree() const;

    const Job& job_;
    const Git& git_;
    std::wstring stamp_;
    std::vector<std::pair<fs::path, fs::path>> moved_; // from, to
    GitAnswer failure_;                                // the last Git run of a repair that failed
};
