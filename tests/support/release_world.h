#pragma once
// The local stand-ins for GitHub and NuGet (tests/world/release_server.py), started by the
// release_world fixture. Each request names its scenario ("ok", or faults such as
// "cmake-404,git-nodigest"), so tests running at once never disturb each other.
#include "services/checksum.h"
#include "services/download.h"
#include "services/releases.h"
#include "services/report.h"
#include "tests/support/child.h"
#include "tests/support/job.h"
#include "tests/support/test_support.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <ctime>
#include <cwchar>
#include <fstream>
#include <map>
#include <string>
#include <vector>

inline int ReleaseWorldPort(const std::string& which = "api") {
    std::ifstream ports(BuildDir() / L"release-world" / L"ports");
    std::string key;
    int value = 0;
    while (ports >> key >> value)
        if (key == which) return value;
    return 0;
}

inline std::wstring ReleaseWorldBase(const std::string& scenario = "ok") {
    return L"http://127.0.0.1:" + std::to_wstring(ReleaseWorldPort()) + L"/w/" +
           std::wstring(scenario.begin(), scenario.end());
}

// Short pauses between the attempts of a request; the time limits keep their defaults.
inline constexpr wchar_t QuickRetries[] = L"pause=0.05";

// The host settings that point a setup at the release world.
inline std::map<std::wstring, std::wstring> ReleaseWorldSettings(const std::string& scenario = "ok",
                                                                 const std::wstring& limits = QuickRetries) {
    return {{L"GRAVELORN_SETUP_GITHUB_API", ReleaseWorldBase(scenario)},
            {L"GRAVELORN_SETUP_NUGET", ReleaseWorldBase(scenario)},
            {L"GRAVELORN_SETUP_LLVM_MINGW", L"mstorsjo/llvm-mingw"},
            {L"GRAVELORN_SETUP_NETWORK_LIMITS", limits}};
}

// An environment for a setup with the release world added.
inline EnvironmentChanges WithReleaseWorld(EnvironmentChanges environment, const std::string& scenario = "ok",
                                           const std::wstring& limits = QuickRetries) {
    for (const auto& [name, value] : ReleaseWorldSettings(scenario, limits))
        environment[name] = value;
    return environment;
}

// The same settings for this process, for as long as the object lives.
class ReleaseWorldScope {
  public:
    explicit ReleaseWorldScope(const std::string& scenario = "ok",
                               const std::wstring& limits = QuickRetries) {
        for (const auto& [name, value] : ReleaseWorldSettings(scenario, limits))
            SetEnvironmentVariableW(name.c_str(), value.c_str());
    }
    ~ReleaseWorldScope() {
        for (const auto& [name, value] : ReleaseWorldSettings())
            SetEnvironmentVariableW(name.c_str(), nullptr);
    }
    ReleaseWorldScope(const ReleaseWorldScope&) = delete;
    ReleaseWorldScope& operator=(const ReleaseWorldScope&) = delete;
};

// What the release world saw of one scenario: each request with its headers, and each answer with
// its status and headers, in order (tests/world/release_server.py writes them to requests.jsonl).
struct WorldExchange {
    std::string kind;   // "request" or "answer"
    std::string server; // "api" or "objects"
    std::string path;
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    double time = 0;  // Unix seconds: when a request came, or an archive was sent whole ("sent")
    std::string tool; // "sent": whose archive
    std::string Header(const std::string& name) const {
        auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};
// `server` "api" or "objects" picks one of the two servers' exchanges.
inline std::vector<WorldExchange> ReleaseWorldLog(const std::string& scenario,
                                                  const std::string& kind = "request",
                                                  const std::string& server = {}) {
    std::vector<WorldExchange> seen;
    for (const std::string& line : SplitLines(ReadBytes(BuildDir() / L"release-world" / L"requests.jsonl"))) {
        nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
        if (entry.is_discarded() || entry.value("scenario", "") != scenario ||
            entry.value("kind", "") != kind || (!server.empty() && entry.value("server", "") != server))
            continue;
        WorldExchange exchange{
            kind, entry.value("server", ""), entry.value("path", ""), entry.value("status", 0),
            {},   entry.value("time", 0.0),  entry.value("tool", "")};
        for (const auto& [name, value] : entry["headers"].items()) {
            std::string lower = name;
            for (char& c : lower)
                c = char(tolower(static_cast<unsigned char>(c)));
            exchange.headers[lower] = value.get<std::string>();
        }
        seen.push_back(exchange);
    }
    return seen;
}

// An archive the release world serves.
inline std::wstring AssetUrl(const std::string& scenario, const std::wstring& tool,
                             const std::wstring& name) {
    return ReleaseWorldBase(scenario) + L"/download/" + tool + L"/" + name;
}
inline constexpr wchar_t CMakeZip[] = L"cmake-3.31.2-windows-x86_64.zip";
inline constexpr wchar_t ClangZip[] = L"llvm-mingw-20241217-ucrt-x86_64.zip";

// The release record's digest of an archive, for checking what a download wrote.
inline Checksum DigestOf(const std::string& repository, const char* pattern) {
    ReleaseWorldScope world("id-digest");
    ReleaseAsset asset = LatestReleaseAsset(repository, pattern);
    EXPECT_TRUE(asset.checksum);
    return asset.checksum.value_or(Checksum{});
}

// A download into a file, continued across attempts and runs unless `resume` is false.
inline DownloadResult DownloadFile(const std::wstring& url, const fs::path& file, bool resume = true,
                                   const std::wstring* label = nullptr) {
    DownloadRequest request;
    request.url = url;
    request.file = &file;
    request.resume = resume;
    request.label = label;
    return Download(request);
}

// A plain download into memory, a file (created or truncated), or both; true when the whole body
// arrived.
inline bool DownloadWhole(const std::wstring& url, std::string* body, const fs::path* file,
                          const std::wstring* label) {
    DownloadRequest request;
    request.url = url;
    request.body = body;
    request.file = file;
    request.label = label;
    return Download(request).complete;
}

// A clock time as the setup words when GitHub's rate limit lifts.
inline std::wstring LocalTime(uint64_t unixSeconds) {
    time_t t = time_t(unixSeconds);
    std::tm parts = *std::localtime(&t);
    wchar_t text[16];
    swprintf(text, 16, L"%02d:%02d", parts.tm_hour, parts.tm_min);
    return text;
}

// A job in this process whose requests have these limits (GRAVELORN_SETUP_NETWORK_LIMITS), with a
// whole progress bar of its own for what it downloads.
class NetworkJob : public InProcessJob {
  public:
    explicit NetworkJob(const std::wstring& limits = QuickRetries, const std::wstring& name = L"net")
        : InProcessJob(name) {
        SetLimits(limits);
        SetProgressSlice(0.0, 1.0);
    }
    ~NetworkJob() { SetEnvironmentVariableW(L"GRAVELORN_SETUP_NETWORK_LIMITS", nullptr); }
    static void SetLimits(const std::wstring& limits) {
        SetEnvironmentVariableW(L"GRAVELORN_SETUP_NETWORK_LIMITS", limits.c_str());
    }
    std::string LogText() const { return ReadBytes(folder() / L"setup.log"); }
};
