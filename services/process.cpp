#include "services/process.h"

#include "services/failed.h"
#include "services/hosts.h"
#include "services/report.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <vector>

std::wstring Quote(const std::wstring& path) {
    size_t backslashes = 0;
    while (backslashes < path.size() && path[path.size() - 1 - backslashes] == L'\\')
        ++backslashes;
    return L"\"" + path + std::wstring(backslashes, L'\\') + L"\"";
}

bool IsProgressMeterLine(std::string_view line) {
    return line.size() >= 2 && line[0] == ' ' && line[1] == ' ' && line.find('%') != std::string_view::npos;
}

std::wstring ProgramName(const fs::path& program) {
    return program.has_stem() ? program.stem().wstring() : program.wstring();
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

namespace {

// A build prints in bursts, and every read is a trip to the system (to Wine's server, under Wine):
// a read takes as much as the pipe holds.
constexpr DWORD ReadChunk = 64 * 1024;
constexpr DWORD PipeBuffer = 64 * 1024;

// An anonymous pipe is a named pipe with a made-up name; making it by name lets its reading end
// take overlapped reads, so that one wait can watch the pipe and the child together.
bool CreateOutputPipe(bool overlapped, UniqueFile& read, UniqueFile& write) {
    static std::atomic<unsigned> counter{0};
    std::wstring name = L"\\\\.\\pipe\\GravelornSetup-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(++counter);
    read.reset(CreateNamedPipeW(name.c_str(),
                                PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE |
                                    (overlapped ? FILE_FLAG_OVERLAPPED : 0),
                                PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                1, 0, PipeBuffer, 0, nullptr));
    if (!read) return false;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    write.reset(CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, &inheritable,
                            OPEN_EXISTING, 0, nullptr));
    if (write) return true;
    read.reset();
    return false;
}

// What a child is created with beyond the usual: the job it is made inside, so that it is never
// outside it, not even between its creation and its first instruction; and the only handles it
// inherits, so that nothing it holds (should it ever outlive its job) keeps open a pipe or file of
// this process's own, such as the parent program's end of the setup's output.
class ChildAttributes {
  public:
    ChildAttributes(HANDLE job, std::vector<HANDLE> inherited) : job_(job), inherited_(std::move(inherited)) {
        const DWORD count = job_ ? 2 : 1;
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, count, 0, &size);
        storage_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!InitializeProcThreadAttributeList(list, count, 0, &size)) return;
        list_ = list;
        // The list keeps pointers to the values: job_ and inherited_ live as long as the list.
        bool updated =
            UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited_.data(),
                                      inherited_.size() * sizeof(HANDLE), nullptr, nullptr) &&
            (!job_ || UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_JOB_LIST, &job_, sizeof job_,
                                                nullptr, nullptr));
        if (!updated) {
            DeleteProcThreadAttributeList(list_);
            list_ = nullptr;
        }
    }
    ~ChildAttributes() {
        if (list_) DeleteProcThreadAttributeList(list_);
    }
    ChildAttributes(const ChildAttributes&) = delete;
    ChildAttributes& operator=(const ChildAttributes&) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

  private:
    HANDLE job_;
    std::vector<HANDLE> inherited_;
    std::vector<unsigned char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// This process's standard input as a handle the child may inherit; empty when there is none.
UniqueHandle InheritableInput() {
    UniqueHandle input;
    HANDLE own = GetStdHandle(STD_INPUT_HANDLE);
    if (own && own != INVALID_HANDLE_VALUE &&
        !DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), input.put(), 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        input.release();
    return input;
}

} // namespace

