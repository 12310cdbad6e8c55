#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>

// The resources of the shipped executable, read the way Explorer and the loader read them.
class ExecutableResources : public ::testing::Test {
  protected:
    void SetUp() override {
        module_ = LoadLibraryExW(SetupExe().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override { FreeLibrary(module_); }
    std::string Resource(LPCWSTR type, LPCWSTR name) {
        HRSRC found = FindResourceW(module_, name, type);
        if (!found) return {};
        auto* data = static_cast<const char*>(LockResource(LoadResource(module_, found)));
        return std::string(data, SizeofResource(module_, found));
    }
    HMODULE module_ = nullptr;
};

#pragma pack(push, 2)
struct IconDirectoryEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

// The large frames are PNG (a fraction of a bitmap's bytes); the small ones stay bitmaps. Every
// frame must still make an icon the way the shell makes one.
TEST_F(ExecutableResources, IconOneHasEveryFrameSizeSmallOnesAsBitmapsLargeOnesAsPng) {
    std::string group = Resource(RT_GROUP_ICON, MAKEINTRESOURCEW(1));
    ASSERT_GE(group.size(), 6u);
    WORD count = *reinterpret_cast<const WORD*>(group.data() + 4);
    ASSERT_GE(group.size(), 6 + count * sizeof(IconDirectoryEntry));
    std::vector<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        auto* entry =
            reinterpret_cast<const IconDirectoryEntry*>(group.data() + 6 + i * sizeof(IconDirectoryEntry));
        int size = entry->width == 0 ? 256 : entry->width;
        sizes.push_back(size);
        std::string frame = Resource(RT_ICON, MAKEINTRESOURCEW(entry->id));
        ASSERT_GT(frame.size(), 8u) << size;
        bool png = frame.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
        EXPECT_EQ(png, size >= 64) << size;
        HICON icon =
            CreateIconFromResourceEx(reinterpret_cast<BYTE*>(frame.data()), static_cast<DWORD>(frame.size()),
                                     TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR);
        EXPECT_NE(icon, nullptr) << size;
        if (icon) DestroyIcon(icon);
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
    auto text = [&](const wchar_t* name) {
        wchar_t* value = nullptr;
        UINT length = 0;
        std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
        return VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) && value
                   ? std::wstring(value)
                   : std::wstring();
    };
    EXPECT_EQ(text(L"ProductName"), L"Gravelorn Ashvane");
    EXPECT_EQ(text(L"CompanyName"), L"Narvelle");
    EXPECT_NE(text(L"LegalCopyright").find(L"Narvelle"), std::wstring::npos);
    EXPECT_EQ(text(L"FileDescription"), L"Gravelorn Ashvane Setup");
    EXPECT_EQ(text(L"OriginalFilename"), L"GravelornSetup.exe");
    EXPECT_EQ(text(L"FileVersion"), L"1.0.3");
    EXPECT_EQ(text(L"ProductVersion"), L"1.0.3");
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, 3));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 1));
}

TEST_F(ExecutableResources, ManifestAsksForCommonControlsSix) {
    std::string manifest = Resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos)
        << manifest;
}

// The manifest as the loader reads it: an activation context made from the executable's own
// resource, so a misspelt element or namespace shows as a missing setting.
class SetupManifest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::wstring exe = SetupExe().wstring();
        ACTCTXW request{};
        request.cbSize = sizeof(request);
        request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.lpSource = exe.c_str();
        request.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
        context_ = CreateActCtxW(&request);
        ASSERT_NE(context_, INVALID_HANDLE_VALUE) << GetLastError();
    }
    void TearDown() override {
        if (context_ != INVALID_HANDLE_VALUE) ReleaseActCtx(context_);
    }
    std::wstring Setting(const wchar_t* space, const wchar_t* name) {
        wchar_t value[128] = {};
        SIZE_T written = 0;
        if (!QueryActCtxSettingsW(0, context_, space, name, value, std::size(value), &written)) return {};
        return value;
    }
    std::string Information(ACTIVATION_CONTEXT_INFO_CLASS kind) {
        std::string bytes(4096, '\0');
        SIZE_T written = 0;
        if (!QueryActCtxW(0, context_, nullptr, kind, bytes.data(), bytes.size(), &written)) return {};
        bytes.resize(written);
        return bytes;
    }
    HANDLE context_ = INVALID_HANDLE_VALUE;
};

TEST_F(SetupManifest, RunsAsTheInvokerWithoutElevation) {
    std::string bytes = Information(RunlevelInformationInActivationContext);
    ASSERT_GE(bytes.size(), sizeof(ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION));
    auto* level = reinterpret_cast<const ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION*>(bytes.data());
    EXPECT_EQ(level->RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
    EXPECT_EQ(level->UiAccess, 0u);
}

TEST_F(SetupManifest, SupportsWindowsSevenToEleven) {
    // The element layout grew over Windows versions; the identifiers are looked for anywhere.
    std::string bytes = Information(CompatibilityInformationInActivationContext);
    ASSERT_GE(bytes.size(), sizeof(DWORD));
    EXPECT_EQ(*reinterpret_cast<const DWORD*>(bytes.data()), 4u);
    const struct {
        const char* system;
        GUID id;
    } systems[] = {
        {"7", {0x35138b9a, 0x5d96, 0x4fbd, {0x8e, 0x2d, 0xa2, 0x44, 0x02, 0x25, 0xf9, 0x3a}}},
        {"8", {0x4a2f28e3, 0x53b9, 0x4441, {0xba, 0x9c, 0xd6, 0x9d, 0x4a, 0x4a, 0x6e, 0x38}}},
        {"8.1", {0x1f676c76, 0x80e1, 0x4239, {0x95, 0xbb, 0x83, 0xd0, 0xf6, 0xd0, 0xda, 0x78}}},
        {"10 and 11", {0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}}},
    };
    for (const auto& [system, id] : systems) {
        std::string wanted(reinterpret_cast<const char*>(&id), sizeof(id));
        EXPECT_NE(bytes.find(wanted), std::string::npos) << "Windows " << system;
    }
}

