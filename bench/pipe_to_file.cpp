// The limits for the build output pipeline: run a child with its output on a pipe made as the
// setup makes its own (a named pipe holding 64 KiB, read up to 64 KiB at a time), split what it
// prints into lines, and
//   bench_pipe_to_file <output file> <command line...>
// write each line to a file with one write, and nothing else; or, as the same-work relay,
//   bench_pipe_to_file --relay <log file> <command line...>
// for every line the setup would log (all but progress meters) make one append to a log file
// (the line and CR LF) and one write of the line and LF to its own standard output; or
//   bench_pipe_to_file --batched-relay <log file> <command line...>
// the same bytes, but the lines of each read in one append and one write.
#include "services/unique.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// The next line feed at or after `from`, eight bytes at a time as the setup looks for line ends:
// the C runtime's memchr under Wine looks at one byte at a time, which would make the limit slower
// than what it limits.
static size_t NextLineFeed(std::string_view bytes, size_t from) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    size_t i = from;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        const std::uint64_t lf = word ^ (ones * '\n');
        if (const std::uint64_t hits = (lf - ones) & ~lf & highs)
            return i + size_t(std::countr_zero(hits)) / 8;
    }
    for (; i < bytes.size(); ++i)
        if (bytes[i] == '\n') return i;
    return std::string_view::npos;
}

static bool IsMeter(std::string_view line) {
    return line.size() >= 2 && line[0] == ' ' && line[1] == ' ' && line.find('%') != std::string_view::npos;
}

// The pipe's size decides how much a read can take, and how often the child waits on a full pipe.
static bool CreateOutputPipe(UniqueFile& read, UniqueFile& write) {
    std::wstring name = L"\\\\.\\pipe\\bench-relay-" + std::to_wstring(GetCurrentProcessId());
    read.reset(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                1, 0, 64 * 1024, 0, nullptr));
    if (!read) return false;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    write.reset(CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, &inheritable,
                            OPEN_EXISTING, 0, nullptr));
    return bool(write);
}

int wmain(int argc, wchar_t** argv) {
    const bool batched = argc > 1 && std::wstring_view(argv[1]) == L"--batched-relay";
    const bool relay = batched || (argc > 1 && std::wstring_view(argv[1]) == L"--relay");
    const int first = relay ? 2 : 1;
    if (argc < first + 2) return 2;
    std::wstring commandLine;
    for (int i = first + 1; i < argc; ++i)
        commandLine += std::wstring(i > first + 1 ? L" \"" : L"\"") + argv[i] + L"\"";
    UniqueFile file(CreateFileW(argv[first], relay ? FILE_APPEND_DATA : GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, 0, nullptr));
    if (!file) return 1;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);

    UniqueFile readEnd, writeEnd;
    if (!CreateOutputPipe(readEnd, writeEnd)) return 1;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = startup.hStdError = writeEnd.get();
    std::vector<wchar_t> command(commandLine.begin(), commandLine.end());
    command.push_back(L'\0');
    UniqueProcessInformation child;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &child))
        return 1;
    writeEnd.reset();

    std::string pending, logged, printed;
    auto flush = [&] {
        DWORD written = 0;
        if (!logged.empty()) WriteFile(file.get(), logged.data(), DWORD(logged.size()), &written, nullptr);
        if (!printed.empty()) WriteFile(out, printed.data(), DWORD(printed.size()), &written, nullptr);
        logged.clear();
        printed.clear();
    };
    auto pass = [&](std::string_view line) {
        if (!relay) {
            DWORD written = 0;
            WriteFile(file.get(), line.data(), DWORD(line.size()), &written, nullptr);
            return;
        }
        if (line.size() <= 1 || IsMeter(line.substr(0, line.size() - 1))) return;
        line.remove_suffix(1);
        logged.append(line);
        logged += "\r\n";
        printed.append(line);
        printed += '\n';
        if (!batched) flush();
    };
    std::vector<char> chunk(64 * 1024);
    DWORD got = 0;
    while (ReadFile(readEnd.get(), chunk.data(), DWORD(chunk.size()), &got, nullptr) && got > 0) {
        pending.append(chunk.data(), got);
        size_t start = 0;
        for (size_t end; (end = NextLineFeed(pending, start)) != std::string::npos; start = end + 1)
            pass(std::string_view(pending).substr(start, end + 1 - start));
        pending.erase(0, start);
        flush();
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD exitCode = 1;
    GetExitCodeProcess(child.hProcess, &exitCode);
    return int(exitCode);
}
