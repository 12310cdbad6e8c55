// The build stage of a console-mode job on its own: the build's output goes through RunProcess,
// the build-line parser, setup.log and the console protocol to this program's standard output,
// which the harness reads like a parent program would.
//   bench_setup_build <checkout folder> <folder whose python.exe floods>
#include "bench/flood_job.h"
#include "install/stages.h"
#include "services/console.h"
#include "services/log.h"
#include "services/process.h"
#include "services/report.h"

#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    SetConsole(true, GetStdHandle(STD_OUTPUT_HANDLE));
    Job job = FloodJob(argv[1], argv[2]);
    int exitCode = 0;
    try {
        RunBuild(job);
    } catch (const Failed& failed) {
        Log(failed.message);
        exitCode = 1;
    }
    CloseLog();
    return exitCode;
}
