#include "install/build.h"

#include "install/leftovers.h"
#include "install/stages.h"
#include "services/process.h"
#include "services/report.h"
#include "services/text.h"
#include "services/write_failure.h"

#include <cstdint>
#include <limits>
#include <optional>

// The two patterns are matched by hand rather than with std::regex: searching every line of a
// build with it cost more than all the rest of passing the line on. Each pattern is anchored and
// its parts can't overlap (digits, then a character that is no digit), so no backtracking is
// needed; tests/unit/build_test.cpp holds both to std::regex's answers.
static size_t DigitsAt(std::string_view line, size_t at) {
    size_t end = at;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9')
        ++end;
    return end - at;
}

std::optional<StepCounterMatch> MatchStepCounter(std::string_view line) {
    if (line.empty() || line[0] != '[') return std::nullopt;
    size_t done = DigitsAt(line, 1);
    if (done == 0 || 1 + done >= line.size() || line[1 + done] != '/') return std::nullopt;
    size_t totalAt = 2 + done;
    size_t total = DigitsAt(line, totalAt);
    if (total == 0 || totalAt + total >= line.size() || line[totalAt + total] != ']') return std::nullopt;
    return StepCounterMatch{line.substr(1, done), line.substr(totalAt, total)};
}

static bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::optional<std::string_view> MatchPercentage(std::string_view line) {
    size_t at = 0;
    while (at < line.size() && IsSpace(line[at]))
        ++at;
    size_t digits = DigitsAt(line, at);
    if (digits == 0 || at + digits >= line.size() || line[at + digits] != '%') return std::nullopt;
    return line.substr(at, digits);
}

// A count too long for 32 bits is no count: such a line is ignored like any other unusable one.
// The matchers hand over nothing but digits.
static std::optional<int32_t> ParseCount(std::string_view digits) {
    int64_t value = 0;
    for (char digit : digits) {
        value = value * 10 + (digit - '0');
        if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
    }
    return int32_t(value);
}

// The percentage a line gives, or nothing; a report is made once, where it is returned (its text
// travels only with a status).
static std::optional<int32_t> Percentage(int64_t percent) {
    if (percent > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return int32_t(percent);
}

// A total of 0 is no counter (and no other rule takes a line that begins with a bracket); a count
// that doesn't fit is an unusable line.
static std::optional<int32_t> StepCounterPercentage(const StepCounterMatch& match) {
    std::optional<int32_t> total = ParseCount(match.total);
    if (!total || *total <= 0) return std::nullopt;
    std::optional<int32_t> done = ParseCount(match.done);
    if (!done) return std::nullopt;
    return Percentage(int64_t(*done) * 100 / *total);
}

// Every rule is anchored at the start of the line, so its first byte tells which one may apply:
// a build prints thousands of lines that none of them does.
BuildLineReport BuildLineParser::Parse(const std::string& line) const {
    if (line.empty()) return {};
    const char first = line[0];
    std::optional<int32_t> percent;
    if (first == '=') {
        if (line.size() >= 4 && line.compare(0, 4, "==> ") == 0)
            return {BuildLineReport::Kind::Status, FromUtf8(std::string_view(line).substr(4)), 0};
    } else if (first == '[') {
        if (std::optional<StepCounterMatch> counter = MatchStepCounter(line))
            percent = StepCounterPercentage(*counter);
    } else if (IsSpace(first) || (first >= '0' && first <= '9')) {
        if (std::optional<std::string_view> digits = MatchPercentage(line)) percent = ParseCount(*digits);
    }
    if (!percent) return {};
    return {BuildLineReport::Kind::Percent, {}, *percent};
}

std::wstring BuildArguments(const std::wstring& source, bool gameAlreadyExtracted) {
    std::wstring command = L"-u tools\\build.py";
    if (!gameAlreadyExtracted) command += L" --iso " + Quote(source);
    return command;
}

// A percentage the build repeats changes nothing shown (the bar has it, and a console figure that
// hasn't grown isn't printed), so it isn't reported again; after a status the bar is a marquee,
// and the next percentage is reported whatever it is. 0 is no exception: on the console a report
// of 0 always prints, and the first lines of a build of thousands of steps are all at 0%.
static void Report(const BuildLineReport& report, int& shownPercent) {
    switch (report.kind) {
    case BuildLineReport::Kind::Status:
        PostToUi(MsgStatus, report.status, 0);
        ShowUnmeasuredProgress();
        shownPercent = -1;
        break;
    case BuildLineReport::Kind::Percent:
        if (report.percent == shownPercent) break;
        ReportStepProgress(report.percent);
        shownPercent = report.percent;
        break;
    case BuildLineReport::Kind::Nothing: break;
    }
}

void RemoveBuildMarker(const Job& job) {
    // A marker left behind would call the next run's old build current, whatever this job does.
    if (!DeleteMarker(job.checkoutFolder))
        throw Failed(
            L"Couldn't remove the old build marker " + MarkerPath(job.checkoutFolder).wstring() +
                L". Close any program that has it open, or clear its read-only setting, and try again.",
            {MarkerPath(job.checkoutFolder).wstring()});
}

void RunBuild(const Job& job) {
    RemoveBuildMarker(job);
    const LeftoverRecording leftovers(job.checkoutFolder);
    Stage(L"Building (the first build takes 10-30 minutes)");
    const BuildLineParser parser;
    int shownPercent = -1;
    DWORD exitCode = RunProcess(job.pythonExe, BuildArguments(job.choices.source, job.gameAlreadyExtracted),
                                job.checkoutFolder.wstring(),
                                [&](const std::string& line) { Report(parser.Parse(line), shownPercent); });
    if (exitCode == 0) {
        leftovers.Finish();
        return;
    }
    // A full drive makes the build fail somewhere in its middle: say so rather than ask for a report.
    if (DriveNearlyFull(job.installFolder)) throw Failed(BuildDiskFullMessage(job.installFolder));
    throw Failed(L"The build failed. The log above (also in setup.log) says why; Help > Report a bug in the "
                 L"launcher, or a GitHub issue with setup.log attached, gets it looked at.");
}
