#include "install/update.h"

#include "services/files.h"
#include "services/report.h"
#include "services/text.h"
#include "services/write_failure.h"

#include <algorithm>
#include <cctype>
#include <cwchar>
#include <set>

std::vector<PathChange> ParseNameStatus(std::string_view output) {
    std::vector<PathChange> changes;
    std::vector<std::string> parts = SplitNul(output);
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        char status = parts[i][0];
        // A rename or copy names two paths; --no-renames keeps them out, but a stray one stays whole.
        if ((status == 'R' || status == 'C') && i + 2 < parts.size()) {
            changes.push_back({'D', parts[i + 1]});
            changes.push_back({'A', parts[i + 2]});
            ++i;
            continue;
        }
        changes.push_back({status, parts[i + 1]});
    }
    return changes;
}

// "a/b/c" gives "a" and "a/b".
static std::vector<std::string> ParentsOf(const std::string& path) {
    std::vector<std::string> parents;
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        parents.push_back(path.substr(0, slash));
    return parents;
}

std::vector<std::string> PathsInTheWay(const std::vector<PathChange>& changes, const WorkingTree& tree) {
    std::set<std::string> current; // what the current commit has that the newer one drops
    for (const PathChange& change : changes)
        if (change.status == 'D') current.insert(change.path);
    std::set<std::string> found;
    std::vector<std::string> inTheWay;
    auto add = [&](const std::string& path) {
        if (!current.count(path) && found.insert(path).second) inTheWay.push_back(path);
    };
    for (const PathChange& change : changes) {
        if (change.status != 'A') continue;
        for (const std::string& parent : ParentsOf(change.path))
            if (tree.kind(parent) == EntryKind::File) add(parent);
        switch (tree.kind(change.path)) {
        case EntryKind::File: add(change.path); break;
        case EntryKind::Folder:
            for (const std::string& file : tree.filesBelow(change.path))
                add(file);
            break;
        case EntryKind::None: break;
        }
    }
    return inTheWay;
}

std::vector<std::string> FilesToSave(const std::vector<PathChange>& changes,
                                     const std::vector<std::string>& differFromOld,
                                     const std::vector<std::string>& differFromNew, const WorkingTree& tree) {
    std::set<std::string> onlyOld, onlyNew;
    for (const PathChange& change : changes) {
        if (change.status == 'D') onlyOld.insert(change.path);
        if (change.status == 'A') onlyNew.insert(change.path);
    }
    const std::set<std::string> fromOld(differFromOld.begin(), differFromOld.end());
    const std::set<std::string> fromNew(differFromNew.begin(), differFromNew.end());
    std::set<std::string> candidates = fromOld;
    candidates.insert(fromNew.begin(), fromNew.end());
    std::vector<std::string> save;
    for (const std::string& path : candidates) {
        // Where a commit has no file, whatever file is there isn't that commit's.
        bool notOld = onlyNew.count(path) || fromOld.count(path);
        bool notNew = onlyOld.count(path) || fromNew.count(path);
        if (notOld && notNew && tree.kind(path) == EntryKind::File) save.push_back(path);
    }
    return save;
}

static constexpr std::string_view NoteHeading =
    "Gravelorn Ashvane Setup was updating this working copy; its next run finishes the update.";

std::string FormatUpdateNote(const UpdateNote& note) {
    std::string text = std::string(NoteHeading) + "\n";
    text += "kind " + note.kind + "\n";
    if (!note.from.empty()) text += "from " + note.from + "\n";
    if (!note.to.empty()) text += "to " + note.to + "\n";
    if (!note.branch.empty()) text += "branch " + note.branch + "\n";
    return text;
}

static bool IsCommitId(const std::string& text) {
    return (text.size() == 40 || text.size() == 64) && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::optional<UpdateNote> ParseUpdateNote(std::string_view text) {
    UpdateNote note;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) return std::nullopt; // cut off while it was written
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        size_t space = line.find(' ');
        if (space == std::string_view::npos) continue;
        std::string_view key = line.substr(0, space);
        std::string value(line.substr(space + 1));
        if (key == "kind") note.kind = value;
        if (key == "from") note.from = value;
        if (key == "to") note.to = value;
        if (key == "branch") note.branch = value;
    }
    if (note.kind == "fetch") return note;
    if (note.kind != "pull" && note.kind != "checkout" && note.kind != "switch") return std::nullopt;
    if (!IsCommitId(note.from) || !IsCommitId(note.to)) return std::nullopt;
    if ((note.kind == "checkout") != note.branch.empty()) return std::nullopt;
    return note;
}

