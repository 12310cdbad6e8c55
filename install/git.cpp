/*
 * Starts Git as a child process and condenses what it prints into a GitAnswer that the rest of the
 * job can judge. Each Git method reaches the process through Collect, which passes on the
 * environment block built once in the constructor and picks lines out as they arrive. Commit
 * builds on Ask, and DiffToFile on Run. The free functions work on the kept text: they tell a
 * lasting refusal from a failure worth another try and word the message for it. That matching
 * relies on Git's English phrases.
 */
#include "install/git.h"

#include "services/failed.h"
#include "services/files.h"
#include "services/hosts.h"
#include "services/process.h"
#include "services/text.h"

#include <algorithm>
#include <cctype>
#include <cwchar>

std::wstring GitFailureReason(const GitAnswer& answer) {
    if (!answer.lastFatal.empty()) return FromUtf8(answer.lastFatal);
    if (!answer.lastLine.empty()) return FromUtf8(answer.lastLine);
    // Reached when no line began with "fatal:" and the last line was empty or Git printed nothing.
    return L"exit code " + std::to_wstring(answer.exitCode);
}

static std::string Lower(std::string_view text) {
    std::string lower(text);
    // tolower is undefined for negative values, which a plain char can give for UTF-8 bytes above
    // 127, hence the cast.
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The words must be given in lower case, since callers pass text that has been through Lower.
static bool HasAny(const std::string& text, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return text.find(word) != std::string::npos; });
}

// The number alone proves nothing, as 407 may turn up in a path or a byte count, so a second
// phrase must be there too. "Received HTTP code 407 from proxy" passes both tests.
bool AsksForProxySignIn(std::string_view line) {
    std::string text = Lower(line);
    return text.find("407") != std::string::npos &&
           HasAny(text, {"proxy", "returned error: 407", "http code 407"});
}

// The exclusions have to come before the list, because "unable to access" also opens the lines for
// definite answers. With "returned error: 404" the result is false; 429 and 503 get past the
// exclusions and give true.
bool IsNetworkFailure(std::string_view line) {
    std::string text = Lower(line);
    if (AsksForProxySignIn(text)) return false;
    // A definite answer from the server: trying again gets the same one.
    if (text.find("returned error: 4") != std::string::npos &&
        !HasAny(text, {"returned error: 408", "returned error: 429"}))
        return false;
    // curl's failures all come as "unable to access '<url>': ..."; the rest are the pack transfer's.
    return HasAny(text, {"unable to access", "could not resolve", "failed to connect", "connection reset",
                         "timed out", "operation too slow", "early eof", "hung up unexpectedly",
                         "unexpected disconnect", "rpc failed", "transfer closed", "returned error: 5"});
}

// The text may hold several lines, and NotFound is tested first, so it wins when signs of both
// refusals are present.
GitRefusal RefusalIn(std::string_view lines) {
    std::string text = Lower(lines);
    // A 404 of smart HTTP is "repository '<url>' not found"; GitHub says "Repository not found." too.
    if (HasAny(text, {"returned error: 404", "repository not found"}) ||
        (text.find("fatal: repository '") != std::string::npos &&
         text.find("' not found") != std::string::npos))
        return GitRefusal::NotFound;
    // A 401 asks for a user name, which nothing may give: Git then says it couldn't read one.
    if (HasAny(text, {"returned error: 401", "returned error: 403", "authentication failed",
                      "could not read username", "could not read password", "terminal prompts disabled",
                      "user interactivity has been disabled"}))
        return GitRefusal::Refused;
    return GitRefusal::None;
}

std::wstring RefusalMessage(GitRefusal refusal, const std::wstring& url) {
    switch (refusal) {
    case GitRefusal::Refused:
        return L"GitHub refused access to the project's repository (" + url +
               L"): it may have moved or become private. Check the address, or try again later.";
    case GitRefusal::NotFound:
        return L"GitHub says the project's repository (" + url +
               L") wasn't found: it may have moved or been deleted. Check the address, or try again later.";
    case GitRefusal::None: break;
    }
    // The empty text for None is what ThrowIfRefused takes as "no refusal".
    return {};
}

