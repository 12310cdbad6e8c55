#include "install/source.h"

#include "install/git.h"
#include "install/refusals.h"
#include "install/release_tag.h"
#include "install/stages.h"
#include "install/update.h"
#include "services/console.h"
#include "services/files.h"
#include "services/hosts.h"
#include "services/network_limits.h"
#include "services/process.h"
#include "services/proxy.h"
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

std::wstring GitStallSeconds(const NetworkLimits& limits) {
    // Git counts whole seconds; a limit below one is still one.
    return std::to_wstring(limits.stallMs < 1000 ? 1 : (limits.stallMs + 999) / 1000);
}

namespace {

bool IsNonEmptyFolder(const fs::path& folder) {
    if (!Exists(folder)) return false;
    if (!IsExistingFolder(folder)) return true;
    return IsEmptyFolder(folder) == false;
}

// Git passes over a damaged .git folder and looks in the folders above: its updates would then
// force-checkout whatever repository holds the install folder. Only a .git Git itself takes is used.
bool IsUsableGitFolder(const fs::path& dotGit) {
    if (!IsExistingFolder(dotGit)) return true; // a link file: Git follows it or stops
    return Exists(dotGit / L"HEAD") && IsExistingFolder(dotGit / L"objects") &&
           IsExistingFolder(dotGit / L"refs");
}

// The clone is made beside the checkout folder and moved into place only once it is complete, so a
// checkout folder with a .git is always a whole copy. The mark says the staging folder is ours.
fs::path CloneStaging(const Job& job) {
    return job.installFolder / (std::wstring(CheckoutFolderName) + L".cloning");
}
fs::path CloneMark(const Job& job) {
    return job.installFolder / (std::wstring(CheckoutFolderName) + L".cloning.txt");
}

// A clone that a kill cut off is removed, however far it got, and made again.
void ClearInterruptedClone(const Job& job) {
    if (!Exists(CloneMark(job))) return;
    fs::path staging = CloneStaging(job);
    if (!RemoveWithoutFollowingLinks(staging)) {
        UserMessage inUse = InUseMessage(L"Couldn't delete ", staging, L"", GetLastError());
        if (!inUse.text.empty()) throw Failed(std::move(inUse));
        throw Failed(staging.wstring() +
                         L" is left from an earlier download of the source code and can't be removed. Close "
                         L"any program that uses it and try again.",
                     {staging.wstring()});
    }
    DeleteOneFile(CloneMark(job));
}

// A clone that failed goes; its mark stays while anything of it does, so that the next run clears it.
void DropClone(const Job& job, const fs::path& staging) {
    if (RemoveWithoutFollowingLinks(staging)) DeleteOneFile(CloneMark(job));
}

void WriteCloneMark(const Job& job) {
    WriteWholeFile(CloneMark(job), "Made by Gravelorn Ashvane Setup: the source code it is downloading.\r\n");
}

void PlaceClone(const Job& job, const fs::path& staging) {
    // An empty checkout folder the user made is fine to clone into: it makes way for the clone.
    RemoveEmptyFolder(job.checkoutFolder);
    if (MovePath(staging, job.checkoutFolder)) return;
    UserMessage inUse = InUseMessage(L"Couldn't move ", staging, L" into place", GetLastError());
    if (!inUse.text.empty()) throw Failed(std::move(inUse));
    throw Failed(L"Couldn't move the downloaded source code from " + staging.wstring() + L" to " +
                     job.checkoutFolder.wstring() +
                     L". Close any program that uses these folders and try again.",
                 {staging.wstring(), job.checkoutFolder.wstring()});
}

const wchar_t ProxySignIn[] = L"The proxy server asks for a sign-in, which Setup can't give. Allow GitHub "
                              L"without one, or run Setup on another network.";

void Clone(const Job& job, const Git& git, const NetworkLimits& limits) {
    Stage(L"Downloading the source code");
    if (IsNonEmptyFolder(job.checkoutFolder)) throw Failed(NotACopyMessage(job.checkoutFolder));
    const fs::path staging = CloneStaging(job);
    if (Exists(staging)) throw Failed(ForeignFilesMessage(staging));
    WriteCloneMark(job);
    // A network that drops out for a moment gets more tries (three), each from a clean start.
    for (int attempt = 0;; ++attempt) {
        GitAnswer answer = git.Clone(ProjectCloneUrl(), staging);
        if (answer.exitCode == 0) break;
        if (RefusalIn(answer.recent) != GitRefusal::None) {
            DropClone(job, staging);
            ThrowIfRefused(answer);
        }
        if (AsksForProxySignIn(answer.recent)) {
            DropClone(job, staging);
            throw Failed(ProxySignIn);
        }
        if (attempt >= limits.retries || !IsNetworkFailure(answer.recent)) {
            DropClone(job, staging);
            // Git says why in the log; a drive that has run full is the one cause the user must act on.
            if (DriveNearlyFull(job.installFolder)) throw Failed(DiskFullMessage(job.checkoutFolder));
            throw Failed(L"Couldn't download the source code from GitHub.");
        }
        RemoveWithoutFollowingLinks(staging);
        Log(L"(the download of the source code broke off - trying again)");
        Sleep(limits.pauseMs << attempt);
        CheckCancelled();
    }
    PlaceClone(job, staging);
    DeleteOneFile(CloneMark(job));
}

UserMessage CouldntRead(const Job& job, const GitAnswer& answer) {
    return GitCouldntReadMessage(job.checkoutFolder, GitFailureReason(answer));
}

// Whether the code to build is what the update was for, or the update changed nothing; false
// when it broke off half way and the code was taken back to the commit it had.
bool Settled(UpdateOutcome outcome, const wchar_t* unchanged) {
    if (outcome == UpdateOutcome::Unchanged) Log(unchanged);
    return outcome != UpdateOutcome::Restored;
}

bool PullBranch(SourceUpdate& update, const std::string& branch) {
    Log(L"The source folder is on branch " + FromUtf8(branch) + L": updating that branch.");
    return Settled(update.Pull(branch), L"(couldn't update the branch - building the code as it is)");
}

const wchar_t CouldntUpdate[] = L"(couldn't update - building the code as it is)";

bool CheckOutRelease(SourceUpdate& update, const Git& git, const std::wstring& releaseTag) {
    if (!update.KeepDetachedCommits()) {
        Log(CouldntUpdate);
        return true;
    }
    // By its full name: a branch of the same name is never taken for the release.
    const std::wstring tag = L"refs/tags/" + releaseTag;
    UpdateOutcome release = update.SwitchTo(tag, {});
    if (release == UpdateOutcome::Updated) {
        std::optional<std::string> head = git.Commit(L"HEAD"), tagged = git.Commit(tag);
        Log(head && head == tagged ? L"Building release " + releaseTag + L"."
                                   : L"(the code isn't at release " + releaseTag +
                                         L" after its checkout - building it as it is)");
        return true;
    }
    if (release == UpdateOutcome::Restored) return false;
    UpdateOutcome toMain = update.SwitchTo(L"main", "main");
    if (toMain != UpdateOutcome::Updated) return Settled(toMain, CouldntUpdate);
    return Settled(update.Pull("main"), CouldntUpdate);
}

bool Update(const Job& job, const Git& git, const std::wstring& releaseTag) {
    SourceUpdate update(job, git);
    update.FinishInterrupted();
    update.RefuseOtherGit();
    update.Fetch();
    // symbolic-ref -q says nothing and exits 1 on a detached head; anything else is a failure.
    GitAnswer branch = git.Ask(L"symbolic-ref -q --short HEAD");
    if (branch.exitCode != 0 && branch.exitCode != 1) throw Failed(CouldntRead(job, branch));
    bool onBranch = branch.exitCode == 0 && !branch.firstLine.empty();
    GitAnswer changes = git.Ask(L"status --porcelain --untracked-files=no --ignore-submodules=all");
    if (changes.exitCode != 0) throw Failed(CouldntRead(job, changes));
    switch (ChooseUpdate(onBranch, changes.firstLine)) {
    case UpdatePlan::KeepAsItIs:
        Log(L"The source folder has changes of its own: building it as it is (no update).");
        return true;
    case UpdatePlan::PullBranch: return PullBranch(update, branch.firstLine);
    case UpdatePlan::CheckOutRelease: return CheckOutRelease(update, git, releaseTag);
    }
    return true;
}

} // namespace

