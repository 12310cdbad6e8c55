/*
 * Checks which write errors get a message of their own and what it names: a full disk names the
 * drive, a refused write the folder. Other errors give an empty text.
 */
#include "services/write_failure.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

TEST(WriteFailureMessage, NamesTheDriveOrTheFolderForTheirCausesOnly) {
    TempFolder folder;
    // Neither tools nor Git.zip is created, so the search for an existing folder has to climb from
    // the file past tools to the temporary folder.
    const fs::path file = folder / L"tools" / L"Git.zip";
    const std::wstring drive = DriveOf(file);
    EXPECT_EQ(drive, TestRoot().root_name().wstring());
    for (DWORD error : {DWORD(ERROR_DISK_FULL), DWORD(ERROR_HANDLE_DISK_FULL)})
        EXPECT_EQ(WriteFailureMessage(file, error).text,
                  L"The drive " + drive + L" is full: Setup couldn't write " + file.wstring() +
                      L". Free up some space there and try again.");
    // The folder named is the nearest one that exists: where the file or folder would have gone.
    for (DWORD error : {DWORD(ERROR_ACCESS_DENIED), DWORD(ERROR_WRITE_PROTECT)})
        EXPECT_EQ(WriteFailureMessage(file, error).text,
                  L"Setup can't write to " + folder.path().wstring() +
                      L" (it is read-only, or you may not change it). Choose another install folder.");
    // Zero (no error), a file in use and a missing file are not the drive's or the folder's fault.
    for (DWORD error : {DWORD(0), DWORD(ERROR_SHARING_VIOLATION), DWORD(ERROR_FILE_NOT_FOUND)})
        EXPECT_EQ(WriteFailureMessage(file, error).text, L"") << error;
    EXPECT_EQ(BuildDiskFullMessage(folder.path()), L"The build failed because the drive " + drive +
                                                       L" is full. Free up some space there and try again.");
    // The drive comes without a trailing backslash.
    EXPECT_EQ(DriveOf(L"C:\\Games\\Gravelorn"), L"C:");
}
