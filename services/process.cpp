#include "services/process.h"

#include "services/failed.h"
#include "services/hosts.h"
#include "services/report.h"
#include "services/state.h"
#include "services/text.h"
#include "services/unique.h"

std::wstring Quote(const std::wstring& path) {
    size_t backslashes = 0;
    while (backslashes < path.size() && path[path.size() - 1 - backslashes] == L'\\')
        ++backslashes;
    return L"\"" + path + std::wstring(backslashes, L'\\') + L"\"";
}

bool IsProgressMeterLine(std::string_view line) {
    return line.size() >= 2 && line[0] == ' ' && line[1] == ' ' && line.find('%') != std::string_view::npos;
}

namespace {

struct Pipe {
    UniqueHandle read;
    UniqueHandle write;
};

Pipe CreateOutputPipe() {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) throw Failed(L"Couldn't create a pipe.");
    Pipe pipe{UniqueHandle(readEnd), UniqueHandle(writeEnd)};
    SetHandleInformation(pipe.read.get(), HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

struct Child {
    UniqueHandle process;
    UniqueHandle thread;
};

static bool IsMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY ||
           error == ERROR_INVALID_NAME || error == ERROR_BAD_EXE_FORMAT;
}

// Suspended, so that it joins the job before it can start anything of its own.
Child StartSuspended(const std::wstring& commandLine, const std::wstring& workingDirectory, Pipe& pipe) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = pipe.write.get();
    startup.hStdError = pipe.write.get();
    PROCESS_INFORMATION info{};
    BOOL created = FALSE;
    // A program that was just unpacked can be held for a moment (a virus scanner, and Wine under
    // load), so a start is tried again unless the program or folder simply isn't there.
    for (int attempt = 0; attempt < 3 && !created; ++attempt) {
        if (attempt > 0) Sleep(250);
        std::wstring writable = commandLine;
        created = CreateProcessW(
            nullptr, writable.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr,
            workingDirectory.empty() ? nullptr : workingDirectory.c_str(), &startup, &info);
        if (!created && IsMissing(GetLastError())) break;
    }
    // Only the child may hold the write end, or the pipe never reports the end of its output.
    pipe.write.reset();
    if (!created) throw Failed(L"Couldn't start: " + WithoutCredentials(commandLine));
    return Child{UniqueHandle(info.hProcess), UniqueHandle(info.hThread)};
}

void PassOn(const std::string& line, const LineHandler& handler) {
    if (handler) handler(line);
    if (!IsProgressMeterLine(line)) Log(FromUtf8(line));
}

void ReadLines(HANDLE readEnd, const LineHandler& handler) {
    OutputLines lines;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        lines.Add(std::string_view(chunk, got), [&](const std::string& line) { PassOn(line, handler); });
    }
    std::string tail = lines.Finish();
    if (tail.empty()) return;
    if (handler) handler(tail);
    // The last words of a child are logged whatever they look like.
    Log(FromUtf8(tail));
}

DWORD WaitForExitCode(HANDLE process) {
    WaitForSingleObject(process, INFINITE);
    DWORD exitCode = 1;
    if (!GetExitCodeProcess(process, &exitCode)) exitCode = 1;
    return exitCode;
}

// The job ends with an exception from the handler: nothing the child started may go on writing
// into the install, and a later job in the same window must not meet it.
void EndTree(HANDLE process, HANDLE readEnd) {
    if (TerminateJobObject(JobObject.get(), 1)) {
        // The pipe ends once the whole tree has gone, and with it every handle the tree held.
        char chunk[4096];
        DWORD got = 0;
        while (ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        }
    } else {
        TerminateProcess(process, 1);
    }
    WaitForSingleObject(process, INFINITE);
}

} // namespace

DWORD RunProcess(const std::wstring& commandLine, const std::wstring& workingDirectory,
                 const LineHandler& handler) {
    Log(L"$ " + WithoutCredentials(commandLine));
    Pipe pipe = CreateOutputPipe();
    Child child = StartSuspended(commandLine, workingDirectory, pipe);
    AssignProcessToJobObject(JobObject.get(), child.process.get());
    ResumeThread(child.thread.get());
    try {
        ReadLines(pipe.read.get(), handler);
    } catch (...) {
        EndTree(child.process.get(), pipe.read.get());
        throw;
    }
    pipe.read.reset();
    DWORD exitCode = WaitForExitCode(child.process.get());
    if (CancelRequested) throw Failed(L"Cancelled.");
    return exitCode;
}

bool GitOutput(const fs::path& folder, const std::wstring& arguments, std::string& out) {
    out.clear();
    std::wstring command = L"git -C " + Quote(folder.wstring()) + L" " + arguments;
    DWORD exitCode = RunProcess(command, folder.wstring(), [&out](const std::string& line) {
        if (out.empty()) out = line;
    });
    return exitCode == 0;
}
