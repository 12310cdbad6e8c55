#pragma once
#include <optional>
#include <string>
#include <string_view>

// What the setup is about to do to the working copy, kept in its Git folder until it is done, so
// that a run after a kill finishes it. Kinds: "fetch"; "pull" (branch from -> to); "checkout"
// (detached from -> to); "switch" (detached from -> branch at to).
struct UpdateNote {
    std::string kind;
    std::string from;
    std::string to;
    std::string branch;
    bool operator==(const UpdateNote&) const = default;
};
std::string FormatUpdateNote(const UpdateNote& note);
// The note a text holds when it is one the setup wrote: its heading, then each key at most once, a
// known kind, the commits it needs as commit ids and a branch name only where the kind has one.
// The note is data, never commands: a branch that could pass for an option or a revision
// expression (a leading "-", blanks, quotes, control characters, "@{", "..") makes it no note;
// whether Git takes the name as a branch's is for the caller to ask Git (check-ref-format).
std::optional<UpdateNote> ParseUpdateNote(std::string_view text);
// A branch name that may go onto Git's command line as one word and can't be an option.
bool IsPlainBranchName(std::string_view name);
