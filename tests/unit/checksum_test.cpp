/*
 * Checks that hex and base64 text decode to exact bytes, and that malformed text gives no value.
 */
#include "services/checksum.h"

#include <gtest/gtest.h>

TEST(Checksums, TextFormsDecode) {
    // The explicit length keeps the leading zero byte in the expected string.
    EXPECT_EQ(DecodeHex("00ff7A"), std::string("\x00\xff\x7a", 3));
    EXPECT_EQ(DecodeHex("abc"), std::nullopt);
    EXPECT_EQ(DecodeHex("zz"), std::nullopt);
    const std::pair<std::string, std::optional<std::string>> base64[] = {
        {"", ""},
        {"TQ==", "M"},
        {"TWE=", "Ma"},
        {"TWFu", "Man"},
        {"+/8=", "\xfb\xff"},
        {"TWF", std::nullopt},
        {"TW!u", std::nullopt},
    };
    for (const auto& [text, bytes] : base64)
        EXPECT_EQ(DecodeBase64(text), bytes) << text;
}
