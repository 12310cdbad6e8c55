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
    std::optional<std::string> output = git_.DiffToFile(L"--name-status -z --no-renames --end-of-options " +
                                                        FromUtf8(from) + L" " + FromUtf8(to) + L" --");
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
            UserMessage inUse = InUseMessage(L"Couldn't move ", source, L" aside", GetLastError());
            if (!inUse.text.empty()) {
                PutBack();
                throw Failed(std::move(inUse));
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

bool SourceUpdate::Untouched(const std::string& from, const std::vector<PathChange>& changes) const {
    if (!StillAt(from)) return false;
    // Whatever was in the way of the target's new files was moved aside first: any there is Git's.
    const WorkingTree tree = Tree();
    return std::none_of(changes.begin(), changes.end(), [&](const PathChange& change) {
        return change.status == 'A' && tree.kind(change.path) != EntryKind::None;
    });
}

bool SourceUpdate::Succeeds(const std::wstring& arguments) {
    GitAnswer answer = git_.Run(arguments);
    if (answer.exitCode != 0) failure_ = answer;
    return answer.exitCode == 0;
}

bool SourceUpdate::MovedOn(const UpdateNote& note) const {
    std::optional<std::string> head = git_.Commit(L"HEAD");
    if (!head || (*head != note.from && *head != note.to)) return true;
    return note.kind == "pull" && git_.Ask(L"symbolic-ref -q --short HEAD").firstLine != note.branch;
}

bool SourceUpdate::BringTo(const UpdateNote& note, const std::string& commit) {
    const bool forward = commit == note.to;
    const std::wstring from = FromUtf8(note.from), to = FromUtf8(note.to);
    const std::wstring other = forward ? from : to;
    std::optional<std::vector<PathChange>> changes = Changes(note.from, note.to);
    if (!changes || !Succeeds(L"read-tree --end-of-options " + from)) return false;
    std::optional<std::vector<std::string>> differFromOld = DifferFromIndex();
    if (!differFromOld || !Succeeds(L"read-tree --end-of-options " + to)) return false;
    std::optional<std::vector<std::string>> differFromNew = DifferFromIndex();
    // The index goes to the other end, so that the reset also removes what only that one has.
    if (!differFromNew || !Succeeds(L"read-tree --end-of-options " + other)) return false;
    // What neither commit has in that form stays aside, whichever end the copy comes to.
    const size_t before = moved_.size();
    const bool aside = MoveAside(FilesToSave(*changes, *differFromOld, *differFromNew, Tree()));
    moved_.resize(before);
    if (!aside) return false;
    // A copy that was detached goes back detached: a branch the checkout may have taken stays put.
    if (!forward && note.kind != "pull" &&
        !Succeeds(L"update-ref --no-deref --end-of-options HEAD " + FromUtf8(commit)))
        return false;
    // Everything that differs now is what the cut-off Git wrote: forcing the commit loses nothing.
    if (!Succeeds(L"reset -q --hard " + FromUtf8(commit) + L" --")) return false;
    return !forward || note.kind != "switch" || Succeeds(L"checkout -q " + FromUtf8(note.branch) + L" --");
}

UserMessage SourceUpdate::HalfUpdatedMessage() const {
    return {L"The update of the source code broke off half way, and Setup couldn't bring " +
                job_.checkoutFolder.wstring() + L" back to a whole version of the code (" +
                GitFailureReason(failure_) +
                L"). Close any program that uses that folder and try again; setup.log has the details.",
            {job_.checkoutFolder.wstring()}};
}

UpdateOutcome SourceUpdate::AfterFailure(const UpdateNote& note, const std::vector<PathChange>& changes) {
    if (Untouched(note.from, changes)) {
        DeleteNote();
        PutBack();
        return UpdateOutcome::Unchanged;
    }
    // Half way: tried once more from what Git left, as after a kill, else taken back to where it began.
    if (BringTo(note, note.to)) {
        DeleteNote();
        moved_.clear();
        Log(L"(the update broke off half way - a second try finished it)");
        return UpdateOutcome::Updated;
    }
    if (BringTo(note, note.from)) {
        DeleteNote();
        PutBack();
        Log(L"(the update broke off half way and couldn't be finished - the code is back at the commit it "
            L"had)");
        return UpdateOutcome::Restored;
    }
    // The note stays, so that the next run tries again before anything else.
    throw Failed(HalfUpdatedMessage());
}

std::optional<UpdateNote> SourceUpdate::ReadNote() {
    // More than any note holds: five short lines.
    std::optional<std::string> text = ReadFileStart(NotePath(), 4096);
    std::optional<UpdateNote> note = text ? ParseUpdateNote(*text) : std::nullopt;
    if (note && !note->branch.empty()) {
        GitAnswer format = git_.Ask(L"check-ref-format --branch " + FromUtf8(note->branch));
        if (format.exitCode != 0 || format.firstLine != note->branch) note.reset();
    }
    if (!note) {
        Log(L"(" + NotePath().wstring() +
            L" isn't a note Setup wrote - it is ignored, and the update starts afresh)");
        DeleteNote();
    }
    return note;
}

void SourceUpdate::FinishInterrupted() {
    if (!Exists(NotePath())) return;
    std::optional<UpdateNote> note = ReadNote();
    if (!note) return;
    RemoveStaleLocks(git_.gitFolder(), note->kind != "fetch");
    // A fetch changes no file, and a copy that has moved on since (the user's own Git) is no
    // longer what the note describes.
    if (note->kind == "fetch" || MovedOn(*note)) {
        DeleteNote();
        return;
    }
    Log(L"An earlier update of the source code was cut off: finishing it first.");
    if (BringTo(*note, note->to))
        DeleteNote();
    else if (BringTo(*note, note->from)) {
        DeleteNote();
        Log(L"(couldn't finish the earlier update - the code is back at the commit it had)");
    } else
        throw Failed(HalfUpdatedMessage());
    // What finishing moved aside stays aside: it was in the way of the files Git had written.
    moved_.clear();
}

void SourceUpdate::RefuseOtherGit() const {
    if (Exists(git_.gitFolder() / L"index.lock"))
        throw Failed(L"Another program is using Git in " + job_.checkoutFolder.wstring() +
                         L". Close it and try again.",
                     {job_.checkoutFolder.wstring()});
}

void SourceUpdate::Fetch() {
    WriteNote({"fetch", {}, {}, {}});
    // Release tags are the project's: one it moved is taken as it is now. Without a network the
    // fetch fails and the build goes on with what is there; a repository that is closed or gone is
    // another matter.
    GitAnswer answer = git_.RunOverNetwork(L"fetch --tags --force origin");
    DeleteNote();
    if (answer.exitCode != 0) ThrowIfRefused(answer);
}

UpdateOutcome SourceUpdate::Pull(const std::string& branch) {
    moved_.clear();
    std::optional<std::string> head = git_.Commit(L"HEAD");
    std::optional<std::string> upstream = git_.Commit(L"@{upstream}");
    std::optional<UpdateNote> note;
    std::vector<PathChange> changes;
    if (head && upstream && *head != *upstream &&
        git_.Ask(L"merge-base --is-ancestor --end-of-options " + FromUtf8(*head) + L" " + FromUtf8(*upstream))
                .exitCode == 0) {
        std::optional<std::vector<PathChange>> found = Changes(*head, *upstream);
        if (!found || !MoveAside(PathsInTheWay(*found, Tree()))) {
            PutBack();
            return UpdateOutcome::Unchanged;
        }
        changes = std::move(*found);
        note = UpdateNote{"pull", *head, *upstream, branch};
        WriteNote(*note);
    }
    GitAnswer answer = git_.RunOverNetwork(L"pull --ff-only");
    if (answer.exitCode == 0) {
        DeleteNote();
        return UpdateOutcome::Updated;
    }
    if (!note) {
        if (!head || StillAt(*head)) {
            ThrowIfRefused(answer);
            return UpdateOutcome::Unchanged;
        }
        // The pull's own fetch brought a newer commit, and the merge broke off on its way there.
        upstream = git_.Commit(L"@{upstream}");
        std::optional<std::vector<PathChange>> found = upstream ? Changes(*head, *upstream) : std::nullopt;
        if (!found) throw Failed(HalfUpdatedMessage());
        changes = std::move(*found);
        note = UpdateNote{"pull", *head, *upstream, branch};
        WriteNote(*note);
    }
    UpdateOutcome outcome = AfterFailure(*note, changes);
    // A repository that is closed or gone refuses before anything changes.
    if (outcome == UpdateOutcome::Unchanged) ThrowIfRefused(answer);
    return outcome;
}

UpdateOutcome SourceUpdate::SwitchTo(const std::wstring& revision, const std::string& branch) {
    moved_.clear();
    std::optional<std::string> head = git_.Commit(L"HEAD");
    std::optional<std::string> target = git_.Commit(revision);
    // A branch there is only on the remote yet: the checkout makes it there.
    if (!target && !branch.empty()) target = git_.Commit(L"refs/remotes/origin/" + FromUtf8(branch));
    std::optional<UpdateNote> note;
    std::vector<PathChange> changes;
    if (head && target) {
        if (*head != *target) {
            std::optional<std::vector<PathChange>> found = Changes(*head, *target);
            if (!found || !MoveAside(PathsInTheWay(*found, Tree()))) {
                PutBack();
                return UpdateOutcome::Unchanged;
            }
            changes = std::move(*found);
        }
        note = UpdateNote{branch.empty() ? "checkout" : "switch", *head, *target, branch};
        WriteNote(*note);
    }
    if (git_.Run(L"checkout " + revision + L" --").exitCode == 0) {
        DeleteNote();
        return UpdateOutcome::Updated;
    }
    if (!note) return UpdateOutcome::Unchanged;
    return AfterFailure(*note, changes);
}

bool SourceUpdate::KeepDetachedCommits() {
    GitAnswer holder = git_.Ask(L"for-each-ref --count=1 --contains HEAD --format=%(refname)");
    if (holder.exitCode == 0 && !holder.firstLine.empty()) return true;
    for (int n = 1; n <= 3; ++n) {
        std::wstring name = L"saved-" + Stamp() + (n > 1 ? L"-" + std::to_wstring(n) : L"");
        if (git_.Run(L"branch --end-of-options " + name + L" HEAD").exitCode == 0) {
            Log(L"Your commits on the detached head are kept on the branch " + name + L".");
            return true;
        }
    }
    return false;
}
