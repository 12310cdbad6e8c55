#include "tests/support/test_support.h"

#include "app/play.h"
#include "services/failed.h"
#include "services/unique.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <fstream>
#include <iterator>

static fs::path WinePath(const char* unixPath) {
    std::string path = std::string("Z:") + unixPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return fs::path(path);
}

fs::path BuildDir() {
    return WinePath(GRAVELORN_BUILD_DIR);
}
fs::path SetupExe() {
    return BuildDir() / L"GravelornSetup.exe";
}
fs::path FixtureExe(const std::wstring& name) {
    return BuildDir() / L"tests" / (name + L".exe");
}

// Git's object files are read-only, and Windows doesn't delete a read-only file.
static void RemoveTree(const fs::path& folder) {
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
    fs::path root = BuildDir() / L"test-tmp";
    fs::create_directories(root);
    do {
        path_ =
            root / (name + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++));
    } while (!fs::create_directory(path_));
}

TempFolder::~TempFolder() {
    RemoveTree(path_);
}

static std::wstring ChildEnvironment(const std::map<std::wstring, std::wstring>& changes) {
    std::map<std::wstring, std::wstring, decltype([](const std::wstring& a, const std::wstring& b) {
                 return _wcsicmp(a.c_str(), b.c_str()) < 0;
             })>
        variables;
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
        std::wstring text = entry;
        size_t equals = text.find(L'=', 1);
        if (equals != std::wstring::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    FreeEnvironmentStringsW(block);
    for (const auto& [name, value] : changes) {
        if (value.empty())
            variables.erase(name);
        else
            variables[name] = value;
    }
    std::wstring result;
    for (const auto& [name, value] : variables)
        result += name + L"=" + value + L'\0';
    result += L'\0';
    return result;
}

RunResult RunProgram(const std::wstring& commandLine, const std::map<std::wstring, std::wstring>& environment,
                     const std::wstring& workingFolder) {
    RunResult result;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return result;
    UniqueHandle reader(readEnd), writer(writeEnd);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    std::wstring line = commandLine;
    std::wstring block = ChildEnvironment(environment);
    PROCESS_INFORMATION process{};
    BOOL started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, block.data(),
                       workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &process);
    writer.reset();
    if (!started) return result;
    UniqueHandle processHandle(process.hProcess), threadHandle(process.hThread);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(reader.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
        result.output.append(buffer, got);
    WaitForSingleObject(processHandle.get(), INFINITE);
    GetExitCodeProcess(processHandle.get(), &result.exitCode);
    return result;
}

RunResult RunSetup(const std::vector<std::wstring>& args,
                   const std::map<std::wstring, std::wstring>& environment) {
    std::wstring commandLine = QuoteArgument(SetupExe().wstring());
    for (const std::wstring& arg : args)
        commandLine += L" " + QuoteArgument(arg);
    return RunProgram(commandLine, environment);
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::vector<std::string> SplitLines(const std::string& text, char terminator) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find(terminator, start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

void RunUnix(std::wstring line) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started))
        return;
    UniqueHandle process(started.hProcess), thread(started.hThread);
    WaitForSingleObject(process.get(), INFINITE);
}

std::wstring LinuxPath(const fs::path& path) {
    std::wstring text = path.wstring().substr(2);
    std::replace(text.begin(), text.end(), L'\\', L'/');
    return text;
}

FolderLink::FolderLink(const fs::path& link, const fs::path& target) : link_(link) {
    fs::create_directories(link.parent_path());
    RunUnix(L"Z:\\bin\\ln -s " + LinuxPath(target) + L" " + LinuxPath(link));
    EXPECT_NE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << link;
}

FolderLink::~FolderLink() {
    RunUnix(L"Z:\\bin\\rm -f " + LinuxPath(link_));
}

std::wstring FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failed& failure) {
        return failure.message;
    }
    return L"(no failure)";
}
