/*
 * Finds the files a build left in a checkout, decides which of them the build can claim, and keeps
 * that list as a text record. LeftoverRecording ties the steps together: its constructor loads the
 * previous record and notes the time, and Finish scans the folders, filters the result through
 * ChooseLeftovers and writes the new record. The constructor has to run before the build, because
 * its time is the line between old files and new ones. A record is read whole or not at all, so a
 * damaged one counts as an empty list.
 */
#include "install/leftovers.h"

#include "services/text.h"
#include "services/write_failure.h"

#include <charconv>
#include <cwctype>
#include <map>

// Lower case and with the dot, to match what LowerCaseExtension returns.
static const wchar_t* const LeftoverExtensions[] = {L".obj", L".o",   L".a",  L".lib",
                                                    L".pch", L".map", L".gch"};

// Takes the last extension with its dot: "A.OBJ" gives ".obj" and "a.obj.txt" gives ".txt". A file
// named just ".obj" has no extension and gives an empty string.
static std::wstring LowerCaseExtension(const fs::path& entry) {
    std::wstring own = entry.extension().wstring();
    for (wchar_t& c : own)
        c = wchar_t(towlower(c));
    return own;
}

bool IsLeftoverKind(const fs::path& fileName) {
    const std::wstring own = LowerCaseExtension(fileName);
    for (const wchar_t* extension : LeftoverExtensions)
        if (own == extension) return true;
    return false;
}

fs::path GeneratedFolder(const fs::path& checkoutFolder) {
    return checkoutFolder / L"generated" / L"ppc";
}

void WalkBuildLeftovers(const fs::path& checkoutFolder,
                        const std::function<void(const fs::path& in, const FolderEntry& entry)>& visit) {
    WalkFiles(checkoutFolder / L"build", [&](const fs::path& folder, const FolderEntry& file) {
        if (IsLeftoverKind(file.cFileName)) visit(folder, file);
    });
}

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
std::uint64_t WriteTime(const FolderEntry& entry) {
    return (std::uint64_t(entry.ftLastWriteTime.dwHighDateTime) << 32) | entry.ftLastWriteTime.dwLowDateTime;
}

std::vector<LeftoverFile> FindLeftovers(const fs::path& checkoutFolder) {
    std::vector<LeftoverFile> found;
    // Both walks store paths relative to the checkout, such as build\x\a.obj. ChooseLeftovers
    // looks files up by this exact spelling, case included.
    auto add = [&](const fs::path& folder, const FolderEntry& file) {
        found.push_back({(folder / file.cFileName).lexically_relative(checkoutFolder).wstring(),
                         EntrySize(file), WriteTime(file)});
    };
    WalkBuildLeftovers(checkoutFolder, add);
    if (IsPlainFolder(GeneratedFolder(checkoutFolder))) WalkFiles(GeneratedFolder(checkoutFolder), add);
    return found;
}

fs::path LeftoverRecordPath(const fs::path& checkoutFolder) {
    return checkoutFolder / L"build" / LeftoverRecordName;
}

// The parser compares this line exactly, so changing it makes every record already on disk read as
// empty.
static constexpr std::string_view RecordHeading =
    "Gravelorn Ashvane Setup: files its build left (size, time, path)";
static constexpr std::string_view RecordEnd = "end";

// A file of 120 bytes gives the line "120", tab, its time, tab, its path. An empty list still gets
// the heading and the end line, and so parses as a whole record.
std::string FormatLeftoverRecord(const std::vector<LeftoverFile>& files) {
    std::string text = std::string(RecordHeading) + "\n";
    for (const LeftoverFile& file : files)
        text += std::to_string(file.size) + "\t" + std::to_string(file.writeTime) + "\t" + ToUtf8(file.path) +
                "\n";
    return text + std::string(RecordEnd) + "\n";
}

