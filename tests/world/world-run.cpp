// world-run.exe: a small Windows parent for tests. Starts one command line the
// way the setup does (suspended, inside a kill-on-close job object, stdout and
// stderr in one pipe), copies the child's bytes to its own stdout and exits with
// the child's exit code.
//
//   world-run.exe [options] -- COMMAND LINE...
//     --cwd DIR              working folder of the child
//     --env NAME=VALUE       set a variable for the child (NAME= removes it)
//     --split                child's stderr to our stderr instead of the one pipe
//     --terminate-on TEXT    once the output holds TEXT, TerminateJobObject
//     --hold-on TEXT         once the output holds TEXT, print "world-run: holding"
//                            and wait forever (for a test to SIGKILL us)
//     --cmdline-from NAME    take the command line from variable NAME instead
//
// Everything after the first " -- " of our own command line is passed on
// unchanged, so the child sees exactly the quoting a test wrote.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Put(HANDLE h, const std::string& bytes) {
    DWORD written = 0;
    const char* p = bytes.data();
    DWORD left = static_cast<DWORD>(bytes.size());
    while (left > 0 && WriteFile(h, p, left, &written, nullptr) && written > 0) {
        p += written;
        left -= written;
    }
}

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

[[noreturn]] void Fail(const std::string& message, UINT code = 250) {
    Put(GetStdHandle(STD_ERROR_HANDLE), "world-run: " + message + "\n");
    ExitProcess(code);
}

// Skips one argument of a Windows command line (the platform's quoting rules are
// only needed here for our own options, which never hold quotes).
const wchar_t* NextArgument(const wchar_t* p, std::wstring& arg) {
    arg.clear();
    while (*p == L' ' || *p == L'\t')
        ++p;
    bool quoted = false;
    while (*p && (quoted || (*p != L' ' && *p != L'\t'))) {
        if (*p == L'"')
            quoted = !quoted;
        else
            arg += *p;
        ++p;
    }
    return p;
}

} // namespace

int wmain() {
    const wchar_t* p = GetCommandLineW();
    std::wstring arg;
    p = NextArgument(p, arg); // our own name
    std::wstring cwd, terminateOn, holdOn, commandLine;
    bool split = false, haveCommand = false;
    for (;;) {
        const wchar_t* next = NextArgument(p, arg);
        if (arg.empty()) break;
        if (arg == L"--") {
            commandLine = *next == L' ' ? next + 1 : next;
            haveCommand = true;
            break;
        }
        auto value = [&]() {
            std::wstring v;
            next = NextArgument(next, v);
            if (v.empty()) Fail("option " + Utf8(arg) + " needs a value");
            return v;
        };
        if (arg == L"--cwd")
            cwd = value();
        else if (arg == L"--split")
            split = true;
        else if (arg == L"--terminate-on")
            terminateOn = value();
        else if (arg == L"--hold-on")
            holdOn = value();
        else if (arg == L"--env") {
            std::wstring setting = value();
            size_t eq = setting.find(L'=');
            if (eq == std::wstring::npos || eq == 0) Fail("--env wants NAME=VALUE");
            std::wstring name = setting.substr(0, eq), v = setting.substr(eq + 1);
            SetEnvironmentVariableW(name.c_str(), v.empty() ? nullptr : v.c_str());
        } else if (arg == L"--cmdline-from") {
            std::wstring name = value();
            DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
            if (!size) Fail("variable " + Utf8(name) + " is not set");
            commandLine.assign(size, L'\0');
            commandLine.resize(GetEnvironmentVariableW(name.c_str(), commandLine.data(), size));
            haveCommand = true;
        } else
            Fail("unknown option " + Utf8(arg));
        p = next;
    }
    if (!haveCommand || commandLine.empty()) Fail("usage: world-run.exe [options] -- COMMAND LINE");

    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job || !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits))
        Fail("can't create the job object");

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) Fail("can't create a pipe");
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = writeEnd;
    si.hStdError = split ? GetStdHandle(STD_ERROR_HANDLE) : writeEnd;
    PROCESS_INFORMATION pi{};
    std::wstring writable = commandLine;
    BOOL started =
        CreateProcessW(nullptr, writable.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | CREATE_SUSPENDED,
                       nullptr, cwd.empty() ? nullptr : cwd.c_str(), &si, &pi);
    CloseHandle(writeEnd);
    if (!started)
        Fail("couldn't start: " + Utf8(commandLine) + " (error " + std::to_string(GetLastError()) + ")");
    AssignProcessToJobObject(job, pi.hProcess);
    ResumeThread(pi.hThread);

    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    std::string seen;
    const std::string terminateText = Utf8(terminateOn), holdText = Utf8(holdOn);
    bool terminated = false;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        Put(out, std::string(buffer, got));
        if (terminateText.empty() && holdText.empty()) continue;
        seen.append(buffer, got);
        if (!terminated && !terminateText.empty() && seen.find(terminateText) != std::string::npos) {
            TerminateJobObject(job, 99);
            terminated = true;
            Put(out, "\nworld-run: terminated the job\n");
        }
        if (!holdText.empty() && seen.find(holdText) != std::string::npos) {
            Put(out, "\nworld-run: holding\n");
            for (;;)
                Sleep(INFINITE);
        }
    }
    CloseHandle(readEnd);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(job);
    return static_cast<int>(code);
}
