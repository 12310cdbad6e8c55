#include "services/text.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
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

static constexpr char Replacement[] = "\xEF\xBF\xBD";

static bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Eight bytes that are all printable ASCII (0x20 to 0x7E), tested at once: no high bit, no byte
// below 0x20, none equal to 0x7F.
static bool PlainWord(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const std::uint64_t del = w ^ (0x7F * ones);
    return ((w & highs) | ((w - 0x20 * ones) & ~w & highs) | ((del - ones) & ~del & highs)) == 0;
}

// One pass: plain printable ASCII is copied in runs (found eight bytes at a time, since a build's
// lines are mostly that), everything else is looked at byte by byte. Adds to the end of `out`,
// and takes back what it added when the bytes turn out not to be UTF-8.
static bool AppendCleanUtf8(std::string_view bytes, std::string& out) {
    const size_t kept = out.size();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        size_t run = i;
        for (std::uint64_t word; run + 8 <= n && (std::memcpy(&word, p + run, 8), PlainWord(word));)
            run += 8;
        while (run < n && p[run] >= 0x20 && p[run] < 0x7F)
            ++run;
        out.append(bytes.data() + i, run - i);
        i = run;
        if (i == n) break;
        unsigned char c = p[i];
        if (c < 0x80) {
            if (c == '\t' || c == '\n')
                out += char(c);
            else
                out += Replacement;
            ++i;
            continue;
        }
        size_t length;
        std::uint32_t code;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else {
            out.resize(kept);
            return false;
        }
        if (n - i < length) {
            out.resize(kept);
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            if (!IsContinuation(p[i + k])) {
                out.resize(kept);
                return false;
            }
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are no UTF-8.
        bool valid = (length == 3 && code >= 0x800 && (code < 0xD800 || code > 0xDFFF)) ||
                     (length == 4 && code >= 0x10000 && code <= 0x10FFFF) || length == 2;
        if (!valid) {
            out.resize(kept);
            return false;
        }
        if (code >= 0x80 && code <= 0x9F)
            out += Replacement;
        else
            out.append(bytes.data() + i, length);
        i += length;
    }
    return true;
}

bool CleanUtf8(std::string_view bytes, std::string& out) {
    out.clear();
    return AppendCleanUtf8(bytes, out);
}

void AppendCleanLine(std::string_view bytes, std::string& out) {
    if (AppendCleanUtf8(bytes, out)) return;
    int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring text = size > 0 ? Convert(CP_ACP, bytes, size) : std::wstring{};
    AppendCleanUtf8(ToUtf8(text), out);
}

std::wstring SecondsText(unsigned long milliseconds) {
    // To the nearest tenth, as a wait measured on a clock comes out a few milliseconds over.
    unsigned long tenths = (milliseconds + 50) / 100;
    wchar_t text[32];
    if (tenths % 10 == 0)
        swprintf(text, 32, L"%lu s", tenths / 10);
    else
        swprintf(text, 32, L"%lu.%lu s", tenths / 10, tenths % 10);
    return text;
}
