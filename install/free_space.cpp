#include "install/free_space.h"

#include <cwchar>

std::wstring FormatSize(std::uint64_t bytes) {
    wchar_t text[32];
    if (bytes >= (1ull << 30))
        swprintf(text, 32, L"%.1f GB", double(bytes) / double(1ull << 30));
    else
        swprintf(text, 32, L"%.0f MB", double(bytes) / double(1ull << 20));
    return text;
}
