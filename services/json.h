#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

// One scalar of a JSON document as the reader meets it.
struct JsonValue {
    enum class Kind { String, Null, Other };
    // Where the value sits: member names joined by ".", "[]" for each array level, so a release's
    // asset names are at "assets[].name". A "." or bracket inside a member name reads as "?", so a
    // name can never pass for a path.
    std::string_view path;
    // The position in the innermost array on the path (0 when there is none).
    size_t index = 0;
    Kind kind = Kind::Other;
    std::string_view text; // a string's value, unescaped
    uint64_t number = 0;   // a whole number's value, when it is not negative (Kind::Other)
};

// Reads a JSON document in one pass without keeping it, calling `visit` for every scalar in
// document order. False for text that isn't JSON or that nests deeper than any service's records
// do; the values visited before the fault stay visited.
bool ReadJson(std::string_view json, const std::function<void(const JsonValue&)>& visit);
