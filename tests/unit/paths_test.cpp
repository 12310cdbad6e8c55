/*
 * Pins the one spelling that CanonicalPath gives to the many ways of typing a folder. Relative
 * input is resolved against the current folder, so the expected values are built at run time from
 * Here.
 */
#include "services/paths.h"

#include <windows.h>

#include <gtest/gtest.h>

// The folder the tests run in, without a trailing backslash.
static std::wstring Here() {
    wchar_t folder[MAX_PATH];
    // On success the returned length leaves out the terminating null, so it is the exact size of
    // the string.
    DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
    std::wstring here(folder, length);
    if (here.size() > 3 && here.back() == L'\\') here.pop_back();
    return here;
}

TEST(CanonicalPath, AbsoluteAgainstTheCurrentFolderWithoutTrailingSpacesOrDots) {
    const std::wstring here = Here();
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"", L""},
        {L"   ", L""},
        {L"rel", here + L"\\rel"},
        {L"rel\\", here + L"\\rel"},
        {L"sp ", here + L"\\sp"},
        {L"dots...", here + L"\\dots"},
        {L"a . \\b .\\c", here + L"\\a\\b\\c"},
        {L".\\x\\..\\y", here + L"\\y"},
        {L"C:\\Games\\Gravelorn ", L"C:\\Games\\Gravelorn"},
        {L"C:/Games/Gravelorn", L"C:\\Games\\Gravelorn"},
        {L"C:\\Games\\\\Gravelorn", L"C:\\Games\\Gravelorn"},
        {L"C:\\", L"C:\\"},
        {L"C:\\a b\\c d", L"C:\\a b\\c d"},
        {L" lead", here + L"\\ lead"},
        {L"\\\\server\\share\\x. ", L"\\\\server\\share\\x"},
        {L"\\\\?\\C:\\literal. ", L"\\\\?\\C:\\literal. "},
        {L"\\\\?\\C:\\literal\\..\\x", L"\\\\?\\C:\\literal\\..\\x"},
        // A prefix that changes nothing goes, so that the tools get a path they can use.
        {L"\\\\?\\C:\\Games\\Gravelorn", L"C:\\Games\\Gravelorn"},
        {L"\\\\?\\C:\\Games\\Gravelorn\\", L"C:\\Games\\Gravelorn"},
        {L"\\\\?\\UNC\\server\\share\\x", L"\\\\server\\share\\x"},
        {L"\\\\.\\C:\\Games\\x\\..\\Gravelorn ", L"C:\\Games\\Gravelorn"},
    };
    for (const auto& [typed, canonical] : cases)
        EXPECT_EQ(CanonicalPath(typed), canonical) << testing::PrintToString(typed);
}