// Searches the recent lines, since other output can follow the one that tells the refusal. It
// returns normally for any other failure, so the caller still has to look at exitCode.
void ThrowIfRefused(const GitAnswer& answer) {
    std::wstring message = RefusalMessage(RefusalIn(answer.recent), WithoutCredentials(ProjectCloneUrl()));
    if (!message.empty()) throw Failed(message);
}

// A transfer that stays below 1000 bytes a second for lowSpeedTime seconds is given up. These are
// options of Git itself, so they must stand before the subcommand.
std::wstring GitNetworkOptions(const std::wstring& lowSpeedTime) {
    return L"-c http.lowSpeedLimit=1000 -c http.lowSpeedTime=" + lowSpeedTime;
}

// Git reads at most this many settings from its environment here; a larger count isn't the user's.
static constexpr unsigned long MaxConfigCount = 1000;

// New entries are numbered after those already set. With a count of "2" and a proxy, the helper
// becomes entry 2, the proxy entry 3 and GIT_CONFIG_COUNT 4; with no count and no proxy, the
// helper is entry 0 and the count 1.
std::vector<EnvironmentSetting> GitEnvironment(const std::wstring& proxy,
                                               const std::optional<std::wstring>& configCount) {
    // Stays 0 unless the count is one to four plain digits, which also keeps wcstoul from
    // overflowing.
    unsigned long first = 0;
    if (configCount && !configCount->empty() && configCount->size() <= 4 &&
        configCount->find_first_not_of(L"0123456789") == std::wstring::npos)
        first = std::wcstoul(configCount->c_str(), nullptr, 10);
    if (first > MaxConfigCount) first = 0;
    // An empty helper clears the list of helpers that every configuration file before it named.
    std::vector<std::pair<std::wstring, std::wstring>> config = {{L"credential.helper", L""}};
    // Git takes the last value of such a setting, so this one wins over an http.proxy among the
    // entries numbered before it.
    if (!proxy.empty()) config.emplace_back(L"http.proxy", proxy);
    std::vector<EnvironmentSetting> settings = {
        {L"GIT_TERMINAL_PROMPT", L"0"},
        {L"GCM_INTERACTIVE", L"never"},
        {L"GIT_ASKPASS", L""},
        {L"GIT_CONFIG_COUNT", std::to_wstring(first + config.size())},
    };
    for (size_t i = 0; i < config.size(); ++i) {
        std::wstring n = std::to_wstring(first + i);
        settings.push_back({L"GIT_CONFIG_KEY_" + n, config[i].first});
        settings.push_back({L"GIT_CONFIG_VALUE_" + n, config[i].second});
    }
    return settings;
}

