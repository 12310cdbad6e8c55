/*
 * Checks three text rules of the window without opening one: the install folder made from a picked
 * folder, what counts as non-ASCII, and the wording of the question about deleting the disc image.
 */
#include "ui/actions.h"

#include <gtest/gtest.h>

TEST(WindowRules, FolderPickedGetsTheDefaultName) {
    struct Case {
        const wchar_t* picked;
        const wchar_t* folder;
    };
    // The default name is added unless the pick already ends in it, case included: the lower-case
    // folder gets another one inside it.
    const Case cases[] = {
        {L"C:\\Games", L"C:\\Games\\Gravelorn-Ashvane"},
        {L"D:\\Gravelorn-Ashvane", L"D:\\Gravelorn-Ashvane"},
        {L"D:\\gravelorn-ashvane", L"D:\\gravelorn-ashvane\\Gravelorn-Ashvane"},
        {L"C:\\", L"C:\\Gravelorn-Ashvane"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FolderWithDefaultName(c.picked), c.folder);
}

TEST(WindowRules, NonEnglishMeansOutsideAscii) {
    // 0x7F is the last ASCII code and 0x80 the first one past it.
    EXPECT_FALSE(HasNonAscii(L"C:\\Gravelorn-Ashvane ~!"));
    EXPECT_FALSE(HasNonAscii(std::wstring(1, wchar_t(0x7F))));
    EXPECT_TRUE(HasNonAscii(L"C:\\Spiele\\\u00e9"));
    EXPECT_TRUE(HasNonAscii(std::wstring(1, wchar_t(0x80))));
    EXPECT_TRUE(HasNonAscii(L"C:\\\u30b2\u30fc\u30e0"));
}

TEST(WindowRules, DeleteQuestionNamesTheImage) {
    EXPECT_EQ(DeleteDiscImageQuestion(L"D:\\disc.iso").text,
              L"Delete the disc image when it's been extracted?\n\nD:\\disc.iso\n\nThe game only needs the "
              L"extracted files; you'd need the disc image again only to install somewhere else.");
}
