#pragma once
#include <locale>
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
// What searching for "^\s*([0-9]+)%" finds: the group, or nothing. Whitespace is the ctype's, as
// it is for a regular expression's \s.
std::optional<std::string_view> MatchPercentage(std::string_view line, const std::ctype<char>& ctype);

// Reads the build script's lines: "==> " status lines, "[done/total]" step counters and
// "  45%" percentages. Built once per build run, since the build prints thousands of lines.
class BuildLineParser {
  public:
    BuildLineParser();
    BuildLineReport Parse(const std::string& line) const;

  private:
    // The global locale's, taken when the run starts, as a regular expression would.
    std::locale locale_;
    const std::ctype<char>& ctype_;
};

// The build script's command line; the source is passed only while the game isn't extracted yet.
std::wstring BuildCommand(const std::wstring& source, bool gameAlreadyExtracted);