PipedChild StartPiped(const std::wstring& commandLine, const PipedStart& how) {
    PipedChild child;
    UniqueFile writeEnd;
    if (!CreateOutputPipe(how.overlappedOutput, child.output, writeEnd)) {
        child.startError = GetLastError();
        return child;
    }
    UniqueHandle ownInput = how.input ? UniqueHandle() : InheritableInput();
    HANDLE input = how.input ? how.input : ownInput.get();
    std::vector<HANDLE> inherited = {writeEnd.get()};
    if (input) inherited.push_back(input);
    ChildAttributes attributes(how.job, std::move(inherited));
    if (!attributes.get()) {
        child.startError = GetLastError();
        return child;
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | (how.hidden ? STARTF_USESHOWWINDOW : 0);
    startup.StartupInfo.wShowWindow = how.hidden ? SW_HIDE : 0;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = writeEnd.get();
    startup.StartupInfo.hStdError = writeEnd.get();
    startup.lpAttributeList = attributes.get();
    std::wstring writable = commandLine;
    if (!CreateProcessW(how.program, writable.data(), nullptr, nullptr, TRUE,
                        how.flags | EXTENDED_STARTUPINFO_PRESENT, how.environment,
                        how.workingDirectory.empty() ? nullptr : how.workingDirectory.c_str(),
                        &startup.StartupInfo, &child.started)) {
        child.startError = GetLastError();
        child.started.hProcess = child.started.hThread = nullptr;
    }
    // Only the child may hold the write end, or the pipe never reports the end of its output.
    return child;
}

namespace {

bool IsMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY ||
           error == ERROR_INVALID_NAME || error == ERROR_BAD_EXE_FORMAT;
}

} // namespace

DWORD StartRetrying(const StartAttempt& attempt, const StartRefused& refused) {
    constexpr int Attempts = 3;
    for (int tried = 1;; ++tried) {
        DWORD error = attempt();
        if (error == 0 || tried == Attempts || IsMissing(error)) return error;
        if (refused) refused(error);
        Sleep(250);
    }
}

DWORD WaitForExitCode(HANDLE process) {
    WaitForSingleObject(process, INFINITE);
    DWORD exitCode = 1;
    if (!GetExitCodeProcess(process, &exitCode)) exitCode = 1;
    return exitCode;
}

namespace {

// Windows refuses a current folder longer than this (MAX_PATH less the backslash it adds and the
// terminating null), and Wine then starts the child in C:\windows instead.
constexpr size_t MaxWorkingFolder = MAX_PATH - 2;

bool UsableWorkingFolder(const std::wstring& folder) {
    if (folder.empty()) return true;
    if (folder.size() > MaxWorkingFolder || !fs::path(folder).is_absolute()) return false;
    DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Hidden, inside the job, by its full path; a refused start is tried again, and the log says why
// each refusal came.
PipedChild StartInJob(const fs::path& program, const std::wstring& commandLine,
                      const std::wstring& workingDirectory, const std::wstring& environment) {
    const Failed failure(L"Couldn't start: " + WithoutCredentials(commandLine), {program.wstring()});
    if (!JobObject || !program.is_absolute() || !UsableWorkingFolder(workingDirectory)) throw failure;
    std::wstring block = environment;
    PipedStart how{workingDirectory,
                   DWORD(CREATE_NO_WINDOW | (block.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT)),
                   true,
                   block.empty() ? nullptr : block.data(),
                   program.c_str(),
                   JobObject.get(),
                   true};
    const std::wstring refusal = ProgramName(program) + L" didn't start (error ";
    PipedChild child;
    DWORD error = StartRetrying(
        [&] {
            child = StartPiped(commandLine, how);
            if (!child.output) {
                Log(L"No pipe for the output of " + ProgramName(program) + L" (error " +
                    std::to_wstring(child.startError) + L").");
                throw Failed(L"Couldn't create a pipe.");
            }
            return child.started.hProcess ? 0 : child.startError;
        },
        [&](DWORD refused) { Log(refusal + std::to_wstring(refused) + L"): trying again."); });
    if (error == 0) return child;
    Log(refusal + std::to_wstring(error) + L").");
    throw failure;
}

// One overlapped read at a time from the pipe's read end. A read still pending is cancelled and
// completed before the buffer goes away.
class PipeReader {
  public:
    enum class Result { Data, Pending, End };

    explicit PipeReader(HANDLE pipe)
        : pipe_(pipe), event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), chunk_(ReadChunk) {}
    ~PipeReader() { Cancel(); }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    HANDLE Event() const { return event_.get(); }
    std::string_view Data() const { return {chunk_.data(), got_}; }

    Result Start() {
        overlapped_ = OVERLAPPED{};
        overlapped_.hEvent = event_.get();
        got_ = 0;
        if (!ReadFile(pipe_, chunk_.data(), ReadChunk, nullptr, &overlapped_) &&
            GetLastError() != ERROR_IO_PENDING)
            return Result::End; // ERROR_BROKEN_PIPE: every holder of the write end has closed it
        pending_ = true;
        return Complete();
    }

    Result Complete() {
        DWORD got = 0;
        if (GetOverlappedResult(pipe_, &overlapped_, &got, FALSE)) {
            pending_ = false;
            got_ = got;
            return Result::Data;
        }
        if (GetLastError() == ERROR_IO_INCOMPLETE) return Result::Pending;
        pending_ = false;
        return Result::End;
    }

    // True when the cancelled read had brought data after all.
    bool Cancel() {
        if (!pending_) return false;
        CancelIoEx(pipe_, &overlapped_);
        DWORD got = 0;
        BOOL done = GetOverlappedResult(pipe_, &overlapped_, &got, TRUE);
        pending_ = false;
        got_ = done ? got : 0;
        return got_ > 0;
    }

  private:
    HANDLE pipe_;
    UniqueHandle event_;
    OVERLAPPED overlapped_{};
    bool pending_ = false;
    std::vector<char> chunk_;
    size_t got_ = 0;
};

// Splits a child's output into lines for the handler and the log; its buffers serve every line.
// The lines of one read, and what the handler reports for them, go out together before the next
// read: a build's burst costs one write to each output, and no line waits for a later read.
class ChildOutput {
  public:
    explicit ChildOutput(const LineHandler& handler) : handler_(handler) {}
    void Add(std::string_view bytes) {
        ReportBatch batch(buffers_);
        lines_.Add(bytes, [&](std::string_view line) { Pass(line, false, batch); });
    }
    void Finish() {
        ReportBatch batch(buffers_);
        lines_.Finish([&](std::string_view line) { Pass(line, true, batch); });
    }

