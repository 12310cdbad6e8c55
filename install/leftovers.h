#pragma once
#include "services/files.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

// What counts as a build leftover: object files, libraries, compiled headers and link maps below
// build (by the file name's last extension, in any case), and the generated sources below
// generated\ppc. The build stage records them, free up space deletes them.
bool IsLeftoverKind(const fs::path& fileName);
fs::path GeneratedFolder(const fs::path& checkoutFolder);
// Every file of the leftover kinds below build, given as its folder and its entry.
void WalkBuildLeftovers(const fs::path& checkoutFolder,
                        const std::function<void(const fs::path& in, const FolderEntry& entry)>& visit);
// An entry's last write time in FILETIME ticks, as the record keeps it.
std::uint64_t WriteTime(const FolderEntry& entry);

// A file of the build's leftover kinds, as the build left it.
struct LeftoverFile {
    std::wstring path; // relative to the checkout folder
    std::uint64_t size = 0;
    std::uint64_t writeTime = 0; // FILETIME ticks
    bool operator==(const LeftoverFile&) const = default;
};

// The record a successful build leaves of what it left: build\leftovers-by-gravelorn-setup.txt.
// Free up space deletes only what is on it and unchanged, never files the user put there.
inline constexpr wchar_t LeftoverRecordName[] = L"leftovers-by-gravelorn-setup.txt";
fs::path LeftoverRecordPath(const fs::path& checkoutFolder);

std::string FormatLeftoverRecord(const std::vector<LeftoverFile>& files);
// Nothing when the text isn't a whole record (cut off, or not one at all).
std::optional<std::vector<LeftoverFile>> ParseLeftoverRecord(std::string_view text);

// The leftover files the checkout holds now: those below build and everything below generated\ppc.
std::vector<LeftoverFile> FindLeftovers(const fs::path& checkoutFolder);

// What a build that began at `buildStart` left, from the leftover files found after it: those it
// wrote itself (made or changed while it ran), and those the last successful build's record holds
// that are still as recorded (a build doesn't write again what is up to date). Never a file that
// was there before and isn't on the record: an earlier build that failed or was cut off leaves no
// record of its own, and the user may have put files there since.
std::vector<LeftoverFile> ChooseLeftovers(const std::vector<LeftoverFile>& found,
                                          const std::vector<LeftoverFile>& earlier, std::uint64_t buildStart);

// The files of the record on disk: none when there is none, and none at all when it can't be read
// (a record that is there but broken gives nothing to delete rather than everything).
std::vector<LeftoverFile> ReadLeftoverRecord(const fs::path& checkoutFolder);
// Replaces the record whole; throws Failed with the cause when it can't be written.
void WriteLeftoverRecord(const fs::path& checkoutFolder, const std::vector<LeftoverFile>& files);

// The build stage's side: the last record and the start time, taken before the build, and a new
// record after a successful one, which replaces the old one whole. The old record stays where it
// is all the while: a build that fails, is cancelled or is killed leaves it as it was. A record that
// can't be written ends the job, since free up space would then find a stale one.
class LeftoverRecording {
  public:
    explicit LeftoverRecording(const fs::path& checkoutFolder);
    void Finish() const;

  private:
    fs::path checkout_;
    std::vector<LeftoverFile> earlier_;
    std::uint64_t start_ = 0;
};
