#include "services/releases.h"

#include "services/download.h"
#include "services/failed.h"
#include "services/hosts.h"
#include "services/json.h"
#include "services/text.h"

#include <windows.h>

#include <charconv>
#include <cwchar>

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}
bool InRange(char c, char low, char high) {
    return (c >= low && c <= high) || (Lower(c) >= low && Lower(c) <= high) ||
           (Upper(c) >= low && Upper(c) <= high);
}

// One piece of an asset pattern: a character or a class, once or (with "+") one or more times.
struct PatternAtom {
    std::string_view chars; // a single character, or a class's inside ("0-9.")
    bool isClass = false;
    bool repeated = false;

    bool Fits(char c) const {
        if (!isClass) return Lower(c) == Lower(chars[0]);
        for (size_t i = 0; i < chars.size(); ++i) {
            if (i + 2 < chars.size() && chars[i + 1] == '-') {
                if (InRange(c, chars[i], chars[i + 2])) return true;
                i += 2;
            } else if (Lower(c) == Lower(chars[i])) {
                return true;
            }
        }
        return false;
    }
};

// Nothing for a pattern this reader doesn't understand: then no name fits it.
std::optional<std::vector<PatternAtom>> ParsePattern(std::string_view pattern) {
    std::vector<PatternAtom> atoms;
    for (size_t i = 0; i < pattern.size(); ++i) {
        PatternAtom atom;
        if (pattern[i] == '\\') {
            if (++i == pattern.size()) return std::nullopt;
            atom.chars = pattern.substr(i, 1);
        } else if (pattern[i] == '[') {
            size_t close = pattern.find(']', i + 1);
            if (close == std::string_view::npos || close == i + 1) return std::nullopt;
            atom.chars = pattern.substr(i + 1, close - i - 1);
            atom.isClass = true;
            i = close;
        } else if (pattern[i] == '+' || pattern[i] == '*' || pattern[i] == '?' || pattern[i] == '(' ||
                   pattern[i] == ')' || pattern[i] == '|' || pattern[i] == '.' || pattern[i] == '^' ||
                   pattern[i] == '$' || pattern[i] == '{') {
            return std::nullopt;
        } else {
            atom.chars = pattern.substr(i, 1);
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '+') {
            atom.repeated = true;
            ++i;
        }
        atoms.push_back(atom);
    }
    return atoms;
}

bool Fits(const std::vector<PatternAtom>& atoms, size_t atom, std::string_view name) {
    if (atom == atoms.size()) return name.empty();
    const PatternAtom& a = atoms[atom];
    if (name.empty() || !a.Fits(name[0])) return false;
    if (!a.repeated) return Fits(atoms, atom + 1, name.substr(1));
    size_t run = 1;
    while (run < name.size() && a.Fits(name[run]))
        ++run;
    for (; run > 0; --run) // longest first, as a regular expression's "+" tries
        if (Fits(atoms, atom + 1, name.substr(run))) return true;
    return false;
}