// from_chars stops at the first character that isn't a digit, so the end must be checked to refuse
// "12x". A value too large for 64 bits comes back as an error.
static bool ParseNumber(std::string_view text, std::uint64_t& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

std::optional<std::vector<LeftoverFile>> ParseLeftoverRecord(std::string_view text) {
    std::vector<LeftoverFile> files;
    size_t start = 0;
    bool headed = false;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // Each line is written with a line feed, so one without it was cut off.
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!headed) {
            if (line != RecordHeading) return std::nullopt;
            headed = true;
            continue;
        }
        // The last line: a record that a kill cut short ends before it.
        if (line == RecordEnd) return start == text.size() ? std::optional(files) : std::nullopt;
        // Without a first tab, tab1 + 1 wraps round to 0 and the second search is harmless; the
        // check below then refuses the line.
        size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
        if (tab1 == std::string_view::npos || tab2 == std::string_view::npos) return std::nullopt;
        LeftoverFile file;
        if (!ParseNumber(line.substr(0, tab1), file.size) ||
            !ParseNumber(line.substr(tab1 + 1, tab2 - tab1 - 1), file.writeTime))
            return std::nullopt;
        file.path = FromUtf8(line.substr(tab2 + 1));
        if (file.path.empty()) return std::nullopt;
        files.push_back(std::move(file));
    }
    // The text was empty or ran out before the end line.
    return std::nullopt;
}

// Clocks and file systems round times; a file written just as the build began is still its own.
static constexpr std::uint64_t TwoSeconds = 2 * 10'000'000ull;

// With buildStart at 1,000,000,000 ticks, a file written at 980,000,000 still counts as the
// build's own. One written at 979,999,999 is kept only if the earlier record holds it with the
// same size and time.
std::vector<LeftoverFile> ChooseLeftovers(const std::vector<LeftoverFile>& found,
                                          const std::vector<LeftoverFile>& earlier,
                                          std::uint64_t buildStart) {
    // The map points into earlier instead of copying it. Should a path occur twice there, the
    // later entry counts.
    std::map<std::wstring, const LeftoverFile*> before;
    for (const LeftoverFile& file : earlier)
        before[file.path] = &file;
    std::vector<LeftoverFile> chosen;
    for (const LeftoverFile& file : found) {
        auto same = before.find(file.path);
        // The allowance is added to the file's time, because taking it from a small buildStart
        // would wrap below zero.
        bool written = file.writeTime + TwoSeconds >= buildStart;
        if (written || (same != before.end() && *same->second == file)) chosen.push_back(file);
    }
    return chosen;
}

// Big build trees give records of some megabytes; a file far beyond that isn't one.
static constexpr size_t MaxRecordBytes = size_t(256) << 20;

std::vector<LeftoverFile> ReadLeftoverRecord(const fs::path& checkoutFolder) {
    // One byte past the bound is enough to show that the file is too long.
    std::optional<std::string> text = ReadFileStart(LeftoverRecordPath(checkoutFolder), MaxRecordBytes + 1);
    if (!text || text->size() > MaxRecordBytes) return {};
    return ParseLeftoverRecord(*text).value_or(std::vector<LeftoverFile>{});
}

void WriteLeftoverRecord(const fs::path& checkoutFolder, const std::vector<LeftoverFile>& files) {
    WriteWholeFileOrFail(LeftoverRecordPath(checkoutFolder), FormatLeftoverRecord(files));
}

LeftoverRecording::LeftoverRecording(const fs::path& checkoutFolder) : checkout_(checkoutFolder) {
    earlier_ = ReadLeftoverRecord(checkout_);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // System time in UTC ticks, the same scale as the write times it is compared with.
    start_ = (std::uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// Call this only after a successful build, since it replaces the old record.
void LeftoverRecording::Finish() const {
    // A build that made no build folder left nothing there, and no launcher: its check ends the job.
    if (!IsExistingFolder(LeftoverRecordPath(checkout_).parent_path())) return;
    // The record's own .txt extension isn't a leftover kind, so the scan of build doesn't list the
    // record itself.
    WriteLeftoverRecord(checkout_, ChooseLeftovers(FindLeftovers(checkout_), earlier_, start_));
}
