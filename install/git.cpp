#include "install/git.h"

#include "services/files.h"
#include "services/process.h"
#include "services/text.h"

#include <algorithm>
#include <cctype>

std::wstring GitFailureReason(const GitAnswer& answer) {
    if (!answer.lastFatal.empty()) return FromUtf8(answer.lastFatal);
    if (!answer.lastLine.empty()) return FromUtf8(answer.lastLine);
    return L"exit code " + std::to_wstring(answer.exitCode);
}

static std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

static bool HasAny(const std::string& text, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return text.find(word) != std::string::npos; });
}

bool AsksForProxySignIn(std::string_view line) {
    std::string text = Lower(line);
    return text.find("407") != std::string::npos &&
           HasAny(text, {"proxy", "returned error: 407", "http code 407"});
}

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

std::wstring GitNetworkOptions(const std::wstring& proxy, const std::wstring& lowSpeedTime) {
    std::wstring options;
    if (!proxy.empty()) options += L"-c http.proxy=" + proxy + L" ";
    return options + L"-c http.lowSpeedLimit=1000 -c http.lowSpeedTime=" + lowSpeedTime;
}

std::vector<std::string> SplitNul(std::string_view text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\0', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

Git::Git(const Job& job, std::wstring networkOptions)
    : program_(job.gitExe), install_(job.installFolder), checkout_(job.checkoutFolder),
      gitFolder_(GitFolderOf(job.checkoutFolder)), network_(std::move(networkOptions)) {}

static constexpr size_t RecentLines = 8;

GitAnswer Git::Collect(const std::wstring& arguments, const fs::path& workingFolder) const {
    GitAnswer answer;
    std::vector<std::string> recent;
    answer.exitCode = RunProcess(program_, arguments, workingFolder.wstring(), [&](const std::string& line) {
        if (answer.firstLine.empty()) answer.firstLine = line;
        answer.lastLine = line;
        if (line.starts_with("fatal:")) answer.lastFatal = line;
        if (recent.size() == RecentLines) recent.erase(recent.begin());
        recent.push_back(line.substr(0, 1024));
    });
    for (const std::string& line : recent)
        answer.recent += line + "\n";
    return answer;
}

DWORD Git::Run(const std::wstring& arguments) const {
    return RunProcess(program_, L"-C " + Quote(checkout_.wstring()) + L" " + arguments, install_.wstring());
}

GitAnswer Git::RunOverNetwork(const std::wstring& arguments) const {
    return Collect(L"-C " + Quote(checkout_.wstring()) + L" " + network_ + L" " + arguments, install_);
}

GitAnswer Git::Clone(const std::wstring& url, const fs::path& folder) const {
    return Collect(network_ + L" clone " + url + L" " + Quote(folder.wstring()), install_);
}

GitAnswer Git::Ask(const std::wstring& arguments) const {
    return Collect(L"-C " + Quote(checkout_.wstring()) + L" " + arguments, checkout_);
}

static bool IsCommitId(const std::string& text) {
    return (text.size() == 40 || text.size() == 64) && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c));
           });
}

std::optional<std::string> Git::Commit(const std::wstring& revision) const {
    GitAnswer answer = Ask(L"rev-parse -q --verify " + revision + L"^{commit}");
    if (answer.exitCode != 0 || !IsCommitId(answer.firstLine)) return std::nullopt;
    return answer.firstLine;
}

// Lists of files can be long; what a diff may hold is bounded all the same.
static constexpr size_t MaxDiffBytes = 64u << 20;

// Nothing for a diff past the bound: a list cut short would leave files out.
static std::optional<std::string> ReadWhole(const fs::path& file) {
    std::optional<std::string> bytes = ReadFileStart(file, MaxDiffBytes + 1);
    if (!bytes || bytes->size() > MaxDiffBytes) return std::nullopt;
    return bytes;
}

std::optional<std::string> Git::DiffToFile(const std::wstring& arguments) const {
    fs::path output = gitFolder_ / L"gravelorn-setup-diff.tmp";
    DeleteOneFile(output);
    DWORD exitCode = Run(L"diff " + arguments + L" --output " + Quote(output.wstring()));
    std::optional<std::string> bytes = exitCode == 0 ? ReadWhole(output) : std::nullopt;
    DeleteOneFile(output);
    return bytes;
}