std::string AssetFileName(const std::string& url) {
    size_t slash = url.rfind('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

LookupWords NuGetIndexWords() {
    return {NuGetDisplayHost,
            std::wstring(L"Couldn't reach ") + NuGetDisplayHost +
                L" for Python. Check the internet connection.",
            L"the Python package",
            std::wstring(L"The Python package wasn't found on ") + NuGetDisplayHost + L"."};
}

std::wstring ChecksumUnavailable() {
    return std::wstring(L"Couldn't get the checksum of Python from ") + NuGetDisplayHost +
           L". Try again later.";
}

// A lookup into memory; a failure ends the job with the caller's words, a cancel as cancelled.
std::string Lookup(const std::wstring& url, bool gitHubApi, const LookupWords& words) {
    std::string body;
    DownloadRequest request;
    request.url = url;
    request.body = &body;
    request.gitHubApi = gitHubApi;
    DownloadResult result = Download(request);
    if (result.complete) return body;
    if (result.cancelled) throw Failed(L"Cancelled.");
    CheckCancelled();
    if (gitHubApi && IsRateLimited(result)) throw Failed(RateLimitMessage(result));
    throw Failed(LookupFailureMessage(result, words));
}

// The checksum's lookups have one message whatever the answer: the package isn't used unverified.
LookupWords ChecksumWords() {
    std::wstring message = ChecksumUnavailable();
    return {NuGetDisplayHost, message, {}, message};
}

bool Digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

uint64_t UnixSeconds(std::string_view text) {
    uint64_t value = 0;
    if (!Digits(text) || text.size() > 12) return 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

uint64_t NowUnixSeconds() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    uint64_t ticks = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return (ticks - 116444736000000000ull) / 10000000ull;
}

} // namespace

bool AssetNameFits(std::string_view name, std::string_view pattern) {
    auto atoms = ParsePattern(pattern);
    // A file name is short; anything longer fits no pattern and costs no backtracking.
    return atoms && name.size() <= 255 && Fits(*atoms, 0, name);
}

std::optional<ReleaseRecord> ParseRelease(std::string_view json) {
    ReleaseRecord record;
    bool haveTag = false;
    bool valid = ReadJson(json, [&](const JsonValue& value) {
        if (value.path == "tag_name") {
            if (!haveTag && value.kind == JsonValue::Kind::String) record.tag = value.text;
            haveTag = true;
            return;
        }
        bool url = value.path == "assets[].browser_download_url", digest = value.path == "assets[].digest";
        bool size = value.path == "assets[].size";
        if (!url && !digest && !size) return;
        if (record.assets.size() <= value.index) record.assets.resize(value.index + 1);
        ReleaseRecord::Asset& asset = record.assets[value.index];
        if (size) {
            asset.size = value.number;
            return;
        }
        if (value.kind != JsonValue::Kind::String) return;
        (url ? asset.url : asset.digest.emplace()) = value.text;
    });
    if (!valid) return std::nullopt;
    return record;
}

std::optional<ReleaseAsset> MatchReleaseAsset(std::string_view releaseJson, const std::string& assetPattern) {
    auto record = ParseRelease(releaseJson);
    if (!record) return std::nullopt;
    for (const ReleaseRecord::Asset& asset : record->assets) {
        if (asset.url.empty() || !AssetNameFits(AssetFileName(asset.url), assetPattern)) continue;
        std::optional<Checksum> checksum;
        if (asset.digest) checksum = GitHubDigest(*asset.digest);
        return ReleaseAsset{FromUtf8(asset.url), checksum, asset.size};
    }
    return std::nullopt;
}

ReleaseAsset LatestReleaseAsset(const std::string& repository, const std::string& assetPattern) {
    std::wstring name = FromUtf8(repository);
    std::string body =
        Lookup(GitHubApiBase() + L"/repos/" + name + L"/releases/latest", true,
               GitHubReleaseWords(name, LlvmMingwRepositoryChosen() && repository == LlvmMingwRepository()));
    auto asset = MatchReleaseAsset(body, assetPattern);
    if (!asset) throw Failed(L"No download of " + name + L" matched what Setup expects.");
    return *asset;
}

std::string HighestPython312(std::string_view indexJson) {
    std::string best;
    long bestPatch = -1;
    ReadJson(indexJson, [&](const JsonValue& value) {
        constexpr std::string_view prefix = "3.12.";
        if (value.path != "versions[]" || value.kind != JsonValue::Kind::String) return;
        if (value.text.substr(0, prefix.size()) != prefix || !Digits(value.text.substr(prefix.size())))
            return;
        long patch = 0;
        for (char c : value.text.substr(prefix.size()))
            patch = patch > 100000000 ? patch : patch * 10 + (c - '0');
        if (patch > bestPatch) {
            bestPatch = patch;
            best = value.text;
        }
    });
    return best;
}

std::wstring PythonPackageUrl(const std::wstring& nugetBase, const std::string& version) {
    std::wstring v = FromUtf8(version);
    return nugetBase + L"/v3-flatcontainer/python/" + v + L"/python." + v + L".nupkg";
}

std::wstring PythonRegistrationUrl(const std::wstring& nugetBase, const std::string& version) {
    return nugetBase + L"/v3/registration5-semver1/python/" + FromUtf8(version) + L".json";
}

std::string CatalogEntryUrl(std::string_view registrationJson) {
    std::string url;
    bool valid = ReadJson(registrationJson, [&](const JsonValue& value) {
        if (value.path == "catalogEntry" && value.kind == JsonValue::Kind::String && url.empty())
            url = value.text;
    });
    return valid ? url : std::string();
}

std::optional<Checksum> CatalogChecksum(std::string_view catalogJson, bool* readable, uint64_t* size) {
    std::optional<std::string> algorithm, hash;
    if (size) *size = 0;
    bool valid = ReadJson(catalogJson, [&](const JsonValue& value) {
        if (value.path == "packageSize" && size) *size = value.number;
        if (value.kind != JsonValue::Kind::String) return;
        if (value.path == "packageHashAlgorithm") algorithm = value.text;
        if (value.path == "packageHash") hash = value.text;
    });
    if (readable) *readable = valid;
    if (!valid || !algorithm || !hash) return std::nullopt;
    return NuGetPackageHash(*algorithm, *hash);
}

// The registration leaf names the catalog entry, which holds the package's hash. When either
// can't be had, the package isn't used unverified: the job ends.
static std::optional<Checksum> PythonChecksum(const std::string& version, uint64_t& size) {
    std::string registration = Lookup(PythonRegistrationUrl(NuGetApiBase(), version), false, ChecksumWords());
    std::string catalogUrl = CatalogEntryUrl(registration);
    if (catalogUrl.empty()) throw Failed(ChecksumUnavailable());
    std::string catalog = Lookup(FromUtf8(catalogUrl), false, ChecksumWords());
    bool readable = false;
    std::optional<Checksum> checksum = CatalogChecksum(catalog, &readable, &size);
    if (!readable) throw Failed(ChecksumUnavailable());
    return checksum;
}

ReleaseAsset PythonPackage() {
    std::string index =
        Lookup(NuGetApiBase() + L"/v3-flatcontainer/python/index.json", false, NuGetIndexWords());
    std::string version = HighestPython312(index);
    if (version.empty()) throw Failed(std::wstring(L"No Python 3.12 package on ") + NuGetDisplayHost + L".");
    uint64_t size = 0;
    std::optional<Checksum> checksum = PythonChecksum(version, size);
    return ReleaseAsset{PythonPackageUrl(NuGetApiBase(), version), checksum, size};
}

bool IsRateLimited(const DownloadResult& result) {
    return (result.status == 403 || result.status == 429) &&
           (result.rateLimitRemaining == "0" || !result.retryAfter.empty());
}

std::wstring RateLimitEnd(std::string_view reset, std::string_view retryAfter, uint64_t nowUnixSeconds) {
    uint64_t end = UnixSeconds(reset);
    if (end == 0 && Digits(retryAfter)) end = nowUnixSeconds + UnixSeconds(retryAfter);
    if (end == 0) end = nowUnixSeconds + 3600;
    uint64_t ticks = end * 10000000ull + 116444736000000000ull;
    FILETIME utc{DWORD(ticks), DWORD(ticks >> 32)};
    SYSTEMTIME universal{}, local{};
    if (!FileTimeToSystemTime(&utc, &universal) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        local = universal;
    wchar_t text[16];
    swprintf(text, 16, L"%02u:%02u", unsigned(local.wHour), unsigned(local.wMinute));
    return text;
}

std::wstring RateLimitMessage(const DownloadResult& result) {
    std::wstring until = RateLimitEnd(result.rateLimitReset, result.retryAfter, NowUnixSeconds());
    if (result.tokenSent)
        return L"GitHub's hourly request limit for your token is used up until " + until +
               L". Try again then.";
    return L"GitHub's hourly request limit is used up until " + until +
           L". Try again then, or set GITHUB_TOKEN to a GitHub access token and start Setup again.";
}

static bool IsRedirect(DWORD status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::wstring LookupFailureMessage(const DownloadResult& result, const LookupWords& words) {
    // No answer, or an answer whose body broke off: the connection, not the service.
    if (result.status == 0 || result.status == 200 || result.status == 206 || words.subject.empty())
        return words.unreachable;
    const std::wstring status = std::to_wstring(result.status);
    if (result.status == 404) return words.notFound;
    if (IsRedirect(result.status))
        return words.service + L" kept redirecting the request for " + words.subject + L" (HTTP " + status +
               L"). Try again later.";
    return words.service + L" answered HTTP " + status + L" when asked for " + words.subject +
           L". Try again later.";
}

LookupWords GitHubReleaseWords(const std::wstring& repository, bool chosen) {
    std::wstring notFound =
        L"The repository " + repository + L" or its latest release wasn't found on GitHub.";
    if (chosen) notFound += L" GRAVELORN_SETUP_LLVM_MINGW names it: check that setting.";
    return {L"GitHub", L"Couldn't reach GitHub to find " + repository + L". Check the internet connection.",
            repository + L"'s latest release", notFound};
}
