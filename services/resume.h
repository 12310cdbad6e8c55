#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The rules by which a download into a file continues where an earlier attempt, or an earlier run,
// broke off: the bytes wait under a name of their own with a record of what they came from, and
// the rest is asked for with Range + If-Range.

// Where a resumable download keeps its bytes until they are whole: never a name that reads as the
// finished file. The record of what the bytes came from lies beside it.
std::filesystem::path PartialDownloadPath(const std::filesystem::path& file);
std::filesystem::path PartialSourcePath(const std::filesystem::path& file);

// What a download's partial bytes came from, as the source record says.
struct PartialSource {
    std::wstring url;
    std::string validator; // as If-Range sends it
    uint64_t length = 0;   // the whole file's, 0 when unknown
    bool operator==(const PartialSource&) const = default;
};
std::string FormatSourceRecord(const PartialSource& source);
// Lines it doesn't know are passed over; what is missing stays empty.
PartialSource ParseSourceRecord(std::string_view text);
// An unreadable or missing record is an empty one.
PartialSource ReadSourceRecord(const std::filesystem::path& record);
// Without a validator the bytes can't be continued, and the record goes instead.
void WriteSourceRecord(const std::filesystem::path& record, const PartialSource& source);
// Where a download of `url` can go on from, with `have` bytes kept under this record: `have`, or 0
// when they are of another download, can't be asked for again or are already the whole file.
uint64_t ResumePoint(const PartialSource& source, const std::wstring& url, uint64_t have);

// A Content-Range of a 206 answer: "bytes <first>-<last>/<total>".
struct ContentRange {
    uint64_t first = 0, last = 0, total = 0;
};
bool ParseContentRange(std::string_view text, ContentRange& range);
// Whether a 206 continues exactly the `have` bytes kept of a file of `total` bytes (0: unknown).
bool ContinuesFile(const ContentRange& range, uint64_t have, uint64_t total);
// The validator to send in If-Range: a strong ETag, else Last-Modified; empty when neither.
std::string ResumeValidator(std::string_view etag, std::string_view lastModified);
