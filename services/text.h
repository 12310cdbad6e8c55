#pragma once
#include <cstdint>
#include <string>
#include <string_view>

std::string ToUtf8(std::wstring_view text);
// Bytes that are not valid UTF-8 are read in the ANSI code page, as local tools print them.
std::wstring FromUtf8(std::string_view bytes);

// Under 1 GiB in whole megabytes ("512 MB"), from 1 GiB in gigabytes with one decimal ("1.0 GB").
std::wstring FormatSize(std::uint64_t bytes);
