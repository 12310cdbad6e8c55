#include "services/text.h"

#include <windows.h>

#include <cwchar>

std::string ToUtf8(std::wstring_view text) {
    if (text.empty()) return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

static std::wstring Convert(UINT codePage, std::string_view bytes, int size) {
    std::wstring text(size_t(size), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), int(bytes.size()), text.data(), size);
    return text;
}

std::wstring FromUtf8(std::string_view bytes) {
    if (bytes.empty()) return {};
    int size =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), nullptr, 0);
    if (size > 0) return Convert(CP_UTF8, bytes, size);
    size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    return size > 0 ? Convert(CP_ACP, bytes, size) : std::wstring{};
}

std::wstring FormatSize(std::uint64_t bytes) {
    wchar_t text[32];
    if (bytes >= (1ull << 30))
        swprintf(text, 32, L"%.1f GB", double(bytes) / double(1ull << 30));
    else
        swprintf(text, 32, L"%.0f MB", double(bytes) / double(1ull << 20));
    return text;
}
