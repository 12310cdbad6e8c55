#include "tests/support/child.h"

#include "services/environment.h"
#include "services/text.h"

#include <cstdio>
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

// A refused start is tried again, as the setup's own starts are (StartRetrying says why Wine
// refuses some); each refusal is said on this program's error output, and a start that never came
// is noted in the child's output, which the failing test shows.
Child::Child(const std::wstring& commandLine, const ChildOptions& options) {
    const StartRefused refused = [&](DWORD error) {
        std::fprintf(stderr, "[the test: %s didn't start (error %lu): trying again]\n",
                     ToUtf8(commandLine).c_str(), error);
    };
    std::wstring block = EnvironmentBlock(options.environment);
    const wchar_t* folder = options.workingFolder.empty() ? nullptr : options.workingFolder.c_str();
    if (!options.piped) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring writable = commandLine;
        // Without changes the child inherits this process's environment: given a block of its own,
        // Wine's start of a Linux program (Z:\bin\ln) ends this process.
        bool own = options.environment.empty();
        DWORD error = StartRetrying(
            [&]() -> DWORD {
                if (CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE,
                                   own ? 0 : CREATE_UNICODE_ENVIRONMENT, own ? nullptr : block.data(), folder,
                                   &startup, &process_))
                    return 0;
                process_.hProcess = process_.hThread = nullptr;
                return GetLastError();
            },
            refused);
        if (error) Note("it didn't start: error " + std::to_string(error));
        return;
    }
    UniqueHandle inputEnd;
    if (options.input) {
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        if (!CreatePipe(inputEnd.put(), input_.put(), &inheritable, 0)) {
            Note("no pipe for its input: error " + std::to_string(GetLastError()));
            return;
        }
        SetHandleInformation(input_.get(), HANDLE_FLAG_INHERIT, 0);
    }
    PipedStart how;
    how.workingDirectory = options.workingFolder;
    how.flags = CREATE_UNICODE_ENVIRONMENT;
    how.environment = block.data();
    how.input = inputEnd.get();
    DWORD error = StartRetrying(
        [&] {
            PipedChild child = StartPiped(commandLine, how);
            process_ = std::move(child.started);
            output_ = std::move(child.output);
            return Started() ? DWORD(0) : child.startError;
        },
        refused);
    if (error)
        Note((output_ ? "it didn't start: error " : "no pipe for its output: error ") +
             std::to_string(error));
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
