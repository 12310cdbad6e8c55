/*
 * Gives the tests their paths, short-lived folders, byte-exact file access and ways to start the
 * setup or a Linux program. The build's Linux paths become Z: paths on the way in, and UnixPath
 * turns Z: and X: paths back for programs such as ln. Folders and links are undone by their
 * destructors, so a FolderLink belongs after the TempFolder that holds it: C++ destroys locals in
 * reverse order.
 */
#include "tests/support/test_support.h"

#include "app/play.h"
#include "install/tool_pipeline.h"
#include "install/tools.h"
#include "services/text.h"
#include "services/unique.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

// Wine's Z: drive shows the Linux root, so "/home/b" becomes "Z:\home\b".
static fs::path WinePath(const char* unixPath) {
    std::string path = std::string("Z:") + unixPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return fs::path(path);
}

fs::path BuildDir() {
    return WinePath(GRAVELORN_BUILD_DIR);
}
fs::path SourceDir() {
    return WinePath(GRAVELORN_SOURCE_DIR);
}
fs::path SetupExe() {
    return BuildDir() / L"GravelornSetup.exe";
}
fs::path FixtureExe(const std::wstring& name) {
    return BuildDir() / L"tests" / (name + L".exe");
}

static constexpr wchar_t TestDrive[] = L"X:";

fs::path TestRoot() {
    return fs::path(std::wstring(TestDrive) + L"\\");
}

// Git's object files are read-only, and Windows doesn't delete a read-only file.
static void RemoveTree(const fs::path& folder) {
    // The error_code overload reports a failure instead of throwing, which matters because a
    // destructor calls this. What the first pass couldn't delete gets plain attributes before the
    // second.
    std::error_code error;
    fs::remove_all(folder, error);
    if (!error) return;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(folder, error);
}

TempFolder::TempFolder(const std::wstring& name) {
    // Test programs run at once under different Wine prefixes, whose process ids repeat: a folder
    // that exists already belongs to someone else and is never reused or removed.
    static std::atomic<unsigned> counter{std::random_device{}()};
    // The counter starts at a random value, so two programs with the same process id are unlikely
    // to try the same names.
    fs::path root = TestRoot();
    if (GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR)
        throw std::runtime_error("there is no drive X: for the tests' folders: run the tests through ctest, "
                                 "whose cmake/wine-run.sh maps it");
    // create_directory returns false for a folder that exists, and the loop goes on to the next
    // number; other errors, such as an unwritable drive, throw.
    do {
        path_ =
            root / (name + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++));
    } while (!fs::create_directory(path_));
}

TempFolder::~TempFolder() {
    RemoveTree(path_);
}

std::wstring SetupCommandLine(const std::vector<std::wstring>& args, const fs::path& exe) {
    std::wstring commandLine = QuoteArgument(exe.wstring());
    for (const std::wstring& arg : args)
        commandLine += L" " + QuoteArgument(arg);
    return commandLine;
}

RunResult RunSetup(const std::vector<std::wstring>& args, const EnvironmentChanges& environment) {
    return RunProgram(SetupCommandLine(args), environment);
}

std::string ReadBytes(const fs::path& file) {
    // A file that can't be opened gives an empty string and no error, which lets callers poll for
    // a file that is yet to be written.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

bool SetWrittenOn(const fs::path& file, WORD year, WORD month, WORD day) {
    UniqueFile handle(
        CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    // SystemTimeToFileTime ignores the day of the week, so 0 does for it. The time is taken as
    // UTC.
    SYSTEMTIME time{year, month, 0, day, 12, 0, 0, 0};
    FILETIME written{};
    return handle && SystemTimeToFileTime(&time, &written) &&
           SetFileTime(handle.get(), nullptr, nullptr, &written);
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Empty lines in the middle are kept, but a terminator at the end starts no further line:
// "a\n\nb\n" gives "a", "" and "b". A carriage return before the newline stays in its line.
std::vector<std::string> SplitLines(const std::string& text, char terminator) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find(terminator, start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

ULONGLONG Elapsed(const std::function<void()>& action) {
    ULONGLONG start = GetTickCount64();
    action();
    return GetTickCount64() - start;
}

const ToolEntry& Tool(const std::wstring& name) {
    for (const ToolEntry& tool : ToolTable())
        if (tool.name == name) return tool;
    throw std::runtime_error("no such tool");
}

fs::path DownloadTool(const fs::path& toolsFolder, const ToolEntry& tool) {
    return DownloadTools(toolsFolder, {&tool}).front();
}

void RunUnix(const std::wstring& line) {
    Child(line, {.piped = false}).Wait();
}

// Z: stands for the Linux root and X: for the build tree's test-tmp, so "X:\t-8-5" becomes
// "<build>/test-tmp/t-8-5". Other drives throw.
std::string UnixPath(const fs::path& path) {
    std::wstring text = path.wstring();
    std::string unixRoot;
    if (text.size() >= 2 && text[1] == L':' && (text[0] == L'Z' || text[0] == L'z'))
        unixRoot = "";
    else if (text.size() >= 2 && _wcsnicmp(text.c_str(), TestDrive, 2) == 0)
        unixRoot = std::string(GRAVELORN_BUILD_DIR) + "/test-tmp";
    else
        throw std::runtime_error("no Linux path is known for " + ToUtf8(text));
    std::string rest = ToUtf8(text.substr(2));
    std::replace(rest.begin(), rest.end(), '\\', '/');
    // A trailing slash would make Linux tools follow a folder link instead of acting on the link
    // itself. The bare "/" stays for now: "Z:\" must give "/", while "X:\" gives the test-tmp
    // folder without a slash.
    if (rest.size() > 1 && rest.back() == '/') rest.pop_back();
    return rest == "/" && !unixRoot.empty() ? unixRoot : unixRoot + rest;
}

// The Linux program may still be at work when its Windows stand-in has ended: wait for its effect.
static bool LinkIs(const fs::path& link, bool there) {
    // Up to 500 looks, 10 ms apart: about five seconds before giving up.
    for (int tries = 0; tries < 500; ++tries) {
        DWORD attributes = GetFileAttributesW(link.c_str());
        // A path that doesn't exist counts as no link, so the same loop also waits for a removal.
        bool isLink = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
        if (isLink == there) return true;
        Sleep(10);
    }
    return false;
}

FolderLink::FolderLink(const fs::path& link, const fs::path& target) : link_(link) {
    fs::create_directories(link.parent_path());
    RunUnix(L"Z:\\bin\\ln -s " + FromUtf8(UnixPath(target)) + L" " + FromUtf8(UnixPath(link)));
    EXPECT_TRUE(LinkIs(link, true)) << link;
}

FolderLink::~FolderLink() {
    RunUnix(L"Z:\\bin\\rm -f " + FromUtf8(UnixPath(link_)));
    EXPECT_TRUE(LinkIs(link_, false)) << link_;
}
