#include "install/build.h"

#include "install/build_progress.h"
#include "install/leftovers.h"
#include "install/stages.h"
#include "services/console.h"
#include "services/files.h"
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
// needed; tests/unit/build_test.cpp holds both to std::regex's answers. Every build line comes
// through here, so each is one pass over plain pointers.
static bool IsDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

static const char* SkipDigits(const char* at, const char* end) {
    while (at != end && IsDigit(*at))
        ++at;
    return at;
}

std::optional<StepCounterMatch> MatchStepCounter(std::string_view line) {
    const char* const end = line.data() + line.size();
    const char* at = line.data();
    if (at == end || *at != '[') return std::nullopt;
    const char* const done = ++at;
    at = SkipDigits(at, end);
    if (at == done || at == end || *at != '/') return std::nullopt;
    const char* const total = ++at;
    at = SkipDigits(at, end);
    if (at == total || at == end || *at != ']') return std::nullopt;
    return StepCounterMatch{{done, size_t(total - 1 - done)}, {total, size_t(at - total)}};
}

static bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::optional<std::string_view> MatchPercentage(std::string_view line) {
    const char* const end = line.data() + line.size();
    const char* at = line.data();
    while (at != end && IsSpace(*at))
        ++at;
    const char* const digits = at;
    at = SkipDigits(at, end);
    if (at == digits || at == end || *at != '%') return std::nullopt;
    return std::string_view(digits, size_t(at - digits));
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
    // Every line of a build divides: in 32 bits whenever the product fits, as it does for any
    // build of fewer than 21 million steps.
    if (*done <= std::numeric_limits<int32_t>::max() / 100)
        return int32_t(uint32_t(*done) * 100 / uint32_t(*total));
    return Percentage(int64_t(*done) * 100 / *total);
}

static bool IsFailureReason(std::string_view line) {
    return line.starts_with("error:") || line.starts_with("FAILED:") || line.starts_with("fatal:");
}

static std::wstring CleanText(std::string_view line) {
    std::string clean;
    AppendCleanLine(line, clean);
    return FromUtf8(clean);
}

// Every rule is anchored at the start of the line, so its first byte tells which one may apply:
// a build prints thousands of lines that none of them does.
BuildLineReport BuildLineParser::Parse(std::string_view line) const {
    using Kind = BuildLineReport::Kind;
    if (line.empty()) return {};
    const char first = line[0];
    std::optional<int32_t> percent;
    Kind kind = Kind::Percentage;
    if (first == '=') {
        if (line.starts_with("==> ")) return {Kind::Status, FromUtf8(line.substr(4)), 0};
    } else if (first == '[') {
        if (std::optional<StepCounterMatch> counter = MatchStepCounter(line))
            percent = StepCounterPercentage(*counter);
        kind = Kind::StepCounter;
    } else if (IsSpace(first) || (first >= '0' && first <= '9')) {
        if (std::optional<std::string_view> digits = MatchPercentage(line)) percent = ParseCount(*digits);
    } else if ((first == 'e' || first == 'F' || first == 'f') && IsFailureReason(line)) {
        return {Kind::FailureReason, CleanText(line), 0};
    }
    if (!percent) return {};
    return {kind, {}, *percent};
}

std::wstring BuildArguments(const std::wstring& source, bool gameAlreadyExtracted) {
    std::wstring command = L"-u tools\\build.py";
    if (!gameAlreadyExtracted) command += L" --iso " + Quote(source);
    return command;
}

// What the build's lines have told so far.
struct BuildWatch {
    BuildPhases phases;
    int shownPercent = -1;
    std::wstring reason;
};

static CountKind CountKindOf(BuildLineReport::Kind kind) {
    return kind == BuildLineReport::Kind::StepCounter ? CountKind::StepCounter : CountKind::Percentage;
}

// A percentage the build repeats changes nothing shown (the bar has it, and a console figure that
// hasn't grown isn't printed), so it isn't reported again; after a status the bar is a marquee,
// and the next percentage is reported whatever it is. 0 is no exception: on the console a report
// of 0 always prints, and the first lines of a build of thousands of steps are all at 0%.
static void Report(const BuildLineReport& report, BuildWatch& watch) {
    switch (report.kind) {
    case BuildLineReport::Kind::Status:
        PostToUi(MsgStatus, report.text, 0);
        ShowUnmeasuredProgress();
        watch.shownPercent = -1;
        break;
    case BuildLineReport::Kind::StepCounter:
    case BuildLineReport::Kind::Percentage: {
        // Every count moves the phases, even one the bar already shows.
        double fraction = watch.phases.Fraction(CountKindOf(report.kind), report.percent);
        if (report.percent == watch.shownPercent) break;
        ReportStepProgress(report.percent, fraction);
        watch.shownPercent = report.percent;
        break;
    }
    case BuildLineReport::Kind::FailureReason: watch.reason = report.text; break;
    case BuildLineReport::Kind::Nothing: break;
    }
}

std::wstring ShortReason(const std::wstring& reason) {
    constexpr size_t Most = 200;
    if (reason.size() <= Most) return reason;
    size_t keep = Most - 3;
    // Never half of a character that takes two UTF-16 units.
    if (reason[keep - 1] >= 0xD800 && reason[keep - 1] <= 0xDBFF) --keep;
    return reason.substr(0, keep) + L"...";
}

static bool EndsSentence(const std::wstring& text) {
    return !text.empty() && (text.back() == L'.' || text.back() == L'!' || text.back() == L'?');
}

std::wstring BuildFailedMessage(const std::wstring& reason, bool windowMode, bool launcherBuilt) {
    std::wstring message = L"The build failed. ";
    message += windowMode ? L"The details below (also in setup.log) say why; "
                          : L"The log above (also in setup.log) says why; ";
    message += launcherBuilt
                   ? L"Help > Report a bug in the launcher, or a GitHub issue with setup.log attached, "
                     L"gets it looked at."
                   : L"a GitHub issue with setup.log attached gets it looked at.";
    if (reason.empty()) return message;
    std::wstring start = ShortReason(reason);
    return start + (EndsSentence(start) ? L" " : L". ") + message;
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
    BuildWatch watch;
    // A build that finished is kept, even when a cancel came as it did: a cancel ends the build
    // with exit code 1, so 0 means it got to its end.
    DWORD exitCode = RunProcess(
        job.pythonExe, BuildArguments(job.choices.source, job.gameAlreadyExtracted),
        job.checkoutFolder.wstring(), [&](std::string_view line) { Report(parser.Parse(line), watch); }, {},
        WhenCancelled::KeepASuccess);
    if (exitCode == 0) {
        leftovers.Finish();
        return;
    }
    // A full drive makes the build fail somewhere in its middle: say so rather than ask for a report.
    if (DriveNearlyFull(job.installFolder)) throw Failed(BuildDiskFullMessage(job.installFolder));
    throw Failed(BuildFailedMessage(watch.reason, !ConsoleMode, Exists(LauncherPathIn(job.checkoutFolder))));
}
