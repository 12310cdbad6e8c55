/*
 * Shows the setup window's message boxes and shortens the long paths in their text. ShortenPaths
 * scans a message's text position by position and replaces each long path it finds with
 * ShortenPath's result: the root, "..." and the last whole parts that fit. The ShowBox that takes
 * a plain string shows it unshortened.
 */
#include "ui/boxes.h"

#include "services/caption.h"
#include "services/report.h"

#include <algorithm>
#include <cwctype>

static bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

static bool IsDriveRoot(const std::wstring& text, std::size_t at) {
    return at + 2 < text.size() && iswalpha(text[at]) && text[at + 1] == L':' && IsSeparator(text[at + 2]);
}

static bool IsUncRoot(const std::wstring& text, std::size_t at) {
    return at + 2 < text.size() && text[at] == L'\\' && text[at + 1] == L'\\' && text[at + 2] != L'\\';
}

// "C:\" or "\\server\share\" (when those names are short), else "\\".
static std::size_t RootLength(const std::wstring& path, std::size_t limit) {
    if (IsDriveRoot(path, 0)) return 3;
    if (!IsUncRoot(path, 0)) return 0;
    std::size_t separators = 0;
    // The server and share are looked for only in the first third of the limit, so that a long
    // root can't use up the room of the last parts. "\\srv\share\x" gives 12, with the second
    // separator at index 11.
    for (std::size_t i = 2; i < path.size() && i < limit / 3; ++i)
        if (IsSeparator(path[i]) && ++separators == 2) return i + 1;
    return 2;
}

std::wstring ShortenPath(const std::wstring& path, std::size_t limit) {
    static const std::wstring gap = L"...";
    if (path.size() <= limit) return path;
    std::size_t root = RootLength(path, limit);
    // The 1 is the separator kept before the tail. With limit 100 and root "C:\" this leaves 93,
    // and 3 + 3 + 1 + 93 is 100 again. A limit too small for the root gives 1, because the
    // unsigned subtraction would wrap.
    std::size_t room = limit > root + gap.size() + 1 ? limit - root - gap.size() - 1 : 1;
    // The longest run of whole last parts that fits.
    std::size_t tail = path.size();
    for (std::size_t i = path.size(); i > root; --i)
        if (IsSeparator(path[i - 1])) {
            if (path.size() - i > room) break;
            tail = i;
        }
    std::wstring head = path.substr(0, root) + gap;
    if (tail < path.size()) return head + path.substr(tail - 1);
    // The last part alone is too long: its start and its end.
    std::size_t last = path.size();
    while (last > root && !IsSeparator(path[last - 1]))
        --last;
    std::size_t keep = room > gap.size() ? room - gap.size() : 1;
    std::wstring part = path.substr(last);
    return head + L"\\" + part.substr(0, keep / 2) + gap + part.substr(part.size() - (keep - keep / 2));
}

std::wstring ShortenPaths(const UserMessage& message, std::size_t limit) {
    // The longest first, where one path begins another (a folder and a file in it).
    std::vector<const std::wstring*> paths;
    // Shorter paths would come back unchanged. The test also keeps out empty ones, which would
    // match everywhere and never move i forward.
    for (const std::wstring& path : message.paths)
        if (path.size() > limit) paths.push_back(&path);
    std::sort(paths.begin(), paths.end(), [](auto* a, auto* b) { return a->size() > b->size(); });
    const std::wstring& text = message.text;
    std::wstring result;
    for (std::size_t i = 0; i < text.size();) {
        auto at = std::find_if(paths.begin(), paths.end(), [&](const std::wstring* path) {
            return text.compare(i, path->size(), *path) == 0;
        });
        if (at == paths.end()) {
            result += text[i++];
            continue;
        }
        // The whole path is stepped over, so a shorter path that begins it isn't matched again
        // inside it.
        result += ShortenPath(**at, limit);
        i += (*at)->size();
    }
    return result;
}

int ShowBox(const UserMessage& message, UINT flags) {
    return MessageBoxW(MainWindow, ShortenPaths(message).c_str(), SetupCaption, flags);
}

int ShowBox(const std::wstring& text, UINT flags) {
    return MessageBoxW(MainWindow, text.c_str(), SetupCaption, flags);
}
