#pragma once
#include "services/output_lines.h"
#include "services/unique.h"

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

// Called with each non-empty output line of a child, as the bytes it wrote, without the line end;
// the view lasts until the handler returns.
using LineHandler = std::function<void(std::string_view line)>;

// A path between double quotes for a command line. Trailing backslashes are doubled so that a
// drive root such as E:\ still reaches the child as E:\ and doesn't escape the closing quote.
std::wstring Quote(const std::wstring& path);

// Two leading spaces and a percent sign: a meter that a build redraws many times a second.
bool IsProgressMeterLine(std::string_view line);

// The one job object every child of an install goes into; closing it kills them all. Made at
// start-up, before any worker thread exists, and closed at the end of window mode. The setup
// itself is never in it (nor in any kill-on-close job): the game that Play starts outlives it.
extern UniqueHandle JobObject;
UniqueHandle CreateKillOnCloseJob();
void SetUpJobObject();
void CloseJobObject();
// Ends every process in JobObject at once (the window's cancel); false when that failed.
bool TerminateChildren();

// How StartPiped starts a child.
struct PipedStart {
    std::wstring workingDirectory; // empty: this process's current folder
    DWORD flags = 0;               // CreateProcessW's creation flags
    bool hidden = false;           // the child's windows start hidden
    void* environment = nullptr;   // an environment block for the flags, or null for this process's
    const wchar_t* program =
        nullptr;                   // the program's full path; null: the command line's first word, looked up
    HANDLE job = nullptr;          // the child is created inside this job, never a moment outside it
    bool overlappedOutput = false; // the reading end takes overlapped reads
    HANDLE input = nullptr;        // an inheritable standard input, or null for (a copy of) this process's
};
// A child whose standard output and error go into one pipe that this process reads.
struct PipedChild {
    UniqueProcessInformation started; // no process when it couldn't start
    UniqueFile output;                // the pipe's reading end; empty when no pipe could be made
    DWORD startError = 0;             // GetLastError of the pipe or start that failed
};
// Starts a child with both of its outputs on a new pipe; it inherits that pipe and its input and
// no other handle of this process.
PipedChild StartPiped(const std::wstring& commandLine, const PipedStart& how);

// One try at starting a program: 0 once it runs, else why not (GetLastError of the start).
using StartAttempt = std::function<DWORD()>;
// A refused start that is tried again, with its error.
using StartRefused = std::function<void(DWORD error)>;
// Tries a start up to three times, a quarter of a second apart, unless the program or its folder
// isn't there. Wine refuses about one start in a few thousand at random (the new process finds the
// fixed address of its shared user data taken and ends before its first instruction, and
// CreateProcessW says ERROR_INTERNAL_ERROR); a virus scanner may hold a program that was just
// unpacked for a moment. 0 once started, else the last attempt's error.
DWORD StartRetrying(const StartAttempt& attempt, const StartRefused& refused = {});
// Waits for a process to end; its exit code, or 1 when that can't be read.
DWORD WaitForExitCode(HANDLE process);

// Once the child has exited, its output is read until the pipe has been quiet this long, and for
// no longer than the second figure in all: whatever still holds the pipe then is ended.
inline constexpr ULONGLONG AfterExitQuietMs = 500;
inline constexpr ULONGLONG AfterExitMostMs = 3000;

// The program's name as the log shows it: "git" for C:\Program Files\Git\cmd\git.exe.
std::wstring ProgramName(const fs::path& program);

// What a cancel that came while a child ran does once the child has gone: end the job, or, for a
// child that still exited with 0 (it got to its end: a cancel ends children with exit code 1),
// leave the job to go on.
enum class WhenCancelled { EndTheJob, KeepASuccess };

// Runs `program`, a full path (nothing is looked up, so no other file of that name can stand in
// for it), with `arguments`: hidden, inside JobObject from its first instruction, stdout and
// stderr in one pipe whose lines go to the handler and the log. The log shows "$ " + the
// program's name + the arguments. The child's exit ends the wait: what is left in the pipe is
// read, then whatever the child left running is ended. Returns the child's exit code; throws
// Failed when it can't start, or on cancel as `whenCancelled` says. `environment`, when not empty,
// is the child's whole environment block (services/environment.h); otherwise it gets this
// process's.
DWORD RunProcess(const fs::path& program, const std::wstring& arguments, const std::wstring& workingDirectory,
                 const LineHandler& handler = {}, const std::wstring& environment = {},
                 WhenCancelled whenCancelled = WhenCancelled::EndTheJob);
