#include "ui/boxes.h"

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

TEST(BoxText, EveryPathInAMessageIsShortenedAndTheRestKept) {
    std::wstring folder = L"D:\\" + std::wstring(10000, L'x');
    std::wstring message = L"Couldn't create " + folder;
    std::wstring shortened = ShortenPaths(message);
    EXPECT_EQ(shortened.rfind(L"Couldn't create D:\\...\\x", 0), 0u);
    EXPECT_EQ(shortened.size(), 16 + BoxPathLimit);

    std::wstring question = L"Delete the disc image when it's been extracted?\n\n" + folder +
                            L"\\disc.iso\n\nThe game only needs the extracted files.";
    EXPECT_EQ(ShortenPaths(question),
              L"Delete the disc image when it's been extracted?\n\nD:\\...\\disc.iso\n\n"
              L"The game only needs the extracted files.");
    // A drive named in a sentence is no path; a short path in a sentence stays as it is.
    const wchar_t* kept = L"The drive D: is full: Setup couldn't write D:\\Games\\x.bin. Free up some space.";
    EXPECT_EQ(ShortenPaths(kept), kept);
}
