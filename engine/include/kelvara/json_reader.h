// Reading a JSON text into a tree of values: what a request to the engine is
// written in. Strict RFC 8259, nesting at most 64 deep. Plain C++, no Qt.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string string;              // UTF-8
    std::vector<JsonValue> items;    // an array's
    std::vector<std::string> names;  // an object's member names, in the text's order,
    std::vector<JsonValue> values;   // and their values

    // The member of an object by name (the last of that name), or null.
    const JsonValue* Find(std::string_view name) const;
};

// The value of a whole text, or nothing with `error` saying where and why it
// is not JSON ("at byte 12: expected ':'").
std::optional<JsonValue> ParseJson(std::string_view text, std::string& error);

}  // namespace kelvara