std::vector<std::string> SplitNul(std::string_view text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\0', start);
        // Text after the last NUL still counts as a part. start then becomes size() + 1, which
        // ends the loop.
        if (end == std::string_view::npos) end = text.size();
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The Git folder and the environment are worked out here and never again. An object made before
// the checkout exists keeps the default .git path from GitFolderOf.
Git::Git(const Job& job, std::wstring networkOptions, const std::wstring& proxy)
    : program_(job.gitExe), install_(job.installFolder), checkout_(job.checkoutFolder),
      gitFolder_(GitFolderOf(job.checkoutFolder)), network_(std::move(networkOptions)),
      environment_(EnvironmentBlockWith(GitEnvironment(proxy, EnvironmentValue(L"GIT_CONFIG_COUNT")))) {}

// With each line cut to 1024 bytes plus a line feed, GitAnswer::recent holds at most 8 * 1025 =
// 8200 bytes.
static constexpr size_t RecentLines = 8;

GitAnswer Git::Collect(const std::wstring& arguments, const fs::path& workingFolder) const {
    GitAnswer answer;
    std::vector<std::string> recent;
    answer.exitCode = RunProcess(
        program_, arguments, workingFolder.wstring(),
        [&](std::string_view line) {
            // Empty lines leave this empty, so it ends up as the first line with text; lastLine,
            // in contrast, may be empty.
            if (answer.firstLine.empty()) answer.firstLine = line;
            answer.lastLine = line;
            if (line.starts_with("fatal:")) answer.lastFatal = line;
            // Dropping the oldest line before adding the new one keeps the count at RecentLines.
            if (recent.size() == RecentLines) recent.erase(recent.begin());
            recent.emplace_back(line.substr(0, 1024));
        },
        environment_);
    for (const std::string& line : recent)
        answer.recent += line + "\n";
    return answer;
}

// The arguments join the command line as they are, so callers must quote values that hold spaces.
GitAnswer Git::Run(const std::wstring& arguments) const {
    return Collect(L"-C " + Quote(checkout_.wstring()) + L" " + arguments, install_);
}

GitAnswer Git::RunOverNetwork(const std::wstring& arguments) const {
    return Collect(L"-C " + Quote(checkout_.wstring()) + L" " + network_ + L" " + arguments, install_);
}

// There is no -C here, since the checkout may not exist yet. The "--" keeps a URL that starts with
// a dash from being read as an option; the URL itself goes in unquoted and must hold no spaces.
GitAnswer Git::Clone(const std::wstring& url, const fs::path& folder) const {
    return Collect(network_ + L" clone -- " + url + L" " + Quote(folder.wstring()), install_);
}

// The command line is the same as Run's; only the folder the process starts in differs.
GitAnswer Git::Ask(const std::wstring& arguments) const {
    return Collect(L"-C " + Quote(checkout_.wstring()) + L" " + arguments, checkout_);
}

// Abbreviated ids, upper-case digits and the 64-digit ids of SHA-256 repositories are all turned
// down.
bool IsCommitId(std::string_view text) {
    return text.size() == 40 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The ^{commit} suffix follows a tag to its commit and makes Git fail for a tree or a blob. The id
// check covers a first line that is something else, such as a warning.
std::optional<std::string> Git::Commit(const std::wstring& revision) const {
    GitAnswer answer = Ask(L"rev-parse -q --verify --end-of-options " + revision + L"^{commit}");
    if (answer.exitCode != 0 || !IsCommitId(answer.firstLine)) return std::nullopt;
    return answer.firstLine;
}

// Lists of files can be long; what a diff may hold is bounded all the same.
static constexpr size_t MaxDiffBytes = 64u << 20;

// Nothing for a diff past the bound: a list cut short would leave files out.
static std::optional<std::string> ReadWhole(const fs::path& file) {
    // The one byte extra tells a file of exactly 64 MiB, which is accepted, from a longer one,
    // which isn't.
    std::optional<std::string> bytes = ReadFileStart(file, MaxDiffBytes + 1);
    if (!bytes || bytes->size() > MaxDiffBytes) return std::nullopt;
    return bytes;
}

// Any exit code but 0 counts as failure, so the arguments must not hold --exit-code, which makes
// Git return 1 for a difference.
std::optional<std::string> Git::DiffToFile(const std::wstring& arguments) const {
    // Inside the Git folder the file can't show up as untracked in the working copy. The name is
    // fixed, so two diffs on one checkout must not run at once.
    fs::path output = gitFolder_ / L"gravelorn-setup-diff.tmp";
    // A file left by a run that was cut off must not be read as this run's answer.
    DeleteOneFile(output);
    DWORD exitCode = Run(L"diff --output " + Quote(output.wstring()) + L" " + arguments).exitCode;
    std::optional<std::string> bytes = exitCode == 0 ? ReadWhole(output) : std::nullopt;
    DeleteOneFile(output);
    return bytes;
}
