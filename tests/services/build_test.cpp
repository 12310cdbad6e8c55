#include "install/build.h"
#include "install/job.h"
#include "install/leftovers.h"
#include "install/stages.h"
#include "services/report.h"
#include "tests/support/console.h"
#include "tests/support/failure.h"
#include "tests/support/held_file.h"
#include "tests/support/job.h"
#include "tests/support/world.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The progress lines console mode prints for a build whose script prints `lines`.
std::vector<std::string> ProgressOfBuild(const std::string& lines) {
    ConsoleOutput console;
    InProcessJob inProcess(L"build-progress", console.Writer());
    Job job = BuildScriptJob(inProcess, "import sys\nsys.stdout.write('''" + lines + "''')\n");
    SetProgressSlice(0.2, 0.8);
    RunBuild(job);
    std::vector<std::string> progress;
    for (const std::string& line : SplitLines(console.Text()))
        if (line.starts_with("progress ")) progress.push_back(line + "\n");
    return progress;
}

std::string Repeated(const std::string& line, int times) {
    std::string lines;
    for (int i = 0; i < times; ++i)
        lines += line;
    return lines;
}

double Figure(const std::string& line) {
    return std::stod(line.substr(9));
}

} // namespace

// The first steps of a long build are all at 0%, and a build repeats a percentage whenever its
// steps outnumber a hundred: neither may print a further line. Each counted phase goes on from
// where the last one stopped (a counter that starts again is no step back), and none of them takes
// the figure to 1, which is the finished build's alone.
TEST(BuildProgress, RepeatsPrintNothingAndNoPhaseReachesTheEnd) {
    std::vector<std::string> once;
    for (int repeats : {1, 40}) {
        SCOPED_TRACE(std::to_string(repeats) + " of each line");
        std::string lines = "==> Generating\n" + Repeated("  0%\n", repeats) + Repeated("  100%\n", repeats) +
                            "==> Compiling\n" + Repeated("[0/400] step\n", repeats) +
                            Repeated("[4/400] step\n", repeats) + Repeated("  1%\n", repeats) +
                            Repeated("[400/400] step\n", repeats) + "==> Linking\n" +
                            Repeated("[0/2] link\n", repeats) + Repeated("[2/2] link\n", repeats) +
                            Repeated("  100%\n", repeats);
        std::vector<std::string> progress = ProgressOfBuild(lines);
        ASSERT_GE(progress.size(), 4u);
        EXPECT_EQ(progress[0], "progress 0.200 Building (the first build takes 10-30 minutes)\n");
        EXPECT_EQ(progress[1], "progress 0.200 Generating\n");
        for (size_t i = 1; i < progress.size(); ++i) {
            EXPECT_NE(progress[i], progress[i - 1]);
            EXPECT_LE(Figure(progress[i - 1]), Figure(progress[i])) << progress[i];
        }
        EXPECT_TRUE(std::find(progress.begin(), progress.end(), "progress 0.200 Compiling\n") ==
                    progress.end())
            << "the generated code's 100% moved the figure";
        EXPECT_TRUE(progress.back().ends_with(" Linking\n"));
        EXPECT_LT(Figure(progress.back()), 0.9995) << "printed as 1.000";
        if (repeats == 1)
            once = progress;
        else
            EXPECT_EQ(progress, once);
    }
}

// Free up space deletes only what the leftover record holds: a build whose record can't be written
// ends the job with why, rather than leave the record of an earlier build standing for this one.
TEST(BuildLeftovers, ARecordThatCantBeWrittenEndsTheJob) {
    InProcessJob inProcess(L"build-record");
    Job job = BuildScriptJob(inProcess, "open('build/main.obj', 'w').write('object')\n");
    const fs::path record = LeftoverRecordPath(job.checkoutFolder);
    WriteBytes(record, FormatLeftoverRecord({}));
    HeldFile held(record);
    EXPECT_EQ(FailureOf([&] { RunBuild(job); }),
              L"Setup couldn't replace " + record.wstring() +
                  L". Close any program that has it open, or clear its read-only setting, and try again.");
}
