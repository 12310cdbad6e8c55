#pragma once
// The one way tests and benchmarks start a program: as a parent program does, with its standard
// output and error on one pipe that this process reads (or on this process's own).
#include "services/process.h"

#include <functional>
#include <map>
#include <string>

// Variables added to this process's environment for a child alone; an empty value removes one.
using EnvironmentChanges = std::map<std::wstring, std::wstring>;
// This process's environment with the changes, as a block for CREATE_UNICODE_ENVIRONMENT.
std::wstring EnvironmentBlock(const EnvironmentChanges& changes);
// A variable of this process's environment; empty when unset.
std::wstring EnvironmentVariable(const wchar_t* name);

// The longest a test waits for a program it started: far beyond what any of them takes, so that
// one that hangs fails its test (its output says so) instead of holding the whole suite.
inline constexpr DWORD ChildPatience = 10 * 60 * 1000;

struct ChildOptions {
    EnvironmentChanges environment{};
    std::wstring workingFolder{};
    bool piped = true;  // false: the child writes where this process does
    bool input = false; // a pipe for its standard input too, until CloseInput
};

class Child {
  public:
    explicit Child(const std::wstring& commandLine, const ChildOptions& options = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return process_.hProcess != nullptr; }
    HANDLE Process() const { return process_.hProcess; }
    DWORD Id() const { return process_.dwProcessId; }
    // The reading end of its output pipe.
    HANDLE Output() const { return output_.get(); }
    bool Running() const;

    // Reads its output until it holds `text`; false when the output ended first or time ran out.
    bool ReadUntil(const std::string& text, DWORD milliseconds = ChildPatience);
    // Reads everything it writes, until its output ends; false when something still held its output
    // after `milliseconds` (which the output then says).
    bool ReadToEnd() { return ReadToEndWithin(ChildPatience); }
    bool ReadToEndWithin(DWORD milliseconds);
    // What has been read of its output so far.
    const std::string& Printed() const { return printed_; }
    // Ends its standard input.
    void CloseInput() { input_.reset(); }

    // Waits for it to end; its exit code, or 0xFFFFFFFF when it never started. One still running
    // after the patience is ended (exit code 99), which its output says.
    DWORD Wait();
    bool WaitFor(DWORD milliseconds, DWORD& exitCode);
    void Kill(UINT exitCode);

  private:
    bool ReadWithin(DWORD milliseconds, const std::function<bool()>& done);
    void Note(const std::string& what);
    UniqueProcessInformation process_;
    UniqueFile output_;
    UniqueHandle input_;
    std::string printed_;
};

struct RunResult {
    DWORD exitCode = 0xFFFFFFFF;
    std::string output;
};

// Starts a program, reads everything it writes until it ends, and gives back both.
RunResult RunProgram(const std::wstring& commandLine, const EnvironmentChanges& environment = {},
                     const std::wstring& workingFolder = {});