UserMessage GitCouldntReadMessage(const fs::path& checkoutFolder, const std::wstring& reason) {
    return {L"Git couldn't read the source folder " + checkoutFolder.wstring() + L" (" + reason +
                L"). setup.log has the details.",
            {checkoutFolder.wstring()}};
}

bool PrepareSource(const Job& job) {
    ShowUnmeasuredProgress();
    std::wstring releaseTag = ReleaseTagOr(ConsoleMode ? std::wstring() : LatestReleaseTag());
    // From the first change to the code on, the old build is no longer what the folder holds.
    RemoveBuildMarker(job);
    ClearInterruptedClone(job);
    // Git's transfers keep the limits the setup's own downloads have.
    const NetworkLimits limits = CurrentNetworkLimits();
    const std::wstring proxy = ProxyForUrl(ProjectCloneUrl());
    if (!proxy.empty()) Log(L"Git goes through the proxy " + WithoutCredentials(proxy) + L".");
    const Git git(job, GitNetworkOptions(GitStallSeconds(limits)), proxy);
    if (Exists(job.checkoutFolder / L".git")) {
        Stage(L"Updating the source code");
        if (!IsUsableGitFolder(job.checkoutFolder / L".git"))
            throw Failed(NotACopyMessage(job.checkoutFolder));
    } else
        Clone(job, git, limits);
    return Update(job, git, releaseTag);
}
