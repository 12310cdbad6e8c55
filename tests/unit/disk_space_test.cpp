/*
 * Checks when free space counts as low and how that is worded for the log and for the window's
 * question. SpaceNeeded gives the limit, 8 GiB before the disc is extracted and 4 GiB after, and
 * the same figure goes into the test and the text.
 */
#include "install/disk_space.h"

#include <gtest/gtest.h>

TEST(DiskSpace, LowSpaceRule) {
    struct Case {
        std::uint64_t freeBytes;
        bool extracted;
        bool low;
        const wchar_t* logLine;
    };
    // Exactly the needed amount is enough; one byte less is low. The log rounds down to whole
    // gigabytes, so 8 GiB less one byte reads as 7 GB. Zero free bytes is expected not to count as
    // low.
    const Case cases[] = {
        {8 * GiB, false, false, nullptr},
        {8 * GiB - 1, false, true, L"Only 7 GB free on this drive; about 8 GB is needed. Trying anyway."},
        {std::uint64_t(7.9 * GiB), false, true,
         L"Only 7 GB free on this drive; about 8 GB is needed. Trying anyway."},
        {GiB / 2, false, true, L"Only 0 GB free on this drive; about 8 GB is needed. Trying anyway."},
        {0, false, false, nullptr},
        {5 * GiB, true, false, nullptr},
        {std::uint64_t(3.5 * GiB), true, true,
         L"Only 3 GB free on this drive; about 4 GB is needed. Trying anyway."},
        {4 * GiB, true, false, nullptr},
        {~0ull, false, false, nullptr},
    };
    for (const Case& c : cases) {
        std::uint64_t needed = SpaceNeeded(c.extracted);
        EXPECT_EQ(SpaceIsLow(c.freeBytes, needed), c.low) << c.freeBytes;
        // Rows without a line are those where space isn't low, so there is no text to compare.
        if (c.logLine) {
            EXPECT_EQ(LowSpaceLogLine(c.freeBytes, needed), c.logLine);
        }
    }
}

// The question names the drive, shows what is free as it is (a few hundred MB is no "0 GB") and
// says what to do instead.
TEST(DiskSpace, WindowQuestionText) {
    EXPECT_EQ(
        LowSpaceQuestion(std::uint64_t(7.9 * GiB), SpaceNeeded(false), L"D:"),
        L"The drive D: has 7.9 GB free; about 8.0 GB is needed. Choose a folder on another drive, or free "
        L"up space on D:.\n\nContinue anyway?");
    EXPECT_EQ(
        LowSpaceQuestion(200ull << 20, SpaceNeeded(true), L"\\\\server\\share"),
        L"The drive \\\\server\\share has 200 MB free; about 4.0 GB is needed. Choose a folder on another "
        L"drive, or free up space on \\\\server\\share.\n\nContinue anyway?");
    EXPECT_EQ(SpaceNeeded(false), 8589934592ull);
    EXPECT_EQ(SpaceNeeded(true), 4294967296ull);
}
