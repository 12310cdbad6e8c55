#include "services/releases.h"

#include "services/download.h"
#include "services/failed.h"
#include "services/hosts.h"
#include "services/text.h"

#include <cstdlib>
#include <regex>

namespace {

// The end of the JSON string that starts at `start` (a double quote): the index of its closing quote.
size_t StringEnd(std::string_view json, size_t start) {
    for (size_t i = start + 1; i < json.size(); ++i) {
        if (json[i] == '\\')
            ++i;
        else if (json[i] == '"')
            return i;
    }
    return std::string_view::npos;
}

std::optional<std::string> Unescape(std::string_view raw) {
    std::string text;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            text += raw[i];
            continue;
        }
        if (++i >= raw.size()) return std::nullopt;
        if (raw[i] != '"' && raw[i] != '\\' && raw[i] != '/') return std::nullopt;
        text += raw[i];
    }
    return text;
}

size_t SkipSpace(std::string_view json, size_t i) {
    while (i < json.size() && (json[i] == ' ' || json[i] == '\t' || json[i] == '\r' || json[i] == '\n'))
        ++i;
    return i;
}

std::string AssetFileName(const std::string& url) {
    size_t slash = url.rfind('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

std::string Fetch(const std::wstring& url, const std::wstring& failure) {
    std::string body;
    if (!Download(url, &body, nullptr, nullptr)) {
        // A lookup cut short by the cancel button ends the job as cancelled, not as a network failure.
        CheckCancelled();
        throw Failed(failure);
    }
    return body;
}

std::wstring NuGetUnreachable() {
    return std::wstring(L"Couldn't reach ") + NuGetDisplayHost +
           L" for Python. Check the internet connection.";
}

} // namespace

std::string_view EnclosingObject(std::string_view json, size_t position) {
    std::vector<size_t> open;
    for (size_t i = 0; i < json.size(); ++i) {
        if (json[i] == '"') {
            i = StringEnd(json, i);
            if (i == std::string_view::npos) break;
        } else if (json[i] == '{') {
            open.push_back(i);
        } else if (json[i] == '}' && !open.empty()) {
            size_t start = open.back();
            open.pop_back();
            // Inner objects close first, so the first one found around the position is the innermost.
            if (start < position && position < i) return json.substr(start, i - start + 1);
        }
    }
    return {};
}

std::optional<std::string> StringMember(std::string_view object, std::string_view key) {
    int depth = 0;
    for (size_t i = 0; i < object.size(); ++i) {
        char c = object[i];
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == '"') {
            size_t end = StringEnd(object, i);
            if (end == std::string_view::npos) return std::nullopt;
            std::string_view name = object.substr(i + 1, end - i - 1);
            size_t colon = SkipSpace(object, end + 1);
            bool isKey = colon < object.size() && object[colon] == ':';
            i = end;
            if (!isKey || depth != 1 || name != key) continue;
            size_t value = SkipSpace(object, colon + 1);
            if (value >= object.size() || object[value] != '"') return std::nullopt;
            size_t valueEnd = StringEnd(object, value);
            if (valueEnd == std::string_view::npos) return std::nullopt;
            return Unescape(object.substr(value + 1, valueEnd - value - 1));
        }
    }
    return std::nullopt;
}

std::optional<ReleaseAsset> MatchReleaseAsset(std::string_view releaseJson, const std::string& assetPattern) {
    static const std::regex urlPattern(R"re("browser_download_url"\s*:\s*"([^"]+)")re");
    const std::regex namePattern(assetPattern, std::regex::ECMAScript | std::regex::icase);
    using Iterator = std::regex_iterator<std::string_view::const_iterator>;
    for (Iterator match(releaseJson.begin(), releaseJson.end(), urlPattern), end; match != end; ++match) {
        std::string url = (*match)[1].str();
        if (!std::regex_match(AssetFileName(url), namePattern)) continue;
        // The digest is read from this asset's own object, never from a neighbour's.
        std::string_view asset = EnclosingObject(releaseJson, size_t(match->position(0)));
        std::optional<Checksum> checksum;
        if (auto digest = StringMember(asset, "digest")) checksum = GitHubDigest(*digest);
        return ReleaseAsset{FromUtf8(url), checksum};
    }
    return std::nullopt;
}

ReleaseAsset LatestReleaseAsset(const std::string& repository, const std::string& assetPattern) {
    std::wstring name = FromUtf8(repository);
    std::string body = Fetch(GitHubApiBase() + L"/repos/" + name + L"/releases/latest",
                             L"Couldn't reach GitHub to find " + name + L". Check the internet connection.");
    auto asset = MatchReleaseAsset(body, assetPattern);
    if (!asset) throw Failed(L"No download of " + name + L" matched what Setup expects.");
    return *asset;
}

std::string HighestPython312(std::string_view indexJson) {
    static const std::regex versionPattern(R"re("(3\.12\.[0-9]+)")re");
    using Iterator = std::regex_iterator<std::string_view::const_iterator>;
    std::string best;
    long bestPatch = -1;
    for (Iterator match(indexJson.begin(), indexJson.end(), versionPattern), end; match != end; ++match) {
        std::string version = (*match)[1].str();
        long patch = std::strtol(version.c_str() + 5, nullptr, 10);
        if (patch > bestPatch) {
            bestPatch = patch;
            best = version;
        }
    }
    return best;
}

std::wstring PythonPackageUrl(const std::wstring& nugetBase, const std::string& version) {
    std::wstring v = FromUtf8(version);
    return nugetBase + L"/v3-flatcontainer/python/" + v + L"/python." + v + L".nupkg";
}

std::wstring PythonRegistrationUrl(const std::wstring& nugetBase, const std::string& version) {
    return nugetBase + L"/v3/registration5-semver1/python/" + FromUtf8(version) + L".json";
}

std::optional<Checksum> CatalogChecksum(std::string_view catalogJson) {
    auto algorithm = StringMember(catalogJson, "packageHashAlgorithm");
    auto hash = StringMember(catalogJson, "packageHash");
    if (!algorithm || !hash) return std::nullopt;
    return NuGetPackageHash(*algorithm, *hash);
}

// The registration leaf names the catalog entry, which holds the package's hash. Either step
// failing leaves the package unverified rather than ending the install.
static std::optional<Checksum> PythonChecksum(const std::string& version) {
    std::string registration;
    if (!Download(PythonRegistrationUrl(NuGetApiBase(), version), &registration, nullptr, nullptr)) {
        CheckCancelled();
        return std::nullopt;
    }
    auto catalogUrl = StringMember(registration, "catalogEntry");
    if (!catalogUrl) return std::nullopt;
    std::string catalog;
    if (!Download(FromUtf8(*catalogUrl), &catalog, nullptr, nullptr)) {
        CheckCancelled();
        return std::nullopt;
    }
    return CatalogChecksum(catalog);
}

ReleaseAsset PythonPackage() {
    std::string index = Fetch(NuGetApiBase() + L"/v3-flatcontainer/python/index.json", NuGetUnreachable());
    std::string version = HighestPython312(index);
    if (version.empty()) throw Failed(std::wstring(L"No Python 3.12 package on ") + NuGetDisplayHost + L".");
    return ReleaseAsset{PythonPackageUrl(NuGetApiBase(), version), PythonChecksum(version)};
}
