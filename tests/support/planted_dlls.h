#pragma once
// DLLs of system names planted where Windows' old search order looks first (beside the executable,
// in the current folder), as a browser's Downloads folder may hold them: copies of
// fixture_planted_dll, which notes each load. Wine is told to prefer such native copies, as
// Windows does for DLLs that aren't KnownDLLs.
#include "tests/support/child.h"
#include "tests/support/test_support.h"

#include <string>
#include <vector>

class PlantedDlls {
  public:
    explicit PlantedDlls(const std::vector<fs::path>& folders) {
        for (const fs::path& folder : folders)
            for (const wchar_t* name : Names)
                fs::copy_file(BuildDir() / L"tests" / L"fixture_planted_dll.dll",
                              folder / (std::wstring(name) + L".dll"));
    }
    // The variables a program started with them needs.
    EnvironmentChanges Environment() const {
        std::wstring names;
        for (const wchar_t* name : Names)
            names += (names.empty() ? L"" : L",") + std::wstring(name);
        return {{L"WINEDLLOVERRIDES", names + L"=n,b"}, {L"GRAVELORN_TEST_PLANTED_LOG", log_.wstring()}};
    }
    // Every planted DLL that was loaded, one path a line.
    std::string Loaded() const { return ReadBytes(log_); }

    // What the setup uses, what those DLLs use in turn under Wine, and what else a setup might load.
    static constexpr const wchar_t* Names[] = {
        L"winhttp",       L"bcrypt",  L"version",  L"dwmapi", L"uxtheme", L"comctl32",
        L"windowscodecs", L"imm32",   L"usp10",    L"winmm",  L"propsys", L"cryptbase",
        L"secur32",       L"crypt32", L"iphlpapi", L"dnsapi", L"userenv", L"msimg32"};

  private:
    TempFolder logFolder_{L"planted-log"};
    fs::path log_ = logFolder_ / L"loaded.txt";
};
