/*
 * Checks that only the last extension counts, whatever its case in the name.
 */
#include "install/free_space.h"

#include <gtest/gtest.h>

#include <tuple>

TEST(HasExtension, LowerCasedLastExtensionOnly) {
    // A name that is nothing but ".obj" has no extension, and a dot in a folder's name doesn't
    // count.
    const std::tuple<const wchar_t*, const wchar_t*, bool> cases[] = {
        {L"Main.OBJ", L".obj", true},       {L"main.objx", L".obj", false}, {L"main.o.d", L".o", false},
        {L"libz.A", L".a", true},           {L"x.tar.gch", L".gch", true},  {L".obj", L".obj", false},
        {L"dir.obj\\file", L".obj", false}, {L"game.exe", L".obj", false},  {L"map", L".map", false},
    };
    for (const auto& [name, extension, expected] : cases)
        EXPECT_EQ(HasExtension(name, extension), expected) << name;
}