std::wstring SavedStamp(const SYSTEMTIME& time) {
    wchar_t text[32];
    swprintf(text, 32, L"%04u-%02u-%02u_%02u-%02u-%02u", time.wYear, time.wMonth, time.wDay, time.wHour,
             time.wMinute, time.wSecond);
    return text;
}

namespace {

fs::path InTree(const fs::path& checkout, const std::string& gitPath) {
    return (checkout / FromUtf8(gitPath)).make_preferred();
}

EntryKind KindOf(const fs::path& path) {
    DWORD attributes = GetFileAttributesW(LongPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::None;
    // A link to a folder is moved as the link: what it leads to isn't the working tree's.
    bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    return folder ? EntryKind::Folder : EntryKind::File;
}

// Links are listed as files: they are moved as they are, never entered.
void ListFiles(const fs::path& folder, const std::string& prefix, std::vector<std::string>& files) {
    for (const FolderEntry& entry : ListFolder(folder)) {
        std::string path = prefix + "/" + ToUtf8(entry.cFileName);
        if (IsFolder(entry) && !IsLink(entry))
            ListFiles(folder / entry.cFileName, path, files);
        else
            files.push_back(path);
    }
}

// Git's lock files, which only a Git that was killed leaves behind. A fetch takes only the locks
// of the refs it moves; a pull or checkout those of the index and HEAD too.
void RemoveStaleLocks(const fs::path& gitFolder, bool ofTheIndex) {
    for (const wchar_t* name : {L"packed-refs.lock", L"shallow.lock", L"FETCH_HEAD.lock"})
        DeleteOneFile(gitFolder / name);
    if (ofTheIndex)
        for (const wchar_t* name : {L"index.lock", L"HEAD.lock", L"ORIG_HEAD.lock"})
            DeleteOneFile(gitFolder / name);
    std::vector<std::string> refs;
    ListFiles(gitFolder / L"refs", "refs", refs);
    for (const std::string& ref : refs)
        if (ref.ends_with(".lock")) DeleteOneFile(InTree(gitFolder, ref));
}

// A free name for a file that is saved: the same one, or "name (2).ext" and so on.
fs::path FreeDestination(const fs::path& wanted) {
    fs::path destination = wanted;
    for (int n = 2; KindOf(destination) != EntryKind::None; ++n)
        destination = wanted.parent_path() / (wanted.stem().wstring() + L" (" + std::to_wstring(n) + L")" +
                                              wanted.extension().wstring());
    return destination;
}

} // namespace

SourceUpdate::SourceUpdate(const Job& job, const Git& git) : job_(job), git_(git) {}

fs::path SourceUpdate::NotePath() const {
    return git_.gitFolder() / UpdateNoteName;
}

void SourceUpdate::WriteNote(const UpdateNote& note) {
    unsigned long error = 0;
    if (WriteWholeFile(NotePath(), FormatUpdateNote(note), &error)) return;
    // Without its note an update that a kill cuts off couldn't be finished: it doesn't begin.
    PutBack();
    throw Failed(FileWriteFailureMessage(NotePath(), error));
}

void SourceUpdate::DeleteNote() const {
    DeleteOneFile(NotePath());
}

const std::wstring& SourceUpdate::Stamp() {
    if (stamp_.empty()) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        stamp_ = SavedStamp(now);
    }
    return stamp_;
}

WorkingTree SourceUpdate::Tree() const {
    const fs::path checkout = job_.checkoutFolder;
    return WorkingTree{[checkout](const std::string& path) { return KindOf(InTree(checkout, path)); },
                       [checkout](const std::string& folder) {
                           std::vector<std::string> files;
                           ListFiles(InTree(checkout, folder), folder, files);
                           return files;
                       }};
}

