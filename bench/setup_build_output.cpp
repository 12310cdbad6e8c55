// The build stage of a console-mode job on its own: the build's output goes through RunProcess,
// the build-line parser, setup.log and the console protocol to this program's standard output,
// which the harness reads like a parent program would.
//   bench_setup_build <checkout folder> <folder whose python.exe floods>
// The build stage starts the python.exe that the tools stage found; here, the flooding one.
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
    SetUpJobObject();

    Job job;
    job.checkoutFolder = argv[1];
    job.installFolder = job.checkoutFolder.parent_path();
    job.choices.source = (job.installFolder / L"disc.iso").wstring();
    job.pythonExe = fs::path(argv[2]) / L"python.exe";
    OpenLog((job.installFolder / LogFileName).wstring());
    SetProgressSlice(0.2, 0.8);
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
