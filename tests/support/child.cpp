#include "tests/support/child.h"

#include "services/environment.h"

#include <cwchar>

std::wstring EnvironmentVariable(const wchar_t* name) {
    wchar_t value[32768];
    DWORD length = GetEnvironmentVariableW(name, value, 32768);
    return length > 0 && length < 32768 ? std::wstring(value, length) : std::wstring();
}

std::wstring EnvironmentBlock(const EnvironmentChanges& changes) {
    std::vector<EnvironmentSetting> settings;
    for (const auto& [name, value] : changes)
        settings.push_back({name, value.empty() ? std::nullopt : std::optional<std::wstring>(value)});
    return EnvironmentBlockWith(settings);
}

Child::Child(const std::wstring& commandLine, const ChildOptions& options) {
    std::wstring block = EnvironmentBlock(options.environment);
    const wchar_t* folder = options.workingFolder.empty() ? nullptr : options.workingFolder.c_str();
    if (!options.piped) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring writable = commandLine;
        // Without changes the child inherits this process's environment: given a block of its own,
        // Wine's start of a Linux program (Z:\bin\ln) ends this process.
        bool own = options.environment.empty();
        // Wine under load can refuse a start for a moment, as the setup's own child starts allow
        // for: tried again unless the program isn't there.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0) Sleep(250);
            if (CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE,
                               own ? 0 : CREATE_UNICODE_ENVIRONMENT, own ? nullptr : block.data(), folder,
                               &startup, &process_))
                return;
            DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
        }
        return;
    }
    UniqueHandle inputEnd;
    if (options.input) {
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        if (!CreatePipe(inputEnd.put(), input_.put(), &inheritable, 0)) return;
        SetHandleInformation(input_.get(), HANDLE_FLAG_INHERIT, 0);
    }
    PipedStart how;
    how.workingDirectory = options.workingFolder;
    how.flags = CREATE_UNICODE_ENVIRONMENT;
    how.environment = block.data();
    how.input = inputEnd.get();
    PipedChild child = StartPiped(commandLine, how);
    process_ = std::move(child.started);
    output_ = std::move(child.output);
}

Child::~Child() {
    if (Running()) Kill(99);
}

bool Child::Running() const {
    return Started() && WaitForSingleObject(Process(), 0) == WAIT_TIMEOUT;
}

// An anonymous pipe's read takes no time limit: look before reading. False when time ran out
// before `done` said so or the output ended.
bool Child::ReadWithin(DWORD milliseconds, const std::function<bool()>& done) {
    char chunk[4096];
    DWORD got = 0;
    for (ULONGLONG until = GetTickCount64() + milliseconds; !done();) {
        DWORD available = 0;
        if (!output_ || !PeekNamedPipe(output_.get(), nullptr, 0, nullptr, &available, nullptr)) return false;
        if (available == 0) {
            if (GetTickCount64() >= until) return false;
            Sleep(10);
            continue;
        }
        if (!ReadFile(output_.get(), chunk, available < sizeof chunk ? available : DWORD(sizeof chunk), &got,
                      nullptr))
            return false;
        printed_.append(chunk, got);
    }
    return true;
}

bool Child::ReadUntil(const std::string& text, DWORD milliseconds) {
    return ReadWithin(milliseconds, [&] { return printed_.find(text) != std::string::npos; });
}

bool Child::ReadToEndWithin(DWORD milliseconds) {
    auto closed = [&] {
        DWORD available = 0;
        return !output_ || !PeekNamedPipe(output_.get(), nullptr, 0, nullptr, &available, nullptr);
    };
    // The reading stops as well when the pipe breaks between two looks: asked once more.
    bool ended = ReadWithin(milliseconds, closed) || closed();
    if (!ended) Note("its output was still open after " + std::to_string(milliseconds / 1000) + " s");
    return ended;
}

void Child::Note(const std::string& what) {
    printed_ += "\n[the test: " + what + "]\n";
}

DWORD Child::Wait() {
    if (!Started()) return 0xFFFFFFFF;
    DWORD exitCode = 0;
    if (WaitFor(ChildPatience, exitCode)) return exitCode;
    Note("still running after " + std::to_string(ChildPatience / 1000) + " s: ended");
    Kill(99);
    GetExitCodeProcess(Process(), &exitCode);
    return exitCode;
}

bool Child::WaitFor(DWORD milliseconds, DWORD& exitCode) {
    if (!Started() || WaitForSingleObject(Process(), milliseconds) != WAIT_OBJECT_0) return false;
    exitCode = WaitForExitCode(Process());
    return true;
}

void Child::Kill(UINT exitCode) {
    TerminateProcess(Process(), exitCode);
    WaitForSingleObject(Process(), 30000);
}

RunResult RunProgram(const std::wstring& commandLine, const EnvironmentChanges& environment,
                     const std::wstring& workingFolder) {
    Child child(commandLine, {environment, workingFolder});
    // Output still open after the patience: the program (or one it left behind) hangs.
    if (!child.ReadToEnd() && child.Running()) child.Kill(99);
    return {child.Wait(), child.Printed()};
}
