#pragma once
#include "install/job.h"
#include "services/environment.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What one Git run said, beyond the lines that went to the log.
struct GitAnswer {
    DWORD exitCode = 1;
    std::string firstLine;
    std::string lastLine;
    // The last line that began with "fatal:", where Git says why it gave up.
    std::string lastFatal;
    // The last few lines, one per line: a transfer's trouble is told before its last words.
    std::string recent;
};

// Why Git failed, for a message: its last "fatal:" line, else its last line, else its exit code.
std::wstring GitFailureReason(const GitAnswer& answer);
// A failure a later try may not meet: no connection, a broken or stalled transfer, a server error.
bool IsNetworkFailure(std::string_view line);
// The proxy wants a sign-in (407), which Setup can't give.
bool AsksForProxySignIn(std::string_view line);
// GitHub's answer that the project's repository is closed to Setup (401, 403: moved, made private)
// or isn't there (404), as Git words it; nothing for any other failure.
enum class GitRefusal { None, Refused, NotFound };
GitRefusal RefusalIn(std::string_view lines);
// The job's message for a refusal of the project's repository at `url`; empty for none.
std::wstring RefusalMessage(GitRefusal refusal, const std::wstring& url);
// Ends the job with the refusal message when Git's last lines tell one.
void ThrowIfRefused(const GitAnswer& answer);
// Git's options for commands that use the network: a stall limit of Git's own, so that a connection
// that stops delivering is given up.
std::wstring GitNetworkOptions(const std::wstring& lowSpeedTime = L"60");
// What every Git run of the job gets in its environment: nothing that waits for a person (no
// terminal prompt, no askpass program, Git Credential Manager told never to ask, and no credential
// helper at all: the project's repository is public), and the proxy WinHTTP found (empty: none) as
// a setting Git reads from its environment, where a user name and password in it stay off every
// command line. `configCount` is a GIT_CONFIG_COUNT already set: those settings stay, these follow.
std::vector<EnvironmentSetting> GitEnvironment(const std::wstring& proxy,
                                               const std::optional<std::wstring>& configCount);
// The parts of Git's -z output, without empty ones.
std::vector<std::string> SplitNul(std::string_view text);
// A commit id as Git writes it: 40 lower-case hex digits.
bool IsCommitId(std::string_view text);

// Git (the one the tools stage found, by its full path) on the job's working copy. Commands that
// change it run from the install folder, queries from the working copy itself. Values that come
// from outside the program go after --end-of-options, or before a "--" where Git takes no such
// option (checkout and reset of the Git versions in use), and are checked before that.
class Git {
  public:
    Git(const Job& job, std::wstring networkOptions, const std::wstring& proxy = {});

    // Git with "-C <checkout> <arguments>", for a command that changes the working copy.
    GitAnswer Run(const std::wstring& arguments) const;
    // The same with the network options, for fetch and pull.
    GitAnswer RunOverNetwork(const std::wstring& arguments) const;
    // Git with "<network options> clone <url> <folder>".
    GitAnswer Clone(const std::wstring& url, const fs::path& folder) const;
    // A question: every line is logged, the answer keeps the first, the last and the last fatal one.
    GitAnswer Ask(const std::wstring& arguments) const;
    // The commit a revision names, as its full id; nothing when Git doesn't know it.
    std::optional<std::string> Commit(const std::wstring& revision) const;
    // A diff whose answer may be long (a list of files): written by Git into a file of its own
    // instead of the log, read back with a bound. Nothing when Git failed. `arguments` follow
    // the diff's --output.
    std::optional<std::string> DiffToFile(const std::wstring& arguments) const;

    const fs::path& checkout() const { return checkout_; }
    const fs::path& gitFolder() const { return gitFolder_; }
    const std::wstring& networkOptions() const { return network_; }

  private:
    GitAnswer Collect(const std::wstring& arguments, const fs::path& workingFolder) const;

    fs::path program_;
    fs::path install_;
    fs::path checkout_;
    fs::path gitFolder_;
    std::wstring network_;
    std::wstring environment_;
};
