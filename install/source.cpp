#include "install/source.h"

#include "install/release_tag.h"
#include "install/stages.h"
#include "services/hosts.h"
#include "services/process.h"
#include "services/console.h"
#include "services/files.h"
#include "services/report.h"
#include "services/text.h"
#include "services/write_failure.h"

UpdatePlan ChooseUpdate(bool onBranch, const std::string& localChanges) {
    if (!localChanges.empty()) return UpdatePlan::KeepAsItIs;
    return onBranch ? UpdatePlan::PullBranch : UpdatePlan::CheckOutRelease;
}

std::wstring ReleaseTagOr(const std::wstring& latest) {
    return latest.empty() ? L"v" + FromUtf8(SetupVersionNumber()) : latest;
}

namespace {

// Git commands about the working copy run from the install folder.
DWORD Git(const Job& job, const std::wstring& arguments) {
    return RunProcess(job.gitExe, L"-C " + Quote(job.checkoutFolder.wstring()) + L" " + arguments,
                      job.installFolder.wstring());
}

bool IsNonEmptyFolder(const fs::path& folder) {
    std::error_code error;
    if (!fs::exists(folder, error)) return false;
    if (!fs::is_directory(folder, error)) return true;
    return fs::directory_iterator(folder, error) != fs::directory_iterator();
}

std::wstring NotACopyMessage(const Job& job) {
    return job.checkoutFolder.wstring() +
           L" already exists and isn't a copy of the project. Choose another folder.";
}

// Git passes over a damaged .git folder and looks in the folders above: its updates would then
// force-checkout whatever repository holds the install folder. Only a .git Git itself takes is used.
bool IsUsableGitFolder(const fs::path& dotGit) {
    std::error_code error;
    if (!fs::is_directory(dotGit, error)) return true; // a link file: Git follows it or stops
    return Exists(dotGit / L"HEAD") && fs::is_directory(dotGit / L"objects", error) &&
           fs::is_directory(dotGit / L"refs", error);
}

void Clone(const Job& job) {
    Stage(L"Downloading the source code");
    if (IsNonEmptyFolder(job.checkoutFolder)) throw Failed(NotACopyMessage(job));
    DWORD exitCode =
        RunProcess(job.gitExe, L"clone " + ProjectCloneUrl() + L" " + Quote(job.checkoutFolder.wstring()),
                   job.installFolder.wstring());
    if (exitCode == 0) return;
    // Git says why in the log; a drive that has run full is the one cause the user must act on.
    if (DriveNearlyFull(job.installFolder)) throw Failed(DiskFullMessage(job.checkoutFolder));
    throw Failed(L"Couldn't download the source code from GitHub.");
}

void PullBranch(const Job& job, const std::string& branch) {
    Log(L"The source folder is on branch " + FromUtf8(branch) + L": updating that branch.");
    if (Git(job, L"pull --ff-only") != 0) Log(L"(couldn't update the branch - building the code as it is)");
}

void CheckOutRelease(const Job& job, const std::wstring& releaseTag) {
    if (Git(job, L"checkout --force " + releaseTag) == 0) {
        Log(L"Building release " + releaseTag + L".");
        return;
    }
    bool updated = Git(job, L"checkout --force main") == 0 && Git(job, L"pull --ff-only") == 0;
    if (!updated) Log(L"(couldn't update - building the code as it is)");
}

void Update(const Job& job, const std::wstring& releaseTag) {
    // Without a network the fetch fails and the build goes on with what is there.
    Git(job, L"fetch --tags --force origin");
    std::string branch, localChanges;
    bool onBranch =
        GitOutput(job.gitExe, job.checkoutFolder, L"symbolic-ref -q --short HEAD", branch) && !branch.empty();
    GitOutput(job.gitExe, job.checkoutFolder,
              L"status --porcelain --untracked-files=no --ignore-submodules=all", localChanges);
    switch (ChooseUpdate(onBranch, localChanges)) {
    case UpdatePlan::KeepAsItIs:
        Log(L"The source folder has changes of its own: building it as it is (no update).");
        break;
    case UpdatePlan::PullBranch: PullBranch(job, branch); break;
    case UpdatePlan::CheckOutRelease: CheckOutRelease(job, releaseTag); break;
    }
}

} // namespace

void PrepareSource(const Job& job) {
    ShowUnmeasuredProgress();
    std::wstring releaseTag = ReleaseTagOr(ConsoleMode ? std::wstring() : LatestReleaseTag());
    if (Exists(job.checkoutFolder / L".git")) {
        Stage(L"Updating the source code");
        if (!IsUsableGitFolder(job.checkoutFolder / L".git")) throw Failed(NotACopyMessage(job));
    } else
        Clone(job);
    Update(job, releaseTag);
}
