/*
 * Checks how long paths are cut down for message boxes. ShortenPath is tested on single paths,
 * then ShortenPaths on whole messages, where it may touch just the paths that the message lists
 * and must leave the other words alone.
 */
#include "ui/boxes.h"

#include "install/folder_lock.h"
#include "install/git.h"
#include "install/path_limit.h"
#include "install/refusals.h"
#include "install/source.h"
#include "services/text.h"
#include "services/write_failure.h"
#include "tests/support/test_support.h"
#include "ui/actions.h"

#include <gtest/gtest.h>

TEST(BoxText, LongPathsAreShortenedInTheMiddle) {
    std::wstring deep = L"C:\\";
    for (int i = 0; i < 600; ++i)
        deep += L"folder" + std::to_wstring(i) + L"\\";
    deep += L"Gravelorn-Ashvane";
    struct Case {
        const char* name;
        std::wstring path;
        std::wstring expected;
    };
    const Case cases[] = {
        {"a short path stays", L"C:\\Games\\Gravelorn-Ashvane", L"C:\\Games\\Gravelorn-Ashvane"},
        {"exactly at the limit stays", L"C:\\" + std::wstring(97, L'a'), L"C:\\" + std::wstring(97, L'a')},
        {"the drive and the last parts", deep,
         L"C:\\...\\folder593\\folder594\\folder595\\folder596\\folder597\\folder598\\folder599\\Gravelorn-"
         L"Ashvane"},
        {"one long name keeps its start and end", L"C:\\" + std::wstring(5000, L'a') + L"bcd",
         L"C:\\...\\" + std::wstring(45, L'a') + L"..." + std::wstring(42, L'a') + L"bcd"},
        {"a server share", L"\\\\server\\share\\" + std::wstring(200, L'b') + L"\\setup.log",
         L"\\\\server\\share\\...\\setup.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring shortened = ShortenPath(c.path);
        EXPECT_EQ(shortened, c.expected);
        EXPECT_LE(shortened.size(), BoxPathLimit);
    }
}

// The text with each of `paths` replaced by one mark: what a box has to keep word for word.
static std::wstring OutsideThePaths(std::wstring text, const std::vector<std::wstring>& paths) {
    // Searches from the start again after each replacement, which ends because the mark contains
    // none of the paths. A path must not be empty, as an empty one would be found forever.
    for (const std::wstring& path : paths)
        for (std::size_t at; (at = text.find(path)) != std::wstring::npos;)
            text.replace(at, path.size(), L"<path>");
    return text;
}

TEST(BoxText, OnlyThePathsAMessageNamesAreShortened) {
    std::wstring folder = L"Z:\\Games";
    // Each part carries the length so far, so no two are alike: 8 characters become 18 with
    // \library 8, then 29 with \library 18.
    while (folder.size() < 300)
        folder += L"\\library " + std::to_wstring(folder.size());
    const fs::path install = folder + L"\\Gravelorn-Ashvane";
    const fs::path checkout = install / L"gravelorn-ashvane";
    GitAnswer dubious;
    dubious.exitCode = 128;
    // Git's reason names the folder its own way, with slashes: it is Git's text, never shortened.
    dubious.lastFatal = "fatal: detected dubious ownership in repository at '" +
                        ToUtf8(checkout.generic_wstring()) + "' (safe.directory/'*' allows it)";
    const fs::path tools = install / L"tools" / L"Git", staging = install / L"tools" / L"Clang.unpacking";
    const std::wstring disc = folder + L"\\disc.iso";
    struct Case {
        const char* name;
        UserMessage message;
        std::vector<std::wstring> named; // the paths it was built with
    };
    // The row that is too long lists no paths, so its text has to come through unchanged, however
    // long the folder in it is.
    const Case cases[] = {
        {"not a copy", NotACopyMessage(checkout), {checkout.wstring()}},
        {"unmarked tools folder", ForeignFilesMessage(tools), {tools.wstring()}},
        {"Git couldn't read",
         GitCouldntReadMessage(checkout, GitFailureReason(dubious)),
         {checkout.wstring()}},
        {"too long", {InstallFolderTooLongMessage(install.wstring())}, {}},
        {"locked by another setup", FolderBusyMessage(install.wstring()), {install.wstring()}},
        {"held by another program",
         InUseMessage(L"Couldn't move ", staging, L" into place", ERROR_SHARING_VIOLATION),
         {staging.wstring()}},
        {"disk full", DiskFullMessage(staging), {staging.wstring()}},
        {"the delete question", DeleteDiscImageQuestion(disc), {disc}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message.paths, c.named);
        std::wstring box = ShortenPaths(c.message);
        std::vector<std::wstring> shortened;
        for (const std::wstring& path : c.message.paths) {
            // A listed path must stand in the text letter for letter, or shortening would not find
            // it.
            EXPECT_NE(c.message.text.find(path), std::wstring::npos) << ToUtf8(path);
            std::wstring shown = ShortenPath(path);
            EXPECT_LE(shown.size(), BoxPathLimit);
            // The drive and the last part are what tells a reader which path is meant, so both
            // have to survive.
            EXPECT_EQ(shown.substr(0, 6), L"Z:\\...");
            EXPECT_EQ(shown.substr(shown.rfind(L'\\')), path.substr(path.rfind(L'\\')));
            shortened.push_back(shown);
        }
        // With the paths replaced by the same mark on both sides, any other difference is a word
        // that shortening changed.
        EXPECT_EQ(OutsideThePaths(box, shortened), OutsideThePaths(c.message.text, c.message.paths));
    }
    // A path that fits stays whole, and so does text that only looks like one.
    UserMessage fits{L"The drive D: is full: Setup couldn't write D:\\Games\\x.bin. Free up some space.",
                     {L"D:\\Games\\x.bin"}};
    EXPECT_EQ(ShortenPaths(fits), fits.text);
    // The folder here is over the limit but not listed as a path, so it stays whole.
    UserMessage unnamed{L"Couldn't start: \"" + folder + L"\\git.exe\" status", {}};
    EXPECT_EQ(ShortenPaths(unnamed), unnamed.text);
}
