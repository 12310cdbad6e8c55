#include "services/json.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

// The services' records nest four or five levels; anything far deeper is not one of them.
constexpr size_t MaxDepth = 64;

// The parser is nlohmann's SAX reader: iterative, so no input can exhaust the stack, and nothing
// is kept but the path to the current value.
class Visitor {
  public:
    using Json = nlohmann::json;
    explicit Visitor(const std::function<void(const JsonValue&)>& visit) : visit_(visit) {}

    bool null() { return Scalar(JsonValue::Kind::Null, {}); }
    bool boolean(bool) { return Scalar(JsonValue::Kind::Other, {}); }
    bool number_integer(Json::number_integer_t) { return Scalar(JsonValue::Kind::Other, {}); }
    bool number_unsigned(Json::number_unsigned_t value) {
        return Scalar(JsonValue::Kind::Other, {}, uint64_t(value));
    }
    bool number_float(Json::number_float_t, const Json::string_t&) {
        return Scalar(JsonValue::Kind::Other, {});
    }
    bool string(Json::string_t& text) { return Scalar(JsonValue::Kind::String, text); }
    bool binary(Json::binary_t&) { return Scalar(JsonValue::Kind::Other, {}); }
    bool start_object(size_t) { return Open(false); }
    bool start_array(size_t) { return Open(true); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(Json::string_t& name) {
        Level& level = levels_.back();
        path_.resize(level.pathLength);
        if (!path_.empty()) path_ += '.';
        for (char c : name)
            path_ += (c == '.' || c == '[' || c == ']') ? '?' : c;
        return true;
    }
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  private:
    struct Level {
        bool array;
        size_t pathLength; // the path up to this container
        size_t index = 0;
    };

    size_t Index() const {
        for (auto level = levels_.rbegin(); level != levels_.rend(); ++level)
            if (level->array) return level->index;
        return 0;
    }
    void Next() {
        if (!levels_.empty() && levels_.back().array) ++levels_.back().index;
    }
    bool Scalar(JsonValue::Kind kind, std::string_view text, uint64_t number = 0) {
        visit_(JsonValue{path_, Index(), kind, text, number});
        Next();
        return true;
    }
    bool Open(bool array) {
        if (levels_.size() >= MaxDepth) return false;
        levels_.push_back(Level{array, path_.size()});
        if (array) path_ += "[]";
        return true;
    }
    bool Close() {
        path_.resize(levels_.back().pathLength);
        levels_.pop_back();
        if (!levels_.empty()) {
            // Back to the container's own path: its member name (or "[]") stays for the next value.
            Level& parent = levels_.back();
            if (parent.array) path_.resize(parent.pathLength + 2);
        }
        Next();
        return true;
    }

    const std::function<void(const JsonValue&)>& visit_;
    std::vector<Level> levels_;
    std::string path_;
};

} // namespace

bool ReadJson(std::string_view json, const std::function<void(const JsonValue&)>& visit) {
    Visitor visitor(visit);
    return nlohmann::json::sax_parse(json.begin(), json.end(), &visitor);
}