  private:
    void Pass(std::string_view line, bool last, ReportBatch& batch) {
        if (handler_) handler_(line);
        // The last words of a child are logged whatever they look like.
        if (last || !IsProgressMeterLine(line)) batch.LogChildLine(line);
    }

    const LineHandler& handler_;
    OutputLines lines_;
    ReportBuffers buffers_;
};

// Reads until the pipe reports the end of the output, or, once the child itself has exited, until
// the pipe has been quiet for a moment: something the child started may hold the pipe for ever.
void ReadOutput(HANDLE process, PipeReader& reader, ChildOutput& output) {
    bool exited = false;
    ULONGLONG exitedAt = 0, lastData = 0, nextLook = 0;
    for (;;) {
        PipeReader::Result result = reader.Start();
        while (result == PipeReader::Result::Pending) {
            ULONGLONG now = GetTickCount64();
            DWORD timeout = INFINITE;
            if (exited) {
                ULONGLONG until = std::min(lastData + AfterExitQuietMs, exitedAt + AfterExitMostMs);
                if (now >= until) return;
                timeout = DWORD(until - now);
            }
            HANDLE handles[] = {reader.Event(), process};
            DWORD woke = WaitForMultipleObjects(exited ? 1 : 2, handles, FALSE, timeout);
            if (woke == WAIT_OBJECT_0) {
                result = reader.Complete();
            } else if (woke == WAIT_OBJECT_0 + 1) {
                exited = true;
                exitedAt = lastData = GetTickCount64();
            } else if (woke != WAIT_TIMEOUT) {
                return;
            }
        }
        if (result == PipeReader::Result::End) return;
        output.Add(reader.Data());
        ULONGLONG now = GetTickCount64();
        if (exited) {
            lastData = now;
            if (now >= exitedAt + AfterExitMostMs) return;
        } else if (now >= nextLook) {
            // Output that never pauses still lets the child's exit be seen.
            nextLook = now + 10;
            if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
                exited = true;
                exitedAt = lastData = now;
            }
        }
    }
}

