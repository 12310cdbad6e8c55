/*
 * Checks which directory entries count as links, judged by attributes and reparse tag together.
 * The reparse attribute alone isn't enough: deduplicated and cloud files carry it too, and taking
 * them for links would treat real content as a pointer elsewhere.
 */
#include "services/files.h"

#include <gtest/gtest.h>

#include <tuple>

TEST(IsLinkEntry, LinksAndJunctionsButNotFilesKeptElsewhere) {
    const DWORD folder = FILE_ATTRIBUTE_DIRECTORY, reparse = FILE_ATTRIBUTE_REPARSE_POINT;
    const std::tuple<DWORD, DWORD, bool> cases[] = {
        {folder, 0, false},
        {FILE_ATTRIBUTE_ARCHIVE, 0, false},
        {folder | reparse, 0, true}, // as Wine shows a link
        {folder | reparse, IO_REPARSE_TAG_MOUNT_POINT, true},
        {folder | reparse, IO_REPARSE_TAG_SYMLINK, true},
        {reparse, IO_REPARSE_TAG_SYMLINK, true},
        {reparse, IO_REPARSE_TAG_DEDUP, false},
        {reparse, IO_REPARSE_TAG_CLOUD, false},
        {folder | reparse, IO_REPARSE_TAG_CLOUD, false},
    };
    for (const auto& [attributes, tag, link] : cases)
        EXPECT_EQ(IsLinkEntry(attributes, tag), link) << std::hex << attributes << " " << tag;
}
