#pragma once
// Another program that has a file (or folder) open without sharing it, as a virus scanner or an
// editor may, until the object goes: the fixture_hold_file program.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

class HeldFile {
  public:
    explicit HeldFile(const fs::path& file)
        : child_(L"\"" + FixtureExe(L"fixture_hold_file").wstring() + L"\" \"" + file.wstring() + L"\"",
                 {.input = true}) {
        EXPECT_TRUE(child_.ReadUntil("\n"));
        EXPECT_EQ(child_.Printed(), "held\n");
    }
    ~HeldFile() {
        child_.CloseInput();
        child_.Wait();
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

  private:
    Child child_;
};