// The system's console host, which every console child gets in its job beside it (the builds'
// tools are console programs) and which goes by itself once its console has no process left.
bool IsConsoleHost(HANDLE process) {
    static const std::wstring host = [] {
        wchar_t folder[MAX_PATH] = {};
        UINT length = GetSystemDirectoryW(folder, MAX_PATH);
        return length > 0 && length < MAX_PATH ? std::wstring(folder, length) + L"\\conhost.exe"
                                               : std::wstring();
    }();
    wchar_t image[MAX_PATH];
    DWORD size = MAX_PATH;
    return !host.empty() && QueryFullProcessImageNameW(process, 0, image, &size) &&
           CompareStringOrdinal(image, int(size), host.c_str(), int(host.size()), TRUE) == CSTR_EQUAL;
}

// The processes in the job that still run, other than `except` and console hosts: Wine goes on
// listing a process that has exited for a moment, so the child that was waited for is left out by
// its id, and any other that can't be opened or has ended is gone too.
DWORD ProcessesInJob(DWORD except = 0) {
    // The list's header, then its ids: the header type declares room for a single id, and an id
    // read past that array is one the compiler may take for never read.
    static_assert(offsetof(JOBOBJECT_BASIC_PROCESS_ID_LIST, ProcessIdList) == sizeof(ULONG_PTR));
    ULONG_PTR list[1 + 256] = {};
    JOBOBJECT_BASIC_PROCESS_ID_LIST header{};
    header.NumberOfAssignedProcesses = 256;
    std::memcpy(list, &header, sizeof(ULONG_PTR));
    if (!QueryInformationJobObject(JobObject.get(), JobObjectBasicProcessIdList, list, sizeof list,
                                   nullptr) &&
        GetLastError() != ERROR_MORE_DATA)
        return 0;
    std::memcpy(&header, list, sizeof(ULONG_PTR));
    const DWORD listed = std::min<DWORD>(header.NumberOfProcessIdsInList, 256);
    DWORD count = 0;
    for (DWORD i = 1; i <= listed; ++i) {
        if (list[i] == except) continue;
        UniqueHandle process(
            OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(list[i])));
        count +=
            process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT && !IsConsoleHost(process.get());
    }
    return count + (header.NumberOfAssignedProcesses - header.NumberOfProcessIdsInList);
}

// Ends everything in the job and waits a little for it to be gone, so that the next step doesn't
// meet it holding files of the install.
void EndJobProcesses(DWORD except = 0) {
    TerminateJobObject(JobObject.get(), 1);
    for (int i = 0; i < 500 && ProcessesInJob(except) > 0; ++i)
        Sleep(10);
}

// Whatever the child left running (a compiler server, a daemon) holds the pipe and files of the
// install; only one child runs at a time, so everything else in the job is the child's.
void EndLeftovers(HANDLE child, const std::wstring& name) {
    DWORD left = ProcessesInJob(GetProcessId(child));
    if (left == 0) return;
    EndJobProcesses(GetProcessId(child));
    Log(L"Ended " + std::to_wstring(left) + (left == 1 ? L" process" : L" processes") + L" that " + name +
        L" left running.");
}

} // namespace

DWORD RunProcess(const fs::path& program, const std::wstring& arguments, const std::wstring& workingDirectory,
                 const LineHandler& handler, const std::wstring& environment, WhenCancelled whenCancelled) {
    const std::wstring tail = arguments.empty() ? std::wstring() : L" " + arguments;
    Log(L"$ " + WithoutCredentials(ProgramName(program) + tail));
    PipedChild child = StartInJob(program, Quote(program.wstring()) + tail, workingDirectory, environment);
    HANDLE process = child.started.hProcess;
    ChildOutput output(handler);
    {
        PipeReader reader(child.output.get());
        try {
            ReadOutput(process, reader, output);
            if (reader.Cancel()) output.Add(reader.Data());
            output.Finish();
        } catch (...) {
            // The job ends with an exception from the handler: nothing the child started may go on
            // writing into the install, and a later job in the same window must not meet it.
            reader.Cancel();
            EndJobProcesses(GetProcessId(process));
            WaitForSingleObject(process, INFINITE);
            throw;
        }
    }
    DWORD exitCode = WaitForExitCode(process);
    EndLeftovers(process, ProgramName(program));
    if (exitCode != 0 || whenCancelled == WhenCancelled::EndTheJob) CheckCancelled();
    return exitCode;
}