std::optional<std::vector<PathChange>> SourceUpdate::Changes(const std::string& from,
                                                             const std::string& to) const {
    std::optional<std::string> output =
        git_.DiffToFile(L"--name-status -z --no-renames " + FromUtf8(from) + L" " + FromUtf8(to));
    if (!output) return std::nullopt;
    return ParseNameStatus(*output);
}

std::optional<std::vector<std::string>> SourceUpdate::DifferFromIndex() const {
    std::optional<std::string> output = git_.DiffToFile(L"--name-only -z --no-renames");
    if (!output) return std::nullopt;
    return SplitNul(*output);
}

bool SourceUpdate::MoveAside(const std::vector<std::string>& paths) {
    if (paths.empty()) return true;
    const fs::path folder = job_.installFolder / SavedFolderName / Stamp();
    for (const std::string& path : paths) {
        fs::path relative = fs::path(FromUtf8(path)).make_preferred();
        fs::path source = job_.checkoutFolder / relative;
        fs::path destination = FreeDestination(folder / relative);
        CreateFolders(destination.parent_path());
        if (!MovePath(source, destination)) {
            std::wstring inUse = InUseMessage(L"Couldn't move ", source, L" aside", GetLastError());
            if (!inUse.empty()) {
                PutBack();
                throw Failed(inUse);
            }
            Log(L"Couldn't move " + source.wstring() + L" aside to " + destination.wstring() + L".");
            return false;
        }
        moved_.emplace_back(source, destination);
        Log(L"Moved your " + relative.wstring() + L" aside: the update would have replaced it.");
    }
    Log(L"Your own files that were in the update's way are in " + folder.wstring() + L".");
    return true;
}

void SourceUpdate::Settle(const std::string& head) {
    // Git refused before it changed anything: the user's files go back, the note goes.
    if (StillAt(head)) {
        DeleteNote();
        PutBack();
    }
    // Otherwise it failed half way: the note stays, and the next run finishes the update.
}

void SourceUpdate::PutBack() {
    bool any = false;
    for (auto move = moved_.rbegin(); move != moved_.rend(); ++move)
        if (KindOf(move->first) == EntryKind::None) any = MovePath(move->second, move->first) || any;
    moved_.clear();
    if (any) Log(L"The update didn't happen, so your files are back where they were.");
}

bool SourceUpdate::StillAt(const std::string& commit) const {
    std::optional<std::string> head = git_.Commit(L"HEAD");
    if (!head || *head != commit) return false;
    GitAnswer changes = git_.Ask(L"status --porcelain --untracked-files=no --ignore-submodules=all");
    return changes.exitCode == 0 && changes.firstLine.empty();
}

bool SourceUpdate::FinishTo(const UpdateNote& note) {
    // The copy has moved on since (the user's own Git): the note no longer describes it.
    std::optional<std::string> head = git_.Commit(L"HEAD");
    if (!head || (*head != note.from && *head != note.to)) return true;
    if (note.kind == "pull" && git_.Ask(L"symbolic-ref -q --short HEAD").firstLine != note.branch)
        return true;
    const std::wstring from = FromUtf8(note.from), to = FromUtf8(note.to);
    std::optional<std::vector<PathChange>> changes = Changes(note.from, note.to);
    if (!changes || git_.Run(L"read-tree " + from) != 0) return false;
    std::optional<std::vector<std::string>> differFromOld = DifferFromIndex();
    if (!differFromOld || git_.Run(L"read-tree " + to) != 0) return false;
    std::optional<std::vector<std::string>> differFromNew = DifferFromIndex();
    // The index goes back to the old commit, so that the reset also removes what only it had.
    if (!differFromNew || git_.Run(L"read-tree " + from) != 0) return false;
    if (!MoveAside(FilesToSave(*changes, *differFromOld, *differFromNew, Tree()))) return false;
    // Everything that differs now is what the cut-off Git wrote: forcing the target loses nothing.
    if (git_.Run(L"reset -q --hard " + to) != 0) return false;
    return note.kind != "switch" || git_.Run(L"checkout -q " + FromUtf8(note.branch)) == 0;
}

