#pragma once
// What console mode prints while a test runs the job's code in this process: the two ways to read
// it, through a pipe as the parent program of the setup does.
#include "services/console.h"
#include "services/unique.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

// A message-mode pipe that the test drains when it likes: every read returns exactly one write.
class ConsoleOutput {
  public:
    ConsoleOutput();
    // The end to hand to SetConsole (JobScope does).
    HANDLE Writer() const { return writer_.get(); }
    // What was written since the last look, one entry a write.
    std::vector<std::string> Writes();
    // The same, joined.
    std::string Text();

  private:
    UniqueFile reader_, writer_;
};

// Read on a thread of its own while the code runs, so that a test can react to a line (as the
// window's cancel button would) and the pipe never fills.
class Printed {
  public:
    explicit Printed(std::function<void(const std::string&)> onLine = {});
    ~Printed() { Lines(); }
    // Everything printed so far, once the writing side is closed.
    std::vector<std::string> Lines();

  private:
    void Read();
    std::function<void(const std::string&)> onLine_;
    UniqueHandle reader_, writer_;
    std::thread thread_;
    std::string text_;
};

// What a parent relies on in the lines of a console run: the figures never go down, every one
// before "progress 1 Built" is below 1 (a parent takes 1 for the end), and no progress line repeats
// the one before it.
void ExpectHonestProgress(const std::vector<std::string>& lines);
