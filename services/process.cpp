#include "services/process.h"

#include "services/failed.h"
#include "services/hosts.h"
#include "services/report.h"
#include "services/text.h"

std::wstring Quote(const std::wstring& path) {
    size_t backslashes = 0;
    while (backslashes < path.size() && path[path.size() - 1 - backslashes] == L'\\')
        ++backslashes;
    return L"\"" + path + std::wstring(backslashes, L'\\') + L"\"";
}

bool IsProgressMeterLine(std::string_view line) {
    return line.size() >= 2 && line[0] == ' ' && line[1] == ' ' && line.find('%') != std::string_view::npos;
}

UniqueHandle JobObject;

UniqueHandle CreateKillOnCloseJob() {
    UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    if (job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    return job;
}

void SetUpJobObject() {
    JobObject = CreateKillOnCloseJob();
}

void CloseJobObject() {
    JobObject.reset();
}

bool TerminateChildren() {
    return TerminateJobObject(JobObject.get(), 1);
}

PipedChild StartPiped(const std::wstring& commandLine, const PipedStart& how) {
    PipedChild child;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    UniqueHandle writeEnd;
    if (!CreatePipe(child.output.put(), writeEnd.put(), &inheritable, 0)) {
        child.output.release();
        writeEnd.release();
        return child;
    }
    SetHandleInformation(child.output.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | (how.hidden ? STARTF_USESHOWWINDOW : 0);
    startup.wShowWindow = how.hidden ? SW_HIDE : 0;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd.get();
    startup.hStdError = writeEnd.get();
    std::wstring writable = commandLine;
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, TRUE, how.flags, how.environment,
                        how.workingDirectory.empty() ? nullptr : how.workingDirectory.c_str(), &startup,
                        &child.started)) {
        child.startError = GetLastError();
        child.started.hProcess = child.started.hThread = nullptr;
    }
    // Only the child may hold the write end, or the pipe never reports the end of its output.
    return child;
}

DWORD WaitForExitCode(HANDLE process) {
    WaitForSingleObject(process, INFINITE);
    DWORD exitCode = 1;
    if (!GetExitCodeProcess(process, &exitCode)) exitCode = 1;
    return exitCode;
}

namespace {

bool IsMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY ||
           error == ERROR_INVALID_NAME || error == ERROR_BAD_EXE_FORMAT;
}

// Hidden and suspended, so that it joins the job before it can start anything of its own. A
// program that was just unpacked can be held for a moment (a virus scanner, and Wine under load),
// so a start is tried again unless the program or folder simply isn't there.
PipedChild StartSuspended(const std::wstring& commandLine, const std::wstring& workingDirectory) {
    const PipedStart how{workingDirectory, CREATE_NO_WINDOW | CREATE_SUSPENDED, true};
    for (int attempt = 0;; ++attempt) {
        PipedChild child = StartPiped(commandLine, how);
        if (!child.output) throw Failed(L"Couldn't create a pipe.");
        if (child.started.hProcess) return child;
        if (attempt == 2 || IsMissing(child.startError))
            throw Failed(L"Couldn't start: " + WithoutCredentials(commandLine));
        Sleep(250);
    }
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

// The job ends with an exception from the handler: nothing the child started may go on writing
// into the install, and a later job in the same window must not meet it.
void EndTree(HANDLE process, HANDLE readEnd) {
    if (TerminateChildren()) {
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
    PipedChild child = StartSuspended(commandLine, workingDirectory);
    AssignProcessToJobObject(JobObject.get(), child.started.hProcess);
    ResumeThread(child.started.hThread);
    try {
        ReadLines(child.output.get(), handler);
    } catch (...) {
        EndTree(child.started.hProcess, child.output.get());
        throw;
    }
    child.output.reset();
    DWORD exitCode = WaitForExitCode(child.started.hProcess);
    CheckCancelled();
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
