#pragma once
#include <string>

// A folder or file the user typed, as Windows itself would read it: made absolute against the
// current folder (GetFullPathNameW), with the trailing spaces and dots of each part removed and
// no trailing backslash (a drive root keeps its own). Empty, or only spaces, gives empty. A \\?\ or
// \\.\ path that means the same without its prefix (plain parts, no trailing spaces or dots) loses
// it, so that the tools the setup starts get a path they can use; any other \\?\ path is taken
// literally, as Windows does.
std::wstring CanonicalPath(const std::wstring& path);
// The path without a \\?\ or \\.\ prefix: "\\?\C:\x" is "C:\x", "\\?\UNC\server\share" is
// "\\server\share". Other paths come back as they are.
std::wstring WithoutPrefix(const std::wstring& path);
// The part rule alone, for a path that is already absolute.
std::wstring WithoutTrailingSpacesAndDots(const std::wstring& absolutePath);
