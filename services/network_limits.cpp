/*
 * Turns a comma-separated list of name=seconds items into transfer limits. The environment's text
 * goes to the parser, which starts from the defaults, cuts off one item at a time and has its
 * value read as milliseconds. An unreadable item is skipped and the rest still count.
 */
#include "services/network_limits.h"

#include <optional>

// "2.5" seconds as milliseconds; nothing for anything but digits with at most one point.
static std::optional<DWORD> Milliseconds(std::wstring_view text) {
    uint64_t whole = 0, fraction = 0, scale = 1000;
    bool point = false, digits = false;
    for (wchar_t c : text) {
        if (c == L'.' && !point) {
            point = true;
        } else if (c >= L'0' && c <= L'9') {
            digits = true;
            if (!point) {
                whole = whole * 10 + uint64_t(c - L'0');
                // Checked at each digit, so no run of digits can overflow; the largest result,
                // 86400999, fits a DWORD.
                if (whole > 86400) return std::nullopt;
            } else if (scale > 1) {
                // Digits past the third decimal are dropped: "0.0505" gives 50.
                scale /= 10;
                fraction += uint64_t(c - L'0') * scale;
            }
        } else {
            return std::nullopt;
        }
    }
    if (!digits) return std::nullopt;
    return DWORD(whole * 1000 + fraction);
}

NetworkLimits ParseNetworkLimits(std::wstring_view text) {
    NetworkLimits limits;
    while (!text.empty()) {
        size_t end = text.find(L',');
        std::wstring_view item = text.substr(0, end);
        text = end == std::wstring_view::npos ? std::wstring_view() : text.substr(end + 1);
        size_t equals = item.find(L'=');
        if (equals == std::wstring_view::npos) continue;
        std::wstring_view name = item.substr(0, equals);
        std::optional<DWORD> value = Milliseconds(item.substr(equals + 1));
        if (!value) continue;
        if (name == L"resolve") limits.resolveMs = *value;
        if (name == L"connect") limits.connectMs = *value;
        if (name == L"send") limits.sendMs = *value;
        if (name == L"headers") limits.headersMs = *value;
        if (name == L"stall") limits.stallMs = *value;
        if (name == L"pause") limits.pauseMs = *value;
        // Counts are scaled too: "2" arrives as 2000 and gives 2, while "2.5" or "11" changes
        // nothing.
        if (name == L"retries" && *value % 1000 == 0 && *value <= 10000) limits.retries = int(*value / 1000);
    }
    return limits;
}

NetworkLimits CurrentNetworkLimits() {
    wchar_t value[512];
    DWORD length = GetEnvironmentVariableW(L"GRAVELORN_SETUP_NETWORK_LIMITS", value, 512);
    // A value too long for the buffer returns the size it needs, so it is ignored whole.
    return ParseNetworkLimits(length > 0 && length < 512 ? std::wstring_view(value, length)
                                                         : std::wstring_view());
}
