#pragma once
// Another program that has a file (or folder) open without sharing it, as a virus scanner or an
// editor may, until the object goes: the fixture_hold_file program.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>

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

// A virus scanner's look at a folder as it fills: fixture_hold_file holds the folder and a file in
// it, once each appears, without delete sharing (Wine renames a folder whose files are held, unless
// the folder itself is held too), and lets go of both `seconds` after it has them.
class ScannerLook {
  public:
    ScannerLook(const fs::path& folder, const std::wstring& file, double seconds)
        : child_(L"\"" + FixtureExe(L"fixture_hold_file").wstring() + L"\" --appearing \"" +
                     folder.wstring() + L"\" \"" + file + L"\" " + std::to_wstring(seconds),
                 {}) {}
    // Waits until it holds both; false when it ended first.
    bool Holding() { return child_.ReadUntil("held\n"); }
    // Whether it ended by itself, having let go.
    bool LetGo() {
        DWORD exitCode = 1;
        return child_.WaitFor(0, exitCode) && exitCode == 0;
    }

  private:
    Child child_;
};
