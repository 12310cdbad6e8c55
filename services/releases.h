#pragma once
#include "services/checksum.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct DownloadResult;

// Where a tool's archive is, and the digest its service publishes for it (none when the service
// answered that it publishes none).
struct ReleaseAsset {
    std::wstring url;
    std::optional<Checksum> checksum;
    uint64_t size = 0; // the file's size as the service gives it; 0 when it gives none
};

// The first asset of a GitHub repository's latest release whose file name fits the pattern as a
// whole, ignoring case. Throws Failed when GitHub can't be reached, refuses for its rate limit, or
// nothing fits.
ReleaseAsset LatestReleaseAsset(const std::string& repository, const std::string& assetPattern);
// The newest Python 3.12.N package on NuGet, with the hash from its catalog entry. Throws Failed,
// also when the hash can't be had.
ReleaseAsset PythonPackage();

// What a latest-release record says, as far as this program reads it.
struct ReleaseRecord {
    struct Asset {
        std::string url;                   // browser_download_url
        std::optional<std::string> digest; // a string digest; none for null or no member
        uint64_t size = 0;
    };
    std::string tag; // the top-level tag_name when it is a string
    std::vector<Asset> assets;
};
// Nothing for text that isn't a JSON document.
std::optional<ReleaseRecord> ParseRelease(std::string_view json);

// Whether a file name fits an asset pattern as a whole, ignoring case. The patterns use the
// few forms the tools need: plain characters, "\" before one to take it as it is, classes such as
// [0-9.] and "+" for one or more of what comes before.
bool AssetNameFits(std::string_view name, std::string_view pattern);

// The decisions, over the services' JSON text.
std::optional<ReleaseAsset> MatchReleaseAsset(std::string_view releaseJson, const std::string& assetPattern);
// The highest "3.12.N" of the index's versions (the first of equal ones); empty when there is none.
std::string HighestPython312(std::string_view indexJson);
std::wstring PythonPackageUrl(const std::wstring& nugetBase, const std::string& version);
std::wstring PythonRegistrationUrl(const std::wstring& nugetBase, const std::string& version);
// The registration leaf's catalog entry URL; empty when it names none.
std::string CatalogEntryUrl(std::string_view registrationJson);
// The catalog leaf's SHA-512 of the package. Nothing when it publishes none; `readable` turns
// false for a catalog leaf that isn't JSON at all; `size` gets its packageSize (0 when it has none).
std::optional<Checksum> CatalogChecksum(std::string_view catalogJson, bool* readable = nullptr,
                                        uint64_t* size = nullptr);

// GitHub refusing for its rate limit: a 403 or 429 with no requests remaining or a retry-after.
bool IsRateLimited(const DownloadResult& result);
// When the limit ends, as HH:MM in local time: x-ratelimit-reset (Unix seconds), else
// retry-after (seconds from now), else an hour from now.
std::wstring RateLimitEnd(std::string_view reset, std::string_view retryAfter, uint64_t nowUnixSeconds);
std::wstring RateLimitMessage(const DownloadResult& result);

// A lookup that got no usable answer, told apart as the user can act on it: not reached (no answer,
// or one that broke off: the connection) or reached, but answered 404 (not there), with redirects
// that never ended, or with another status.
struct LookupWords {
    std::wstring service;     // the host's name for the user: "GitHub"
    std::wstring unreachable; // the whole message for "not reached"
    std::wstring subject;     // what was asked for: "Kitware/CMake's latest release"; empty: `unreachable`
                              // is the message for every failure
    std::wstring notFound;    // the whole message for a 404
};
std::wstring LookupFailureMessage(const DownloadResult& result, const LookupWords& words);
// The words of a GitHub latest-release lookup; `chosen` when a setting of the user's named the
// repository (GRAVELORN_SETUP_LLVM_MINGW), which the 404's message then points at.
LookupWords GitHubReleaseWords(const std::wstring& repository, bool chosen);
