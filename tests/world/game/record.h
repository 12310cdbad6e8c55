// Shared by the two test programs: both write what they were started with to a
// file that a test names, so the test can see how the setup started them.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <string>

inline std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

inline std::wstring Variable(const wchar_t* name) {
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (!size) return {};
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

// "cmdline <raw>", "cwd <folder>", "argc <n>", then one "arg <text>" per argument
// as CommandLineToArgvW splits it (argv[0] included); UTF-8, LF line ends.
inline std::string Record(const char* who) {
    std::string text = std::string("program ") + who + "\n";
    const wchar_t* raw = GetCommandLineW();
    text += "cmdline " + Utf8(raw) + "\n";
    wchar_t cwd[4096];
    DWORD n = GetCurrentDirectoryW(4096, cwd);
    text += "cwd " + Utf8(std::wstring(cwd, n < 4096 ? n : 0)) + "\n";
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(raw, &argc);
    text += "argc " + std::to_string(argv ? argc : 0) + "\n";
    for (int i = 0; argv && i < argc; ++i)
        text += "arg " + Utf8(argv[i]) + "\n";
    if (argv) LocalFree(argv);
    return text;
}

inline void WriteRecord(const wchar_t* variable, const std::string& text, bool append) {
    std::wstring path = Variable(variable);
    if (path.empty()) return;
    HANDLE file = CreateFileW(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ,
                              nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}
