#include "install/leftovers.h"

#include "install/free_space.h"
#include "services/files.h"
#include "services/text.h"
#include "services/unique.h"

#include <charconv>
#include <map>

fs::path LeftoverRecordPath(const fs::path& checkoutFolder) {
    return checkoutFolder / L"build" / LeftoverRecordName;
}

static constexpr std::string_view RecordHeading =
    "Gravelorn Ashvane Setup: files its build left (size, time, path)";
static constexpr std::string_view RecordEnd = "end";

std::string FormatLeftoverRecord(const std::vector<LeftoverFile>& files) {
    std::string text = std::string(RecordHeading) + "\n";
    for (const LeftoverFile& file : files)
        text += std::to_string(file.size) + "\t" + std::to_string(file.writeTime) + "\t" + ToUtf8(file.path) +
                "\n";
    return text + std::string(RecordEnd) + "\n";
}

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
    return std::nullopt;
}

// Clocks and file systems round times; a file written just as the build began is still its own.
static constexpr std::uint64_t TwoSeconds = 2 * 10'000'000ull;

std::vector<LeftoverFile> ChooseLeftovers(const std::vector<LeftoverFile>& found,
                                          const std::optional<std::vector<LeftoverFile>>& earlier,
                                          std::uint64_t buildStart) {
    if (!earlier) return found;
    std::map<std::wstring, const LeftoverFile*> before;
    for (const LeftoverFile& file : *earlier)
        before[file.path] = &file;
    std::vector<LeftoverFile> chosen;
    for (const LeftoverFile& file : found) {
        auto same = before.find(file.path);
        bool written = file.writeTime + TwoSeconds >= buildStart;
        if (written || (same != before.end() && *same->second == file)) chosen.push_back(file);
    }
    return chosen;
}

// Big build trees give records of some megabytes; a file far beyond that isn't one.
static constexpr std::uint64_t MaxRecordBytes = 256ull << 20;

RecordState ReadLeftoverRecord(const fs::path& checkoutFolder, std::vector<LeftoverFile>& files) {
    files.clear();
    const fs::path path = LeftoverRecordPath(checkoutFolder);
    UniqueFile record(CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!record) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? RecordState::Missing
                                                                              : RecordState::Present;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(record.get(), &size) || std::uint64_t(size.QuadPart) > MaxRecordBytes)
        return RecordState::Present;
    std::string text(size_t(size.QuadPart), '\0');
    DWORD got = 0;
    if (!text.empty() &&
        (!ReadFile(record.get(), text.data(), DWORD(text.size()), &got, nullptr) || got != text.size()))
        return RecordState::Present;
    if (std::optional<std::vector<LeftoverFile>> parsed = ParseLeftoverRecord(text))
        files = std::move(*parsed);
    return RecordState::Present;
}

void WriteLeftoverRecord(const fs::path& checkoutFolder, const std::vector<LeftoverFile>& files) {
    const std::string text = FormatLeftoverRecord(files);
    UniqueFile record(CreateFileW(LongPath(LeftoverRecordPath(checkoutFolder)).c_str(), GENERIC_WRITE, 0,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    // A record that couldn't be written whole is cut short, and then read as one with nothing on it.
    if (record) WriteFile(record.get(), text.data(), DWORD(text.size()), &written, nullptr);
}

LeftoverRecording::LeftoverRecording(const fs::path& checkoutFolder) : checkout_(checkoutFolder) {
    std::vector<LeftoverFile> files;
    if (ReadLeftoverRecord(checkout_, files) == RecordState::Present) earlier_ = std::move(files);
    DeleteFileW(LongPath(LeftoverRecordPath(checkout_)).c_str());
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    start_ = (std::uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

void LeftoverRecording::Finish() const {
    WriteLeftoverRecord(checkout_, ChooseLeftovers(FindLeftovers(checkout_), earlier_, start_));
}
