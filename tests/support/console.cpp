/*
 * Catches console output through pipes and checks the progress lines in it. ConsoleOutput is
 * drained on request, while Printed points the console at its pipe and reads on its own thread,
 * where the line callback runs too. Lines ends that thread before it touches the collected text.
 */
#include "tests/support/console.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>

ConsoleOutput::ConsoleOutput() {
    // With the process id, the counter keeps pipe names apart between objects and between test
    // programs running at once.
    static std::atomic<unsigned> count{0};
    std::wstring name = L"\\\\.\\pipe\\gravelorn-console-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(count++);
    reader_.reset(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, 1, 0, 1 << 20, 0, nullptr));
    writer_.reset(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

std::vector<std::string> ConsoleOutput::Writes() {
    std::vector<std::string> writes;
    DWORD available = 0;
    // Peeking first keeps an empty pipe from blocking the test.
    while (PeekNamedPipe(reader_.get(), nullptr, 0, nullptr, &available, nullptr) && available > 0) {
        std::string message(1 << 16, '\0');
        DWORD got = 0;
        ReadFile(reader_.get(), message.data(), DWORD(message.size()), &got, nullptr);
        writes.push_back(message.substr(0, got));
    }
    return writes;
}

std::string ConsoleOutput::Text() {
    std::string text;
    for (const std::string& write : Writes())
        text += write;
    return text;
}

Printed::Printed(std::function<void(const std::string&)> onLine) : onLine_(std::move(onLine)) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    CreatePipe(reader_.put(), writer_.put(), &attributes, 1 << 16);
    SetConsole(ConsoleMode, writer_.get());
    thread_ = std::thread([this] { Read(); });
}

std::vector<std::string> Printed::Lines() {
    if (writer_) {
        // The console lets go of the pipe before its end closes. Closing ends the blocked read, so
        // the join returns; a second call finds no writer and only splits the text.
        SetConsole(ConsoleMode, INVALID_HANDLE_VALUE);
        writer_.reset();
        thread_.join();
    }
    return SplitLines(text_);
}

void Printed::Read() {
    char buffer[4096];
    DWORD got = 0;
    std::string pending;
    while (ReadFile(reader_.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
        text_.append(buffer, got);
        pending.append(buffer, got);
        // A read may end inside a line: "a\nb" passes on "a" and keeps "b" for the next read.
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            if (onLine_) onLine_(pending.substr(0, end));
    }
}

void ExpectHonestProgress(const std::vector<std::string>& lines) {
    double figure = 0;
    std::string last;
    for (const std::string& line : lines) {
        if (!line.starts_with("progress ")) continue;
        EXPECT_NE(line, last) << "printed twice in a row";
        // Skips "progress " (9 characters); stod stops after the figure.
        double next = std::stod(line.substr(9));
        EXPECT_LE(figure, next) << line;
        if (line != "progress 1 Built") {
            EXPECT_LT(next, 1.0) << line;
        }
        figure = next;
        last = line;
    }
}
