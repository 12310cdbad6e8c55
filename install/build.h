#pragma once
#include <optional>
#include <string>
#include <string_view>

// What one output line of the build tells the user: a status, a percentage from a step counter or
// from a percentage, or the build's own reason for a failure (`text`, cleaned of control characters).
struct BuildLineReport {
    enum class Kind { Nothing, Status, StepCounter, Percentage, FailureReason };
    Kind kind = Kind::Nothing;
    std::wstring text;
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

// Reads the build script's lines: "==> " status lines, "[done/total]" step counters, "  45%"
// percentages, and lines that begin with "error:", "FAILED:" or "fatal:" (the compiler's, Ninja's
// and Git's words for what stopped them). Built once per build run, since the build prints
// thousands of lines.
class BuildLineParser {
  public:
    BuildLineReport Parse(std::string_view line) const;
};

// The build script's arguments for Python; the source is passed only while the game isn't
// extracted yet.
std::wstring BuildArguments(const std::wstring& source, bool gameAlreadyExtracted);

// A failure reason as the failure message begins with it: at most 200 characters.
std::wstring ShortReason(const std::wstring& reason);
// The message of a build that failed, beginning with the build's own reason when it printed one.
// The window shows the log below its message; the launcher's bug report is there only once a
// launcher is.
std::wstring BuildFailedMessage(const std::wstring& reason, bool windowMode, bool launcherBuilt);
