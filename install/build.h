#pragma once
#include <optional>
#include <string>
#include <string_view>

// What one output line of the build tells the user.
struct BuildLineReport {
    enum class Kind { Nothing, Status, Percent };
    Kind kind = Kind::Nothing;
    std::wstring status;
    int percent = 0;
    bool operator==(const BuildLineReport&) const = default;
};

// The digits of a step counter at the start of a line, "[done/total]".
struct StepCounterMatch {
    std::string_view done;
    std::string_view total;
};
// What searching for "^\[([0-9]+)/([0-9]+)\]" finds: the two groups, or nothing.
std::optional<StepCounterMatch> MatchStepCounter(std::string_view line);
// What searching for "^\s*([0-9]+)%" finds: the group, or nothing. \s is the C locale's white
// space, as for a regular expression under the default locale: space, \t, \n, \v, \f and \r.
std::optional<std::string_view> MatchPercentage(std::string_view line);

// Reads the build script's lines: "==> " status lines, "[done/total]" step counters and
// "  45%" percentages. Built once per build run, since the build prints thousands of lines.
class BuildLineParser {
  public:
    BuildLineReport Parse(const std::string& line) const;
};

// The build script's arguments for Python; the source is passed only while the game isn't
// extracted yet.
std::wstring BuildArguments(const std::wstring& source, bool gameAlreadyExtracted);
