/*
 * Checks the built setup program from outside: its icon frames, version record, manifest and PE
 * headers. The fixture maps the executable afresh for each of its tests and hands out raw resource
 * bytes, which the tests decode or search. The version test goes through the version API with the
 * file's path, and the header test reads the plain file bytes without the fixture.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

// The resources of the shipped executable, read the way Explorer and the loader read them.
class ExecutableResources : public ::testing::Test {
  protected:
    void SetUp() override {
        // Mapped as data, the program's code doesn't run and its imports aren't resolved. A failed
        // load ends the test before its body.
        module_ = LoadLibraryExW(SetupExe().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override { FreeLibrary(module_); }
    std::string Resource(LPCWSTR type, LPCWSTR name) {
        HRSRC found = FindResourceW(module_, name, type);
        // A missing resource comes back as an empty string, so absence shows up as no bytes.
        if (!found) return {};
        auto* data = static_cast<const char*>(LockResource(LoadResource(module_, found)));
        return std::string(data, SizeofResource(module_, found));
    }
    HMODULE module_ = nullptr;
};

#pragma pack(push, 2)
// Packed to 2 bytes an entry takes 14 bytes, as it is stored in the resource. Default alignment
// would pad it to 16 and misplace every entry after the first.
struct IconDirectoryEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

TEST_F(ExecutableResources, IconOneHasEveryFrameSize) {
    std::string group = Resource(RT_GROUP_ICON, MAKEINTRESOURCEW(1));
    ASSERT_GE(group.size(), 6u);
    // The count follows two WORDs, at offset 4. Entries start at 6, so the second one is at 6 + 14
    // = 20.
    WORD count = *reinterpret_cast<const WORD*>(group.data() + 4);
    std::vector<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        auto* entry =
            reinterpret_cast<const IconDirectoryEntry*>(group.data() + 6 + i * sizeof(IconDirectoryEntry));
        // A byte can't hold 256, so the format stores that width as 0.
        sizes.push_back(entry->width == 0 ? 256 : entry->width);
        EXPECT_FALSE(Resource(RT_ICON, MAKEINTRESOURCEW(entry->id)).empty());
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
}

TEST_F(ExecutableResources, VersionRecord) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(SetupExe().c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(SetupExe().c_str(), 0, size, block.data()));
    // Looks a string up under language 0409 (US English) and code page 04b0 (Unicode). A missing
    // one reads as empty and fails its comparison.
    auto text = [&](const wchar_t* name) {
        wchar_t* value = nullptr;
        UINT length = 0;
        std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
        return VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) && value
                   ? std::wstring(value)
                   : std::wstring();
    };
    EXPECT_EQ(text(L"ProductName"), L"Gravelorn Ashvane");
    EXPECT_EQ(text(L"FileDescription"), L"Gravelorn Ashvane Setup");
    EXPECT_EQ(text(L"OriginalFilename"), L"GravelornSetup.exe");
    EXPECT_EQ(text(L"FileVersion"), L"1.0.3");
    EXPECT_EQ(text(L"ProductVersion"), L"1.0.3");
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word is the major number and the low word the minor: MAKELONG(0, 1) is 0x00010000,
    // or 1.0. In the LS half 0x00030000 is build 3, revision 0.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, 3));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 1));
}

TEST_F(ExecutableResources, ManifestAsksForCommonControlsSixAndDpiAwareness) {
    std::string manifest = Resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos)
        << manifest;
    EXPECT_NE(manifest.find("<dpiAware>true</dpiAware>"), std::string::npos);
}

TEST(Executable, IsAGuiProgramForX64) {
    std::string image = ReadBytes(SetupExe());
    ASSERT_GT(image.size(), 0x40u);
    // The DOS header keeps the offset of the PE headers at 0x3C, its last four bytes, hence the
    // size check against 0x40.
    DWORD peOffset = *reinterpret_cast<const DWORD*>(image.data() + 0x3C);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS64*>(image.data() + peOffset);
    EXPECT_EQ(headers->FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
    EXPECT_EQ(headers->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}
