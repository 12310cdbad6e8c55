/*
 * Keeps the bookkeeping that lets a broken download go on. A small text record beside the partial
 * bytes holds their URL, validator and length; ResumePoint weighs it against the bytes on disk to
 * choose an offset. Once the server answers, ParseContentRange and ContinuesFile check that its
 * range starts exactly there and runs to the file's end.
 */
#include "services/resume.h"

#include "services/files.h"
#include "services/text.h"

#include <charconv>

namespace fs = std::filesystem;

fs::path PartialDownloadPath(const fs::path& file) {
    fs::path partial = file;
    // Appended to the whole name, the extension kept: "a.zip" becomes "a.zip.partial".
    return partial += L".partial";
}

fs::path PartialSourcePath(const fs::path& file) {
    fs::path record = file;
    return record += L".partial-source";
}

std::string FormatSourceRecord(const PartialSource& source) {
    return "url " + ToUtf8(source.url) + "\nvalidator " + source.validator + "\nlength " +
           std::to_string(source.length) + "\n";
}

PartialSource ParseSourceRecord(std::string_view text) {
    PartialSource source;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Only the first space splits key from value, so a Last-Modified validator keeps the
        // spaces inside its date.
        size_t space = line.find(' ');
        if (space == std::string_view::npos) continue;
        std::string_view key = line.substr(0, space), value = line.substr(space + 1);
        if (key == "url") source.url = FromUtf8(value);
        if (key == "validator") source.validator = value;
        // Text that isn't a number leaves length at 0, which reads as unknown.
        if (key == "length") std::from_chars(value.data(), value.data() + value.size(), source.length);
    }
    return source;
}

// A URL and two short headers; a file far past that isn't a record.
static constexpr size_t MaxRecordBytes = 8192;

PartialSource ReadSourceRecord(const fs::path& record) {
    std::optional<std::string> text = ReadFileStart(record, MaxRecordBytes);
    return text ? ParseSourceRecord(*text) : PartialSource{};
}

void WriteSourceRecord(const fs::path& record, const PartialSource& source) {
    // A record left from earlier bytes would name what these aren't.
    if (source.validator.empty() || !WriteWholeFile(record, FormatSourceRecord(source)))
        DeleteOneFile(record);
}

uint64_t ResumePoint(const PartialSource& source, const std::wstring& url, uint64_t have) {
    if (source.url != url || source.validator.empty() || have == 0) return 0;
    // With 300 bytes kept of 1000 the answer is 300; with 1000 of 1000 nothing is left to ask for,
    // so it is 0. An unknown length can't rule the bytes out.
    return source.length == 0 || have < source.length ? have : 0;
}

static bool Number(std::string_view text, uint64_t& value) {
    // Nineteen digits always fit in 64 bits, so neither the parse nor the `last + 1` in
    // ContinuesFile can overflow.
    if (text.empty() || text.size() > 19) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

bool ParseContentRange(std::string_view text, ContentRange& range) {
    constexpr std::string_view unit = "bytes ";
    if (text.substr(0, unit.size()) != unit) return false;
    text.remove_prefix(unit.size());
    size_t dash = text.find('-'), slash = text.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return false;
    // "bytes 500-999/1000" gives 500, 999 and 1000. A total of "*" is no number and fails. `range`
    // may be partly filled when the result is false.
    return Number(text.substr(0, dash), range.first) &&
           Number(text.substr(dash + 1, slash - dash - 1), range.last) &&
           Number(text.substr(slash + 1), range.total) && range.first <= range.last &&
           range.last < range.total;
}

bool ContinuesFile(const ContentRange& range, uint64_t have, uint64_t total) {
    return range.first == have && range.last + 1 == range.total && (total == 0 || range.total == total);
}

std::string ResumeValidator(std::string_view etag, std::string_view lastModified) {
    // If-Range takes only a strong validator; a weak ETag ("W/...") would make the server ignore it.
    if (etag.size() >= 2 && etag.front() == '"' && etag.back() == '"') return std::string(etag);
    // When this is empty too, WriteSourceRecord keeps no record and ResumePoint answers 0.
    return std::string(lastModified);
}
