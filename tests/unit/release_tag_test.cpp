/*
 * Checks which tag names from a release record are accepted. Anything else, a missing or broken
 * record included, gives an empty string.
 */
#include "install/release_tag.h"

#include <gtest/gtest.h>

TEST(ReleaseTag, OnlyAPlainTagNameIsUsed) {
    // A leading dash would make the tag read as an option, and spaces, quotes, backslashes and
    // control characters are refused too. In the third row the outer v1 counts, not the asset's
    // v2.
    const std::pair<std::string, std::wstring> cases[] = {
        {R"({"url": "x", "tag_name": "v1.2.0", "name": "One"})", L"v1.2.0"},
        {R"({"tag_name"  :  "release/2024-01"})", L"release/2024-01"},
        {R"({"tag_name": "v1", "assets": [{"tag_name": "v2"}]})", L"v1"},
        {"{\"tag_name\": \"v\xc3\xa9\"}", L"v\u00e9"},
        {R"({"tag_name": "-c"})", L""},
        {R"({"tag_name": "--upload-pack=x"})", L""},
        {R"({"tag_name": "v1 && calc"})", L""},
        {R"({"tag_name": "v1\tx"})", L""},
        {R"({"tag_name": "v1\\x"})", L""},
        {R"({"tag_name": "v1\"x"})", L""},
        {"{\"tag_name\": \"v1\x01x\"}", L""},
        {"{\"tag_name\": \"v1\xc2\xa0x\"}", L""}, // no-break space
        {R"({"tag_name": ""})", L""},
        {R"({"tag_name": null})", L""},
        {R"({"name": "v1"})", L""},
        {"", L""},
    };
    for (const auto& [json, tag] : cases)
        EXPECT_EQ(ReleaseTagFrom(json), tag) << json;
    EXPECT_TRUE(IsUsableTagName(L"v1.0.3"));
    // An em space is refused like a plain one, and so is the DEL character.
    EXPECT_FALSE(IsUsableTagName(L"v1\u2003"));
    EXPECT_FALSE(IsUsableTagName(L"v\x7f"));
}
