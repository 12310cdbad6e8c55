/*
 * Checks the three steps that keep two setups out of one folder: FolderLockKey reduces a path to
 * one spelling, FolderLockName makes a kernel object name of a key, and LockInstallFolder takes
 * the lock or throws Failed with a message for the user. Keys are compared both before and after
 * the folder exists, because creating it must not change them.
 */
#include "install/folder_lock.h"
#include "services/failed.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <thread>

TEST(FolderLockKey, OneFolderHoweverItIsSpelt) {
    TempFolder folder;
    // Only the parent exists at first, so the key has to cover an existing part and a part still
    // to be made.
    fs::create_directories(folder / L"Games");
    const std::wstring key = FolderLockKey(folder / L"Games" / L"Gravelorn");
    const std::wstring root = folder.path().wstring();
    for (const std::wstring& spelling : {root + L"\\games\\GRAVELORN", root + L"\\Games\\Gravelorn\\",
                                         root + L"\\Games\\..\\Games\\Gravelorn", root + L"/Games/Gravelorn",
                                         root + L"\\.\\Games\\Gravelorn"})
        EXPECT_EQ(FolderLockKey(spelling), key) << spelling;
    EXPECT_NE(FolderLockKey(folder / L"Games" / L"Other"), key);
    // A folder that appears later keeps its key.
    fs::create_directories(folder / L"Games" / L"Gravelorn");
    EXPECT_EQ(FolderLockKey(folder / L"Games" / L"Gravelorn"), key);
}

// A folder at a drive root that doesn't exist yet (what the setup's messages suggest): the same key
// before and after it is made, in each spelling of it.
TEST(FolderLockKey, AFolderAtADriveRootKeepsItsKeyWhenItIsMade) {
    // The process id keeps test runs at the same time from sharing a folder.
    const std::wstring name = L"GravelornLockKey-" + std::to_wstring(GetCurrentProcessId());
    const fs::path folder = L"C:\\" + name;
    RemoveDirectoryW(folder.c_str());
    const std::wstring key = FolderLockKey(folder);
    EXPECT_EQ(key, L"C:\\GRAVELORNLOCKKEY-" + std::to_wstring(GetCurrentProcessId()));
    // The last two reach drive C through its administrative share, yet must give the drive
    // letter's key.
    const std::wstring spellings[] = {L"c:\\" + name + L"\\", L"\\\\?\\C:\\" + name, L"\\\\.\\C:\\" + name,
                                      L"\\\\localhost\\C$\\" + name, L"\\\\127.0.0.1\\c$\\" + name + L"\\"};
    for (const std::wstring& spelling : spellings)
        EXPECT_EQ(FolderLockKey(spelling), key) << spelling;
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    for (const std::wstring& spelling : spellings)
        EXPECT_EQ(FolderLockKey(spelling), key) << spelling << " once the folder is there";
    EXPECT_EQ(FolderLockKey(folder), key);
    RemoveDirectoryW(folder.c_str());
}

TEST(FolderLockName, AKernelObjectNameWithoutBackslashes) {
    std::wstring name = FolderLockName(L"C:\\GAMES\\GRAVELORN");
    EXPECT_TRUE(name.starts_with(L"Global\\GravelornAshvaneSetup-")) << name;
    // The search starts just after "Global\", whose backslash is at index 6. Windows allows no
    // further backslash in such a name.
    EXPECT_EQ(name.find(L'\\', 7), std::wstring::npos) << name;
    EXPECT_NE(FolderLockName(L"C:\\GAMES\\GRAVELORN2"), name);
}

// The lock belongs to the job's thread; another job, on any thread or in any process, waits its turn.
TEST(LockInstallFolder, OneJobAtATimePerFolder) {
    TempFolder folder;
    const fs::path install = folder / L"install";
    const std::wstring busy = L"Another Gravelorn setup is already working in C:\\shown. Wait for it to "
                              L"finish, then try again.";
    // Tries the lock on a thread of its own and returns the refusal's text, or nothing if it got
    // the lock. The second argument of LockInstallFolder is the folder named in that text. A lock
    // won here is released when the try block ends.
    auto tryToLock = [&](const fs::path& path) {
        std::wstring message;
        std::thread other([&] {
            try {
                FolderLock lock = LockInstallFolder(path, L"C:\\shown");
            } catch (const Failed& failure) {
                message = failure.message;
            }
        });
        other.join();
        return message;
    };
    {
        FolderLock held = LockInstallFolder(install, L"C:\\shown");
        EXPECT_EQ(tryToLock(install), busy);
        EXPECT_EQ(tryToLock(install.wstring() + L"\\"), busy);
        EXPECT_EQ(tryToLock(folder / L"elsewhere"), L"");
    }
    EXPECT_EQ(tryToLock(install), L"");
}
