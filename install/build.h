#pragma once
#include <regex>
#include <string>

// What one output line of the build tells the user.
struct BuildLineReport {
    enum class Kind { Nothing, Status, Percent };
    Kind kind = Kind::Nothing;
    std::wstring status;
    int percent = 0;
    bool operator==(const BuildLineReport&) const = default;
};

// Reads the build script's lines: "==> " status lines, "[done/total]" step counters and
// "  45%" percentages. Built once per build run, since the build prints thousands of lines.
class BuildLineParser {
  public:
    BuildLineParser();
    BuildLineReport Parse(const std::string& line) const;

  private:
    std::regex stepCounter_;
    std::regex percentage_;
};

// The build script's command line; the source is passed only while the game isn't extracted yet.
std::wstring BuildCommand(const std::wstring& source, bool gameAlreadyExtracted);
