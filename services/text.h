#pragma once
#include <cstdint>
#include <string>
#include <string_view>

std::string ToUtf8(std::wstring_view text);
// Bytes that are not valid UTF-8 are read in the ANSI code page, as local tools print them.
std::wstring FromUtf8(std::string_view bytes);

// A span for a log line: "2 s", "0.1 s".
std::wstring SecondsText(unsigned long milliseconds);

// Under 1 GiB in whole megabytes ("512 MB"), from 1 GiB in gigabytes with one decimal ("1.0 GB").
std::wstring FormatSize(std::uint64_t bytes);

// Copies valid UTF-8 into `out` (replacing its content) with every control character except tab
// and line feed (C0, DEL and C1) replaced by U+FFFD, so that no byte of a child's output can act
// on a terminal or end a line early. False, with `out` cleared, when the bytes aren't valid UTF-8
// in the sense of MultiByteToWideChar's MB_ERR_INVALID_CHARS.
bool CleanUtf8(std::string_view bytes, std::string& out);
// A child's line as clean UTF-8, added to the end of `out` (a batch of lines being gathered): the
// bytes checked once, and read in the ANSI code page (like FromUtf8) only when they aren't UTF-8.
void AppendCleanLine(std::string_view bytes, std::string& out);
