#pragma once
#include <string>
#include <string_view>

std::string ToUtf8(std::wstring_view text);
// Bytes that are not valid UTF-8 are read in the ANSI code page, as local tools print them.
std::wstring FromUtf8(std::string_view bytes);
