// The limit for the leftover scan: the plainest recursive walk of the platform's own directory
// listing, with the same extension test, counting files and bytes.
//   bench_walk <folder>
#include "services/unique.h"

#include <cstdio>
#include <cwctype>
#include <string>

namespace {

// Walk goes through the tree depth first, adding each file IsLeftover accepts to one Totals that
// every level shares by reference. Each level keeps its own search handle open while it is in its
// subfolders. A folder that can't be listed adds nothing, and the walk goes on with the rest.
const wchar_t* const Extensions[] = {L".obj", L".o", L".a", L".lib", L".pch", L".map", L".gch"};

bool IsLeftover(const wchar_t* name) {
    const wchar_t* dot = wcsrchr(name, L'.');
    // A name whose only dot comes first has no extension here: ".obj" is passed over, while
    // "a.b.OBJ" counts as ".obj".
    if (!dot || dot == name) return false;
    std::wstring extension;
    for (const wchar_t* c = dot; *c; ++c)
        extension += wchar_t(towlower(*c));
    for (const wchar_t* wanted : Extensions)
        if (extension == wanted) return true;
    return false;
}

struct Totals {
    unsigned long long files = 0;
    unsigned long long bytes = 0;
};

// A failed search gives INVALID_HANDLE_VALUE rather than null, and a search handle is closed with
// FindClose, not CloseHandle.
struct FindTraits {
    using Type = HANDLE;
    static Type Empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) noexcept { FindClose(h); }
};

void Walk(const std::wstring& folder, Totals& totals) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return;
    Unique<FindTraits> owner(find);
    do {
        const wchar_t* name = entry.cFileName;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Following "." or ".." would recurse without end. Reparse points are skipped too, as
            // a junction can lead back up the tree or to files counted elsewhere.
            bool dots = name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
            if (!dots && !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                Walk(folder + L"\\" + name, totals);
        } else if (IsLeftover(name)) {
            ++totals.files;
            // The high half is widened before the shift, which would otherwise lose it: high 1 and
            // low 5 give 4294967301.
            totals.bytes += (unsigned long long)entry.nFileSizeHigh << 32 | entry.nFileSizeLow;
        }
    } while (FindNextFileW(find, &entry));
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    Totals totals;
    Walk(argv[1], totals);
    printf("files=%llu bytes=%llu\n", totals.files, totals.bytes);
    return 0;
}