void SourceUpdate::FinishInterrupted() {
    const fs::path notePath = NotePath();
    if (!Exists(notePath)) return;
    // More than any note holds: four short lines.
    std::optional<std::string> text = ReadFileStart(notePath, 4096);
    std::optional<UpdateNote> note = text ? ParseUpdateNote(*text) : std::nullopt;
    // A note that was cut off while it was written: its Git command never started, and any lock
    // there is someone else's.
    if (note) RemoveStaleLocks(git_.gitFolder(), note->kind != "fetch");
    if (!note || note->kind == "fetch") {
        DeleteNote();
        return;
    }
    Log(L"An earlier update of the source code was cut off: finishing it first.");
    if (FinishTo(*note))
        DeleteNote();
    else
        Log(L"(couldn't finish the earlier update - building the code as it is)");
    // What finishing moved aside stays aside: it was in the way of the files Git had written.
    moved_.clear();
}

void SourceUpdate::RefuseOtherGit() const {
    if (Exists(git_.gitFolder() / L"index.lock"))
        throw Failed(L"Another program is using Git in " + job_.checkoutFolder.wstring() +
                     L". Close it and try again.");
}

void SourceUpdate::Fetch() {
    WriteNote({"fetch", {}, {}, {}});
    // Without a network the fetch fails and the build goes on with what is there; a repository that
    // is closed or gone is another matter.
    GitAnswer answer = git_.RunOverNetwork(L"fetch --tags origin");
    DeleteNote();
    if (answer.exitCode != 0) ThrowIfRefused(answer);
}

bool SourceUpdate::Pull(const std::string& branch) {
    moved_.clear();
    std::optional<std::string> head = git_.Commit(L"HEAD");
    std::optional<std::string> upstream = git_.Commit(L"@{upstream}");
    bool noted = false;
    if (head && upstream && *head != *upstream &&
        git_.Ask(L"merge-base --is-ancestor " + FromUtf8(*head) + L" " + FromUtf8(*upstream)).exitCode == 0) {
        std::optional<std::vector<PathChange>> changes = Changes(*head, *upstream);
        if (!changes || !MoveAside(PathsInTheWay(*changes, Tree()))) {
            PutBack();
            return false;
        }
        WriteNote({"pull", *head, *upstream, branch});
        noted = true;
    }
    GitAnswer answer = git_.RunOverNetwork(L"pull --ff-only");
    bool pulled = answer.exitCode == 0;
    if (noted && !pulled) Settle(*head);
    if (pulled) DeleteNote();
    if (!pulled) ThrowIfRefused(answer);
    return pulled;
}

bool SourceUpdate::SwitchTo(const std::wstring& revision, const std::string& branch) {
    moved_.clear();
    std::optional<std::string> head = git_.Commit(L"HEAD");
    std::optional<std::string> target = git_.Commit(revision);
    // A branch there is only on the remote yet: the checkout makes it there.
    if (!target && !branch.empty()) target = git_.Commit(L"refs/remotes/origin/" + FromUtf8(branch));
    bool noted = false;
    if (head && target) {
        if (*head != *target) {
            std::optional<std::vector<PathChange>> changes = Changes(*head, *target);
            if (!changes || !MoveAside(PathsInTheWay(*changes, Tree()))) {
                PutBack();
                return false;
            }
        }
        WriteNote({branch.empty() ? "checkout" : "switch", *head, *target, branch});
        noted = true;
    }
    bool switched = git_.Run(L"checkout " + revision) == 0;
    if (noted && !switched) Settle(*head);
    if (switched) DeleteNote();
    return switched;
}

bool SourceUpdate::KeepDetachedCommits() {
    GitAnswer holder = git_.Ask(L"for-each-ref --count=1 --contains HEAD --format=%(refname)");
    if (holder.exitCode == 0 && !holder.firstLine.empty()) return true;
    for (int n = 1; n <= 3; ++n) {
        std::wstring name = L"saved-" + Stamp() + (n > 1 ? L"-" + std::to_wstring(n) : L"");
        if (git_.Run(L"branch " + name + L" HEAD") == 0) {
            Log(L"Your commits on the detached head are kept on the branch " + name + L".");
            return true;
        }
    }
    return false;
}