TEST_F(SetupManifest, DeclaresPerMonitorAwarenessLongPathsAndASystemAwareFallback) {
    const wchar_t* v2005 = L"http://schemas.microsoft.com/SMI/2005/WindowsSettings";
    const wchar_t* v2016 = L"http://schemas.microsoft.com/SMI/2016/WindowsSettings";
    // Windows before 10 1607 read only dpiAware; later ones take the first value they know.
    EXPECT_EQ(Setting(v2005, L"dpiAware"), L"true");
    std::wstring awareness = Setting(v2016, L"dpiAwareness");
    EXPECT_EQ(awareness.substr(0, awareness.find(L',')), L"PerMonitorV2");
    EXPECT_NE(awareness.find(L"System"), std::wstring::npos) << awareness;
    EXPECT_EQ(Setting(v2016, L"longPathAware"), L"true");
}

// The DLL names of one of the executable's import tables, read from the file as the loader does.
static std::vector<std::string> ImportedDlls(const std::string& image, int directory) {
    DWORD peOffset = *reinterpret_cast<const DWORD*>(image.data() + 0x3C);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS64*>(image.data() + peOffset);
    const auto* sections = IMAGE_FIRST_SECTION(headers);
    auto at = [&](DWORD rva) -> const char* {
        for (WORD i = 0; i < headers->FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& section = sections[i];
            if (rva >= section.VirtualAddress && rva < section.VirtualAddress + section.SizeOfRawData)
                return image.data() + section.PointerToRawData + (rva - section.VirtualAddress);
        }
        return nullptr;
    };
    auto name = [&](DWORD rva) {
        std::string text = at(rva) ? at(rva) : "?";
        std::transform(text.begin(), text.end(), text.begin(), [](char c) { return char(std::tolower(c)); });
        return text;
    };
    std::vector<std::string> names;
    DWORD table = headers->OptionalHeader.DataDirectory[directory].VirtualAddress;
    if (table && directory == IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT) {
        for (auto* entry = reinterpret_cast<const IMAGE_DELAYLOAD_DESCRIPTOR*>(at(table));
             entry && entry->DllNameRVA; ++entry)
            names.push_back(name(entry->DllNameRVA));
    } else if (table) {
        for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(at(table)); entry && entry->Name;
             ++entry)
            names.push_back(name(entry->Name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every DLL but kernel32 and the C runtime is loaded at its first call, each toolchain its own way:
// never at start, before the entry keeps DLL loads to the system folder (and Wine initialises
// every DLL of the import table then), and a wrongly made delay-import table (lld given GNU
// dlltool's libraries) crashes at that first call. A console job without a game makes one (COM)
// before it ends with its message. GNU ld leaves the table's directory entry empty: dlltool's own
// code finds its entries.
TEST(Executable, DelayLoadedDllsLoadAtTheirFirstCall) {
    const std::vector<std::string> delayLoaded = {"bcrypt.dll", "comctl32.dll", "comdlg32.dll",
                                                  "gdi32.dll",  "ole32.dll",    "shell32.dll",
                                                  "user32.dll", "winhttp.dll"};
    std::string image = ReadBytes(SetupExe());
    std::string kind = GRAVELORN_DELAY_LOAD;
    if (kind != "none") {
        for (const std::string& dll : ImportedDlls(image, IMAGE_DIRECTORY_ENTRY_IMPORT))
            EXPECT_TRUE(dll == "kernel32.dll" || dll == "msvcrt.dll" || dll == "ucrtbase.dll" ||
                        dll.rfind("api-ms-win-crt-", 0) == 0)
                << dll << " is loaded at start";
    }
    if (kind != "none" && kind != "dlltool") {
        EXPECT_EQ(ImportedDlls(image, IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT), delayLoaded);
    }

    TempFolder folder;
    RunResult run = RunSetup({L"--prepare", L"--out", (folder / L"install").wstring(), L"--game",
                              (folder / L"missing.iso").wstring()});
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    EXPECT_NE(run.output.find("Gravelorn Ashvane Setup, installing to"), std::string::npos) << run.output;
}

TEST(Executable, IsAGuiProgramForX64) {
    std::string image = ReadBytes(SetupExe());
    ASSERT_GT(image.size(), 0x40u);
    DWORD peOffset = *reinterpret_cast<const DWORD*>(image.data() + 0x3C);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS64*>(image.data() + peOffset);
    EXPECT_EQ(headers->FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
    EXPECT_EQ(headers->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

// What the link map says was linked: none of the standard library's parts that only ever came in
// through iostreams, std::regex or std::filesystem's operations (each hundreds of KB, see
// bench/size_report.py), nor the demangler that the own terminate handler keeps out.
TEST(Executable, LinksNoStreamsRegexFilesystemOperationsOrDemangler) {
    std::string map = ReadBytes(BuildDir() / L"GravelornSetup.map");
    ASSERT_FALSE(map.empty()) << "the build writes GravelornSetup.map beside the executable";
    for (const char* member : {"fstream-inst.o", "sstream-inst.o", "istream-inst.o", "ostream-inst.o",
                               "iostream-inst.o", "regex.o", "fs_ops.o", "fs_dir.o", "cp-demangle.o"})
        EXPECT_EQ(map.find(member), std::string::npos) << member << " is linked";
}
