#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

// Fetches one http or https URL with a GET. The body is appended to `body` and/or written to
// `file` (created or truncated); with a label the transfer shows its progress under that name.
// True only when the whole body arrived (and, for a file, was written); never reports itself.
bool Download(const std::wstring& url, std::string* body, const std::filesystem::path* file,
              const std::wstring* label);

// The whole percent of a download, or -1 while its length is unknown (no Content-Length).
int DownloadPercent(uint64_t received, uint64_t length);
// "Downloading Git: 12 MB of 58 MB", or without a known length "Downloading Git: 12 MB".
std::wstring DownloadStatusText(const std::wstring& label, uint64_t received, uint64_t length);
// The Content-Length header's text as a number; 0 for anything that isn't plain decimal digits.
uint64_t ParseContentLength(std::wstring_view text);
// Whether a transfer that ended after `received` bytes delivered the whole body.
bool DownloadComplete(uint64_t received, uint64_t length, bool readFailed);
