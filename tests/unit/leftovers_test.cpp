#include "install/leftovers.h"

#include <gtest/gtest.h>

TEST(IsLeftoverKind, TheLastExtensionInAnyCase) {
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"Main.OBJ", true},  {L"main.o", true},         {L"libz.A", true},    {L"zlib.lib", true},
        {L"pch.pch", true},   {L"game.map", true},       {L"x.tar.gch", true}, {L"main.objx", false},
        {L"main.o.d", false}, {L".obj", false},          {L"game.exe", false}, {L"map", false},
        {L"a.b.c", false},    {L"dir.obj\\file", false},
    };
    for (const auto& [name, leftover] : cases)
        EXPECT_EQ(IsLeftoverKind(name), leftover) << name;
}

TEST(LeftoverRecord, ReadsBackWhatWasWrittenAndNothingCutShort) {
    const std::vector<LeftoverFile> files = {{L"build\\obj\\Main.OBJ", 1234, 133500000000000000ull},
                                             {L"generated\\ppc\\ppc_recomp_\u00e9.cpp", 0, 1},
                                             {L"build\\lib\\with space.lib", 18446744073709551615ull, 7}};
    const std::string text = FormatLeftoverRecord(files);
    EXPECT_EQ(ParseLeftoverRecord(text), files);
    EXPECT_EQ(ParseLeftoverRecord(FormatLeftoverRecord({})), std::vector<LeftoverFile>{});
    // A kill while the record was written: it names nothing rather than part of the build.
    for (size_t cut = 0; cut < text.size(); ++cut)
        EXPECT_EQ(ParseLeftoverRecord(text.substr(0, cut)), std::nullopt) << cut;
    EXPECT_EQ(ParseLeftoverRecord(text + "more\n"), std::nullopt);
    EXPECT_EQ(ParseLeftoverRecord("something else\nend\n"), std::nullopt);
}

TEST(ChooseLeftovers, WhatTheBuildWroteAndWhatItLeftAsItWas) {
    const std::uint64_t start = 1'000'000'000;
    const LeftoverFile written{L"build\\new.obj", 10, start + 5};
    const LeftoverFile justBefore{L"build\\edge.obj", 10, start - 1};
    const LeftoverFile unchanged{L"build\\old.obj", 20, 500};
    const LeftoverFile users{L"build\\runtime\\mods\\island.map", 30, 600};
    const LeftoverFile replaced{L"build\\replaced.obj", 40, 700};
    const std::vector<LeftoverFile> found = {written, justBefore, unchanged, users, replaced};
    const std::vector<LeftoverFile> earlier = {unchanged, {L"build\\replaced.obj", 41, 700}};
    EXPECT_EQ(ChooseLeftovers(found, earlier, start),
              (std::vector<LeftoverFile>{written, justBefore, unchanged}));
    // No record (the first build, or one whose record a clean rebuild removed): only what it wrote.
    EXPECT_EQ(ChooseLeftovers(found, {}, start), (std::vector<LeftoverFile>{written, justBefore}));
}
