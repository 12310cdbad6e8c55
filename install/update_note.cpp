/*
 * Turns a note about a pending change to the working copy into text and back. The text is a fixed
 * heading line, then "key value" lines that each end in a line feed. Parsing accepts a note only
 * as a whole: one bad line, or a set of fields that doesn't suit its kind, yields nothing, so
 * callers never get a half-filled note.
 */
#include "install/update_note.h"

#include "install/git.h"

static constexpr std::string_view NoteHeading =
    "Gravelorn Ashvane Setup was updating this working copy; its next run finishes the update.";

std::string FormatUpdateNote(const UpdateNote& note) {
    std::string text = std::string(NoteHeading) + "\n";
    text += "kind " + note.kind + "\n";
    // Empty fields are left out because the parser rejects a key without a value.
    if (!note.from.empty()) text += "from " + note.from + "\n";
    if (!note.to.empty()) text += "to " + note.to + "\n";
    if (!note.branch.empty()) text += "branch " + note.branch + "\n";
    return text;
}

bool IsPlainBranchName(std::string_view name) {
    if (name.empty() || name.front() == '-' || name.find("..") != std::string_view::npos ||
        name.find("@{") != std::string_view::npos)
        return false;
    for (char c : name) {
        // Through a signed char, UTF-8 bytes from 0x80 up would be negative and fail the control
        // character test.
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '"' || c == '\'' || c == '\\' || c == '~' || c == '^' ||
            c == ':' || c == '?' || c == '*' || c == '[')
            return false;
    }
    return true;
}

std::optional<UpdateNote> ParseUpdateNote(std::string_view text) {
    UpdateNote note;
    size_t start = 0;
    bool headed = false;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // Each written line ends in a line feed, so a last line without one is incomplete.
        if (end == std::string_view::npos) return std::nullopt; // cut off while it was written
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!headed) {
            if (line != NoteHeading) return std::nullopt;
            headed = true;
            continue;
        }
        size_t space = line.find(' ');
        if (space == std::string_view::npos) return std::nullopt;
        std::string_view key = line.substr(0, space);
        std::string* field = key == "kind"     ? &note.kind
                             : key == "from"   ? &note.from
                             : key == "to"     ? &note.to
                             : key == "branch" ? &note.branch
                                               : nullptr;
        // Values are never empty, so a field already filled means the key came twice.
        if (!field || !field->empty()) return std::nullopt;
        *field = line.substr(space + 1);
        if (field->empty()) return std::nullopt;
    }
    if (note.kind == "fetch")
        return note.from.empty() && note.to.empty() && note.branch.empty() ? note
                                                                           : std::optional<UpdateNote>();
    // Empty text or a lone heading ends here, with no kind set.
    if (note.kind != "pull" && note.kind != "checkout" && note.kind != "switch") return std::nullopt;
    if (!IsCommitId(note.from) || !IsCommitId(note.to)) return std::nullopt;
    if (note.kind == "checkout") return note.branch.empty() ? std::optional(note) : std::nullopt;
    // A missing branch line fails too, since an empty name isn't plain.
    return IsPlainBranchName(note.branch) ? std::optional(note) : std::nullopt;
}
