#pragma once
// The build stage's job for the benchmarks: a checkout folder whose build is the flooding program
// (the python.exe the tools stage would have found), with setup.log open beside it.
#include "install/job.h"
#include "install/layout.h"
#include "services/log.h"
#include "services/process.h"
#include "services/report.h"

#include <windows.h>

#include <filesystem>

inline Job FloodJob(const wchar_t* checkoutFolder, const wchar_t* floodFolder) {
    SetUpJobObject();
    Job job;
    job.checkoutFolder = checkoutFolder;
    job.installFolder = job.checkoutFolder.parent_path();
    job.choices.source = (job.installFolder / L"disc.iso").wstring();
    job.pythonExe = std::filesystem::path(floodFolder) / L"python.exe";
    OpenLog((job.installFolder / LogFileName).wstring());
    SetProgressSlice(0.2, 0.8);
    return job;
}
