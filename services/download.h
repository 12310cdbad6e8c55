#pragma once
#include "services/checksum.h"

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// A body read into memory (a lookup) larger than this ends the request: no record is this big.
inline constexpr uint64_t MaxMemoryBody = 64ull << 20;

struct DownloadRequest {
    std::wstring url;
    std::string* body = nullptr;                 // appended to
    const std::filesystem::path* file = nullptr; // created or truncated, unless resuming
    const std::wstring* label = nullptr;         // shows and reports the progress under this name
    // A request to GitHub's REST API: its media type and version headers, and the user's token
    // (GITHUB_TOKEN or GH_TOKEN) as long as the request stays on this host, over https or loopback.
    bool gitHubApi = false;
    // A file that can be continued: the body is kept in PartialDownloadPath(file) (with what it
    // came from beside it) until it is whole, then renamed to file; a broken attempt, or the next
    // run, continues it with Range + If-Range.
    bool resume = false;
    // The digest its service publishes for the file, when there is one: the body is hashed as it is
    // written (a continued file's kept bytes first), so no second pass over the file is needed. A
    // body that came without a Content-Length ends wherever the connection closed: one that doesn't
    // match is tried again (continued where the server allows) as a transfer that broke, never taken
    // as whole.
    const Checksum* checksum = nullptr;
    // Called on the calling thread as the body arrives, with the bytes the file holds and its whole
    // size (0 while unknown), in place of the label's own reports.
    std::function<void(uint64_t received, uint64_t length)> progress;
};

struct DownloadResult {
    bool complete = false;
    DWORD status = 0;     // the last answer's status code; 0 when none came
    DWORD writeError = 0; // the file couldn't be created or written (GetLastError's code)
    bool cancelled = false;
    bool tokenSent = false;
    uint64_t resumedFrom = 0; // bytes of an earlier run that were kept
    bool continued = false;   // some of the file came as the rest of earlier bytes (a 206)
    // With a checksum: the digest of the whole file as it was written (nothing when it couldn't be
    // hashed).
    std::optional<std::string> digest;
    // GitHub's rate-limit headers of the last answer, as sent (empty when absent).
    std::string rateLimitRemaining;
    std::string rateLimitReset;
    std::string retryAfter;
};

// Gets one http or https URL with GET through WinHTTP within the current NetworkLimits
// (services/network_limits.h), each attempt on a thread of its own that the job's thread watches.
// Reports progress when labelled; logs a retry, and the status code of an answer it couldn't use.
// `complete` only when the whole body arrived (and, for a file, was written).
DownloadResult Download(const DownloadRequest& request);

// The whole percent of a download, or -1 while its length is unknown (no Content-Length).
int DownloadPercent(uint64_t received, uint64_t length);
// "Downloading Git: 12 MB of 58 MB", or without a known length "Downloading Git: 12 MB".
std::wstring DownloadStatusText(const std::wstring& label, uint64_t received, uint64_t length);
// The Content-Length header's text as a number; 0 for anything that isn't plain decimal digits.
uint64_t ParseContentLength(std::wstring_view text);
// Whether a transfer that ended after `received` bytes delivered the whole body.
bool DownloadComplete(uint64_t received, uint64_t length, bool readFailed);
