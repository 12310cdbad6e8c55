#include "services/json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Seen {
    std::string path;
    size_t index;
    JsonValue::Kind kind;
    std::string text;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> Read(std::string_view json, bool* valid = nullptr) {
    std::vector<Seen> seen;
    bool ok = ReadJson(json, [&](const JsonValue& v) {
        seen.push_back({std::string(v.path), v.index, v.kind, std::string(v.text)});
    });
    if (valid) *valid = ok;
    return seen;
}

constexpr auto S = JsonValue::Kind::String;
constexpr auto N = JsonValue::Kind::Null;
constexpr auto O = JsonValue::Kind::Other;

} // namespace

TEST(JsonReader, EveryScalarComesWithItsPathAndPlace) {
    bool valid = false;
    auto seen =
        Read(R"({"tag_name": "v1", "assets": [{"name": "a", "size": 3, "digest": null},)"
             R"( {"name": "b\n\u00e9\ud83d\ude00", "uploader": {"login": "bot"}, "x": [[true], 1.5]}],)"
             R"( "draft": false})",
             &valid);
    EXPECT_TRUE(valid);
    const std::vector<Seen> expected = {
        {"tag_name", 0, S, "v1"},
        {"assets[].name", 0, S, "a"},
        {"assets[].size", 0, O, ""},
        {"assets[].digest", 0, N, ""},
        {"assets[].name", 1, S, "b\n\xc3\xa9\xf0\x9f\x98\x80"},
        {"assets[].uploader.login", 1, S, "bot"},
        {"assets[].x[][]", 0, O, ""},
        {"assets[].x[]", 1, O, ""},
        {"draft", 0, O, ""},
    };
    EXPECT_EQ(seen, expected);
}

TEST(JsonReader, AMemberNameNeverPassesForAPath) {
    auto seen = Read(R"({"assets[].name": "a", "a.b": {"c]": "d"}})");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].path, "assets???name");
    EXPECT_EQ(seen[1].path, "a?b.c?");
}

TEST(JsonReader, WhatIsntJsonIsRefusedWithoutHarm) {
    for (std::string_view text : {"", "{", "[1,]", "{\"a\" 1}", "{\"a\": \"\xff\"}", "{} {}", "nul",
                                  "{'a': 1}", "{\"a\": \"\\x41\"}", "{\"a\": \"\\ud800\"}"}) {
        bool valid = true;
        Read(text, &valid);
        EXPECT_FALSE(valid) << text;
    }
    // Nesting far beyond any record's is refused at once, however deep it goes.
    bool valid = true;
    EXPECT_TRUE(Read(std::string(1000000, '['), &valid).empty());
    EXPECT_FALSE(valid);
    EXPECT_FALSE(ReadJson(std::string(50, '[') + "1" + std::string(50, ']') + "x", [](const JsonValue&) {}));
    EXPECT_TRUE(ReadJson(std::string(50, '[') + "1" + std::string(50, ']'), [](const JsonValue&) {}));
}

TEST(JsonReader, LongValuesAreReadWhole) {
    std::string big(20000, 'x');
    for (size_t i = 0; i < big.size(); i += 7)
        big[i] = '"' == big[i] ? 'y' : 'z';
    bool valid = false;
    auto seen = Read("{\"body\": \"" + big + "\\\"\", \"tag_name\": \"v2\"}", &valid);
    EXPECT_TRUE(valid);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, big + "\"");
    EXPECT_EQ(seen[1].text, "v2");
}
