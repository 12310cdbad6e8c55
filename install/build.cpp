#include "install/build.h"

#include "install/stages.h"
#include "services/process.h"
#include "services/report.h"
#include "services/state.h"
#include "services/text.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

BuildLineParser::BuildLineParser()
    : stepCounter_(R"(^\[([0-9]+)/([0-9]+)\])"), percentage_(R"(^\s*([0-9]+)%)") {}

// A count too long for 32 bits is no count: such a line is ignored like any other unusable one.
static std::optional<int32_t> ParseCount(const std::ssub_match& digits) {
    const std::string text = digits.str();
    int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

static BuildLineReport Percent(int64_t percent) {
    if (percent > std::numeric_limits<int32_t>::max()) return {};
    return {BuildLineReport::Kind::Percent, {}, int(percent)};
}

static std::optional<BuildLineReport> StepCounter(const std::smatch& match) {
    std::optional<int32_t> total = ParseCount(match[2]);
    if (!total) return BuildLineReport{};
    if (*total <= 0) return std::nullopt;
    std::optional<int32_t> done = ParseCount(match[1]);
    if (!done) return BuildLineReport{};
    return Percent(int64_t(*done) * 100 / *total);
}

BuildLineReport BuildLineParser::Parse(const std::string& line) const {
    if (line.size() >= 4 && line.compare(0, 4, "==> ") == 0)
        return {BuildLineReport::Kind::Status, FromUtf8(line.substr(4)), 0};
    std::smatch match;
    if (std::regex_search(line, match, stepCounter_))
        if (std::optional<BuildLineReport> report = StepCounter(match)) return *report;
    if (std::regex_search(line, match, percentage_)) {
        std::optional<int32_t> percent = ParseCount(match[1]);
        return percent ? Percent(*percent) : BuildLineReport{};
    }
    return {};
}

std::wstring BuildCommand(const std::wstring& source, bool gameAlreadyExtracted) {
    std::wstring command = L"python -u tools\\build.py";
    if (!gameAlreadyExtracted) command += L" --iso " + Quote(source);
    return command;
}

static void Report(const BuildLineReport& report) {
    switch (report.kind) {
    case BuildLineReport::Kind::Status:
        PostToUi(MsgStatus, report.status, 0);
        ShowUnmeasuredProgress();
        break;
    case BuildLineReport::Kind::Percent: ReportStepProgress(report.percent); break;
    case BuildLineReport::Kind::Nothing: break;
    }
}

void RunBuild(const Job& job) {
    DeleteMarker(job.checkoutFolder);
    Stage(L"Building (the first build takes 10-30 minutes)");
    const BuildLineParser parser;
    DWORD exitCode =
        RunProcess(BuildCommand(job.choices.source, job.gameAlreadyExtracted), job.checkoutFolder.wstring(),
                   [&parser](const std::string& line) { Report(parser.Parse(line)); });
    if (exitCode != 0)
        throw Failed(
            L"The build failed. The log above (also in setup.log) says why; Help > Report a bug in the "
            L"launcher, or a GitHub issue with setup.log attached, gets it looked at.");
}
