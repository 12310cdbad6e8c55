#pragma once
// The local stand-ins for GitHub and NuGet (tests/world/release_server.py), started by the
// release_world fixture. Each request names its scenario ("ok", or faults such as
// "cmake-404,git-nodigest"), so tests running at once never disturb each other.
#include "tests/support/test_support.h"

#include <windows.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <vector>
#include <string>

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
            kind, entry.value("server", ""), entry.value("path", ""), entry.value("status", 0), {}};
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
