/*
 * Decides whether the chosen game source can be used before a build relies on it. A folder passes
 * by holding default.xex, an image file by carrying the Xbox mark at one of the possible partition
 * starts. CheckDisc turns a non-empty problem text into a thrown Failed, which ends the check.
 */
#include "install/disc_check.h"

#include "install/stages.h"
#include "services/files.h"

static bool HasVolumeMark(const fs::path& image, bool& unreadable) {
    for (std::uint64_t start : GamePartitionStarts) {
        unsigned long error = 0;
        // The second start, for example, is read at 0x2080000 + 0x10000 = 0x2090000, and only as
        // many bytes as the mark has.
        std::optional<std::string> mark =
            ReadFilePart(image, start + VolumeDescriptorOffset, XboxVolumeMark.size(), &error);
        if (!mark) {
            // A failed read ends the search, so the caller blames access to the file instead of
            // calling it the wrong kind of image.
            unreadable = true;
            return false;
        }
        if (*mark == XboxVolumeMark) return true;
    }
    return false;
}

UserMessage DiscProblem(const fs::path& source) {
    if (source.empty()) return {L"Choose your Gravelorn disc image (.iso) or extracted disc folder first."};
    const std::wstring path = source.wstring();
    switch (PathKindOf(source)) {
    case PathKind::Missing:
        return {path + L" doesn't exist. Choose your Gravelorn disc image (.iso) or extracted disc folder.",
                {path}};
    case PathKind::Folder:
        if (IsExistingFile(source / L"default.xex")) return {};
        return {
            path + L" isn't an extracted Gravelorn disc: it has no default.xex. Choose the folder that holds "
                   L"default.xex.",
            {path}};
    case PathKind::File: {
        bool unreadable = false;
        if (HasVolumeMark(source, unreadable)) return {};
        if (!unreadable)
            return {path +
                        L" isn't a Gravelorn disc image (an Xbox 360 disc dump, .iso). Choose another file.",
                    {path}};
        break;
    }
    // Shares the closing message with a file whose kind was known but whose contents couldn't be
    // read.
    case PathKind::Unreadable: break;
    }
    return {L"Setup can't read " + path + L". Close any program that has it open, and try again.", {path}};
}

void CheckDisc(const Job& job) {
    // The build takes the game from the checkout then, whatever was chosen.
    if (job.gameAlreadyExtracted) return;
    UserMessage problem = DiscProblem(job.choices.source);
    if (!problem.text.empty()) throw Failed(std::move(problem));
}
