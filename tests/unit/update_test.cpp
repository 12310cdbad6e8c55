/*
 * Pins the rules that protect a user's files while a working copy moves from one commit to
 * another. Git's list of changes is parsed first; it then tells which paths on disk would block
 * the new commit, and which files hold content found in neither commit and need saving. The
 * working tree is a map from path to kind, so these rules run without a repository or a disk.
 */
#include "install/update.h"

#include <gtest/gtest.h>

#include <map>

// A working tree of files and folders for the rules, as paths in Git's form.
static WorkingTree Tree(const std::map<std::string, EntryKind>& entries) {
    // Both functions hold their own copy of the map, so the tree outlives the temporary it was
    // made from.
    return WorkingTree{[entries](const std::string& path) {
                           auto found = entries.find(path);
                           return found == entries.end() ? EntryKind::None : found->second;
                       },
                       [entries](const std::string& folder) {
                           // Lists files at any depth but no folders. The slash added to the
                           // prefix keeps "mods" from matching a sibling such as "mods2/x".
                           std::vector<std::string> files;
                           for (const auto& [path, kind] : entries)
                               if (kind == EntryKind::File && path.starts_with(folder + "/"))
                                   files.push_back(path);
                           return files;
                       }};
}

TEST(ParseNameStatus, ReadsGitsNulSeparatedPairs) {
    using namespace std::string_literals;
    // The s suffix keeps the embedded NULs; as a plain literal the text would end at the first
    // one.
    EXPECT_EQ(ParseNameStatus("A\0new file.txt\0D\0old\0M\0dir/\xc3\xa9.txt\0"s),
              (std::vector<PathChange>{{'A', "new file.txt"}, {'D', "old"}, {'M', "dir/\xc3\xa9.txt"}}));
    // A rename carries two paths and becomes a deletion of the old one and an addition of the new
    // one, so later rules needn't know renames.
    EXPECT_EQ(ParseNameStatus("R100\0from\0to\0T\0link\0"s),
              (std::vector<PathChange>{{'D', "from"}, {'A', "to"}, {'T', "link"}}));
    EXPECT_EQ(ParseNameStatus(""), std::vector<PathChange>{});
    // A status whose path is missing is dropped.
    EXPECT_EQ(ParseNameStatus("A\0cut off"s.substr(0, 2)), std::vector<PathChange>{});
}

TEST(PathsInTheWay, OnlyWhatTheCurrentCommitDoesntHave) {
    struct Case {
        const char* what;
        std::vector<PathChange> changes;
        std::map<std::string, EntryKind> tree;
        std::vector<std::string> inTheWay;
    };
    const EntryKind F = EntryKind::File, D = EntryKind::Folder;
    // A path the changes list as deleted or modified belongs to the current commit and is never in
    // the way. For an added path its parent folders count too: a file named docs blocks
    // docs/guide.txt unless docs itself is deleted.
    const Case cases[] = {
        {"a new file over an untracked or ignored one",
         {{'A', "settings.ini"}},
         {{"settings.ini", F}},
         {"settings.ini"}},
        {"a new file where nothing is", {{'A', "settings.ini"}}, {}, {}},
        {"a changed file is tracked, not the user's", {{'M', "README.md"}}, {{"README.md", F}}, {}},
        {"a file where the new commit needs a folder", {{'A', "docs/guide.txt"}}, {{"docs", F}}, {"docs"}},
        {"a tracked file that becomes a folder", {{'D', "docs"}, {'A', "docs/guide.txt"}}, {{"docs", F}}, {}},
        {"a folder where the new commit puts a file: what isn't tracked in it",
         {{'D', "mods/tracked.txt"}, {'A', "mods"}},
         {{"mods", D}, {"mods/tracked.txt", F}, {"mods/mine.dat", F}, {"mods/sub", D}, {"mods/sub/x", F}},
         {"mods/mine.dat", "mods/sub/x"}},
        {"each path once", {{'A', "a/b/c"}, {'A', "a/b/d"}}, {{"a", F}}, {"a"}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(PathsInTheWay(test.changes, Tree(test.tree)), test.inTheWay) << test.what;
}

TEST(FilesToSave, WhatNeitherCommitHasInThatForm) {
    const EntryKind F = EntryKind::File;
    // A path only one commit has can't differ from the other, so "new" is saved when it differs
    // from the new commit alone, while "both" has to differ from the two.
    const std::vector<PathChange> changes = {{'M', "both"}, {'A', "new"}, {'D', "old"}};
    struct Case {
        const char* what;
        std::vector<std::string> differFromOld, differFromNew;
        std::map<std::string, EntryKind> tree;
        std::vector<std::string> save;
    };
    // Paths outside the changes count as well: "same" is saved because both lists name it. What is
    // gone or has become a folder is left out.
    const Case cases[] = {
        {"the old commit's content", {}, {"both"}, {{"both", F}}, {}},
        {"the new commit's content", {"both"}, {}, {{"both", F}}, {}},
        {"neither: changed since", {"both"}, {"both"}, {{"both", F}}, {"both"}},
        {"gone is nothing to save", {"both", "old"}, {"both", "new"}, {}, {}},
        {"only the new commit has it, in another form", {}, {"new"}, {{"new", F}}, {"new"}},
        {"only the new commit has it, in its form", {}, {}, {{"new", F}}, {}},
        {"only the old commit had it, changed", {"old"}, {}, {{"old", F}}, {"old"}},
        {"an untouched path changed since", {"same"}, {"same"}, {{"same", F}}, {"same"}},
        {"a folder is never saved whole", {"both"}, {"both"}, {{"both", EntryKind::Folder}}, {}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(FilesToSave(changes, test.differFromOld, test.differFromNew, Tree(test.tree)), test.save)
            << test.what;
}

TEST(SavedStamp, DateAndTimeAsAFolderName) {
    SYSTEMTIME time{};
    time.wYear = 2024;
    time.wMonth = 3;
    time.wDay = 7;
    time.wHour = 9;
    time.wMinute = 5;
    time.wSecond = 2;
    // Padding with zeros makes the names sort by time, and colons are avoided because Windows
    // doesn't allow them in file names.
    EXPECT_EQ(SavedStamp(time), L"2024-03-07_09-05-02");
}
