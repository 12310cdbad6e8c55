#pragma once
#include <cstddef>
#include <string>

// The longest install folder the tools can live with. Windows' path limit is 259 characters
// wherever long paths aren't switched on, and Python, Ninja and Git's checkout obey it; below the
// install folder the deepest path is one of llvm-mingw's C++ headers in the folder tar unpacks
// into (README, "How long the install folder's path may be").
inline constexpr size_t WindowsPathLimit = 259;
// The backslash after the folder, then (written with slashes) tools/Clang.unpacking/
// llvm-mingw-<date>-ucrt-x86_64/generic-w64-mingw32/include/c++/v1/__type_traits/
// is_trivially_lexicographically_comparable.h: tar unpacks into that folder, later renamed.
inline constexpr size_t DeepestPathBelowInstallFolder = 147;
// For later releases whose names run longer (more version digits, deeper headers).
inline constexpr size_t PathLengthMargin = 12;
inline constexpr size_t MaxInstallFolderLength =
    WindowsPathLimit - DeepestPathBelowInstallFolder - PathLengthMargin;

// "The install folder's path is too long ..." for a folder longer than the limit; else empty.
std::wstring InstallFolderTooLongMessage(const std::wstring& installFolder);
