#include "ui/boxes.h"

#include "services/caption.h"
#include "services/report.h"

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
    for (std::size_t i = 2; i < path.size() && i < limit / 3; ++i)
        if (IsSeparator(path[i]) && ++separators == 2) return i + 1;
    return 2;
}

std::wstring ShortenPath(const std::wstring& path, std::size_t limit) {
    static const std::wstring gap = L"...";
    if (path.size() <= limit) return path;
    std::size_t root = RootLength(path, limit);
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

std::wstring ShortenPaths(const std::wstring& text, std::size_t limit) {
    std::wstring result;
    std::size_t i = 0;
    while (i < text.size()) {
        bool atWordStart = i == 0 || !iswalnum(text[i - 1]);
        if (atWordStart && (IsDriveRoot(text, i) || IsUncRoot(text, i))) {
            std::size_t end = text.find_first_of(L"\r\n", i);
            if (end == std::wstring::npos) end = text.size();
            result += ShortenPath(text.substr(i, end - i), limit);
            i = end;
        } else {
            result += text[i++];
        }
    }
    return result;
}

int ShowBox(const std::wstring& text, UINT flags) {
    return MessageBoxW(MainWindow, ShortenPaths(text).c_str(), SetupCaption, flags);
}
