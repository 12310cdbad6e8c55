#pragma once
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// How long a transfer may take to answer or to make progress. Each attempt of a request must get
// its answer's headers within `headersMs` of being started (resolving, connecting and sending
// have their own shorter limits inside that), and once the body flows it must deliver
// `stallBytes` in every `stallMs`; an attempt that breaks, stalls, times out, can't connect or
// gets a 5xx answer is tried again up to `retries` times, after pauses of pauseMs, 2 x pauseMs ...
struct NetworkLimits {
    DWORD resolveMs = 15000;
    DWORD connectMs = 15000;
    DWORD sendMs = 30000;
    DWORD headersMs = 60000;
    DWORD stallMs = 60000;
    uint64_t stallBytes = 64 * 1024;
    DWORD pauseMs = 1000;
    int retries = 3;
};
// The defaults above with the changes that GRAVELORN_SETUP_NETWORK_LIMITS names, in seconds:
// "resolve=1,connect=1,send=1,headers=2,stall=1.5,pause=0.05,retries=1" (any of them, any order).
NetworkLimits CurrentNetworkLimits();
NetworkLimits ParseNetworkLimits(std::wstring_view text);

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
};

struct DownloadResult {
    bool complete = false;
    DWORD status = 0;     // the last answer's status code; 0 when none came
    DWORD writeError = 0; // the file couldn't be created or written (GetLastError's code)
    bool cancelled = false;
    bool tokenSent = false;
    uint64_t resumedFrom = 0; // bytes of an earlier run that were kept
    bool continued = false;   // some of the file came as the rest of earlier bytes (a 206)
    // GitHub's rate-limit headers of the last answer, as sent (empty when absent).
    std::string rateLimitRemaining;
    std::string rateLimitReset;
    std::string retryAfter;
};

// Fetches one http or https URL with GET through WinHTTP within the limits above. Reports
// progress when labelled; logs a retry, and the status code of an answer it couldn't use.
DownloadResult Fetch(const DownloadRequest& request);
// The same, true only when the whole body arrived (and, for a file, was written).
bool Download(const std::wstring& url, std::string* body, const std::filesystem::path* file,
              const std::wstring* label);

// Where a resumable download keeps its bytes until they are whole: never a name that reads as the
// finished file. The record of what the bytes came from lies beside it.
std::filesystem::path PartialDownloadPath(const std::filesystem::path& file);
std::filesystem::path PartialSourcePath(const std::filesystem::path& file);

// The whole percent of a download, or -1 while its length is unknown (no Content-Length).
int DownloadPercent(uint64_t received, uint64_t length);
// "Downloading Git: 12 MB of 58 MB", or without a known length "Downloading Git: 12 MB".
std::wstring DownloadStatusText(const std::wstring& label, uint64_t received, uint64_t length);
// The Content-Length header's text as a number; 0 for anything that isn't plain decimal digits.
uint64_t ParseContentLength(std::wstring_view text);
// Whether a transfer that ended after `received` bytes delivered the whole body.
bool DownloadComplete(uint64_t received, uint64_t length, bool readFailed);

// A Content-Range of a 206 answer: "bytes <first>-<last>/<total>".
struct ContentRange {
    uint64_t first = 0, last = 0, total = 0;
};
bool ParseContentRange(std::string_view text, ContentRange& range);
// Whether a 206 continues exactly the `have` bytes kept of a file of `total` bytes (0: unknown).
bool ContinuesFile(const ContentRange& range, uint64_t have, uint64_t total);
// The validator to send in If-Range: a strong ETag, else Last-Modified; empty when neither.
std::string ResumeValidator(std::string_view etag, std::string_view lastModified);

// The token of GITHUB_TOKEN, else GH_TOKEN, without surrounding blanks; empty when neither is set
// or the value couldn't be a header's.
std::string GitHubToken();
// Whether a token may travel to this host over this scheme: https, or loopback in the clear.
bool TokenMayGo(std::wstring_view host, bool secure);
