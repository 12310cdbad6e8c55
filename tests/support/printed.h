#pragma once
#include "services/console.h"
#include "services/unique.h"
#include "tests/support/test_support.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

// What console mode prints while a test runs the job's code in this process, read on a thread of
// its own so that a test can react to a line (as the window's cancel button would).
class Printed {
  public:
    explicit Printed(std::function<void(const std::string&)> onLine = {}) : onLine_(std::move(onLine)) {
        SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
        HANDLE reader = nullptr, writer = nullptr;
        CreatePipe(&reader, &writer, &attributes, 1 << 16);
        reader_.reset(reader);
        writer_.reset(writer);
        SetConsole(ConsoleMode, writer);
        thread_ = std::thread([this] { Read(); });
    }
    ~Printed() { Lines(); }
    // Everything printed so far, once the writing side is closed.
    std::vector<std::string> Lines() {
        if (writer_) {
            SetConsole(ConsoleMode, INVALID_HANDLE_VALUE);
            writer_.reset();
            thread_.join();
        }
        return SplitLines(text_);
    }

  private:
    void Read() {
        char buffer[4096];
        DWORD got = 0;
        std::string pending;
        while (ReadFile(reader_.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
            text_.append(buffer, got);
            pending.append(buffer, got);
            for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
                if (onLine_) onLine_(pending.substr(0, end));
        }
    }
    std::function<void(const std::string&)> onLine_;
    UniqueHandle reader_, writer_;
    std::thread thread_;
    std::string text_;
};
