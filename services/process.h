#pragma once
#include "services/unique.h"

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace fs = std::filesystem;

// Called with each non-empty output line of a child, as the bytes it wrote, without the line end.
using LineHandler = std::function<void(const std::string& line)>;

// A path between double quotes for a command line. Trailing backslashes are doubled so that a
// drive root such as E:\ still reaches the child as E:\ and doesn't escape the closing quote.
std::wstring Quote(const std::wstring& path);

// Splits a child's output into lines as it arrives: LF and CR both end a line, empty lines are
// dropped, and an unterminated tail waits for more bytes (or for Finish).
class OutputLines {
  public:
    template <class Emit> void Add(std::string_view bytes, Emit&& emit) {
        pending_.append(bytes);
        size_t start = 0;
        for (size_t end; (end = pending_.find_first_of("\r\n", start)) != std::string::npos; start = end + 1)
            if (end > start) emit(pending_.substr(start, end - start));
        pending_.erase(0, start);
    }
    // What is left once the child has closed its output; empty when it ended with a line end.
    std::string Finish() { return std::exchange(pending_, std::string()); }

  private:
    std::string pending_;
};

// Two leading spaces and a percent sign: a meter that a build redraws many times a second.
bool IsProgressMeterLine(std::string_view line);

// The one job object every child of an install goes into; closing it kills them all. Made at
// start-up, before any worker thread exists, and closed at the end of window mode.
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
};
// A child whose standard output and error go into one pipe that this process reads.
struct PipedChild {
    UniqueProcessInformation started; // no process when it couldn't start
    UniqueHandle output;              // the pipe's reading end; empty when no pipe could be made
    DWORD startError = 0;             // GetLastError of a start that failed
};
// Starts a child with both of its outputs on a new pipe and this process's input as its own.
PipedChild StartPiped(const std::wstring& commandLine, const PipedStart& how);
// Waits for a process to end; its exit code, or 1 when that can't be read.
DWORD WaitForExitCode(HANDLE process);

// Runs a child hidden, inside JobObject, with stdout and stderr in one pipe whose lines go to the
// handler and the log. Returns its exit code; throws Failed when it can't start or on cancel.
DWORD RunProcess(const std::wstring& commandLine, const std::wstring& workingDirectory,
                 const LineHandler& handler = {});

// "git -C <folder> <arguments>" in folder; out gets the first non-empty line Git printed.
bool GitOutput(const fs::path& folder, const std::wstring& arguments, std::string& out);
