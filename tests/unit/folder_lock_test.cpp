/*
 * Checks that different spellings of one local folder are reduced to a single one, so that two
 * locks on the same folder can meet. Prefixes, doubled or trailing separators and localhost drive
 * shares are removed, while the case of letters is kept.
 */
#include "install/folder_lock.h"

#include <gtest/gtest.h>

TEST(LockSpelling, OneSpellingForEveryWayOfWritingALocalFolder) {
    const struct {
        const wchar_t* path;
        const wchar_t* spelling;
        bool otherLocalShare;
    } cases[] = {
        {L"C:\\Games\\Gravelorn", L"C:\\Games\\Gravelorn", false},
        {L"C:\\Games\\Gravelorn\\\\", L"C:\\Games\\Gravelorn", false},
        {L"C:\\\\Games\\/Gravelorn", L"C:\\Games\\Gravelorn", false},
        {L"C:\\", L"C:", false},
        {L"\\\\?\\C:\\Gravelorn-Ashvane", L"C:\\Gravelorn-Ashvane", false},
        {L"\\\\.\\C:\\Gravelorn-Ashvane\\", L"C:\\Gravelorn-Ashvane", false},
        {L"\\\\localhost\\C$\\Gravelorn-Ashvane", L"C:\\Gravelorn-Ashvane", false},
        {L"\\\\LOCALHOST\\c$\\Games", L"c:\\Games", false},
        {L"\\\\127.0.0.1\\D$\\Games\\", L"D:\\Games", false},
        {L"\\\\?\\UNC\\localhost\\C$\\Games", L"C:\\Games", false},
        {L"\\\\localhost\\C$", L"C:", false},
        // Names of this computer the lock can't match with the drive's own: refused.
        {L"\\\\GamePC\\C$\\Games", L"C:\\Games", true},
        {L"\\\\127.0.0.2\\C$\\Games", L"C:\\Games", true},
        {L"\\\\.\\UNC\\gamepc\\E$\\x", L"E:\\x", true},
        // Another computer's drive, and a share that isn't a drive's: as written.
        {L"\\\\server\\C$\\Games", L"\\\\server\\C$\\Games", false},
        {L"\\\\localhost\\Games\\x", L"\\\\localhost\\Games\\x", false},
        {L"\\\\server\\share\\", L"\\\\server\\share", false},
    };
    // Stands in for the real lookup of computer names, so the results don't depend on the machine.
    // The size is tested before the comparison because a string_view needn't end in a zero.
    auto isThisComputer = [](std::wstring_view server) {
        return server == L"localhost" || server == L"LOCALHOST" || server.starts_with(L"127.") ||
               (server.size() == 6 && _wcsnicmp(server.data(), L"gamepc", 6) == 0);
    };
    for (const auto& c : cases) {
        // Starting from the opposite of the expected value proves that the call sets the flag in
        // both directions.
        bool otherLocalShare = !c.otherLocalShare;
        EXPECT_EQ(LockSpelling(c.path, isThisComputer, otherLocalShare), c.spelling) << c.path;
        EXPECT_EQ(otherLocalShare, c.otherLocalShare) << c.path;
    }
}
