/*
 * Parses JSON text into a JsonValue tree by recursive descent. ParseJson runs a Reader over the
 * text, and Document reads one value and then requires that only blanks remain. Value looks at the
 * first non-blank byte and hands off to Object, Array, String, Number or Literal, which all
 * advance the one shared byte offset. A failure goes through Fail, which records the message with
 * the current offset and returns false, so every caller stops at once and Document hands that
 * message out. Nesting depth is passed down the recursion and capped, and object members are kept
 * as two parallel lists of names and values.
 */
#include "kelvara/json_reader.h"

#include <cstdint>

#include "fast_float/fast_float.h"

namespace kelvara {

namespace {

// Array and Object refuse to open at depth 64 or more, and the top value has depth 0, so at most
// 64 containers can nest; this bounds the recursion on hostile input.
constexpr int kMaxDepth = 64;

// The reader holds a non-owning view, so the text must outlive it; ParseJson uses it only within
// one call.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Trailing blanks are accepted, but anything else after the value fails, e.g. "1 2" fails at
    // byte 2; `error` is written only on failure.
    std::optional<JsonValue> Document(std::string& error) {
        JsonValue value;
        if (!Value(value, 0)) {
            error = error_;
            return std::nullopt;
        }
        SkipBlanks();
        if (at_ != text_.size()) {
            Fail("unexpected text after the value");
            error = error_;
            return std::nullopt;
        }
        return value;
    }

  private:
    // The offset is the one at the moment of failure, e.g. "at byte 7: expected ':'"; returning
    // false lets callers write `return Fail(...)`.
    bool Fail(std::string_view why) {
        error_ = "at byte " + std::to_string(at_) + ": " + std::string(why);
        return false;
    }

    // Only the four JSON whitespace bytes are skipped.
    void SkipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }

    // substr clamps its length at the end of the text, so a word cut short simply mismatches, and
    // the offset stays at the word's start for the message.
    bool Literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) {
            return Fail("unknown word");
        }
        at_ += word.size();
        return true;
    }

    // Any byte not matched here, including a stray ']' or ',', goes to Number, which rejects it
    // with "expected a value".
    bool Value(JsonValue& value, int depth) {
        SkipBlanks();
        if (at_ >= text_.size()) {
            return Fail("expected a value");
        }
        switch (text_[at_]) {
            case '{':
                return Object(value, depth);
            case '[':
                return Array(value, depth);
            case '"':
                value.type = JsonValue::Type::String;
                return String(value.string);
            case 't':
                value.type = JsonValue::Type::Bool;
                value.boolean = true;
                return Literal("true");
            case 'f':
                value.type = JsonValue::Type::Bool;
                return Literal("false");
            case 'n':
                value.type = JsonValue::Type::Null;
                return Literal("null");
            default:
                return Number(value);
        }
    }

    // Checks the whole span against the grammar before converting, so fast_float only ever sees
    // text already known to be a JSON number; the span starts at `begin`, so a leading '-' is part
    // of it.
    bool Number(JsonValue& value) {
        // The grammar first: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
        const std::size_t begin = at_;
        const auto digits = [this] {
            const std::size_t from = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
                ++at_;
            }
            return at_ - from;
        };
        if (at_ < text_.size() && text_[at_] == '-') {
            ++at_;
        }
        const std::size_t intBegin = at_;
        const std::size_t intDigits = digits();
        // No digits, or a leading zero with more digits after it, as in "012", is rejected; "0"
        // and "-0.5" pass. The offset is rewound so the message points at the number's start.
        if (intDigits == 0 || (intDigits > 1 && text_[intBegin] == '0')) {
            at_ = begin;
            return Fail("expected a value");
        }
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            // "1." fails here, and "1e" or "1e+" fail at the exponent check below.
            if (digits() == 0) {
                return Fail("expected digits after the decimal point");
            }
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) {
                ++at_;
            }
            if (digits() == 0) {
                return Fail("expected digits in the exponent");
            }
        }
        value.type = JsonValue::Type::Number;
        const char* first = text_.data() + begin;
        fast_float::from_chars(first, text_.data() + at_, value.number);
        return true;
    }

    // at_ never passes the text size, so the subtraction cannot wrap. Digits build up four bits at
    // a time, e.g. "00e9" gives 0xE9.
    bool Hex4(std::uint32_t& code) {
        if (text_.size() - at_ < 4) {
            return Fail("expected four hexadecimal digits");
        }
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            code <<= 4;
            if (c >= '0' && c <= '9') {
                code |= std::uint32_t(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                code |= std::uint32_t(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                code |= std::uint32_t(c - 'A' + 10);
            } else {
                return Fail("expected four hexadecimal digits");
            }
        }
        return true;
    }

    // Encodes by range into one to four bytes, e.g. 0xE9 becomes 0xC3 0xA9; Escape passes at most
    // 0x10FFFF.
    static void AppendUtf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }

    // Called with the backslash already consumed.
    bool Escape(std::string& out) {
        if (at_ >= text_.size()) {
            return Fail("unterminated string");
        }
        const char c = text_[at_++];
        switch (c) {
            case '"':
            case '\\':
            case '/':
                out += c;
                return true;
            case 'b':
                out += '\b';
                return true;
            case 'f':
                out += '\f';
                return true;
            case 'n':
                out += '\n';
                return true;
            case 'r':
                out += '\r';
                return true;
            case 't':
                out += '\t';
                return true;
            case 'u':
                break;
            default:
                return Fail("unknown escape");
        }
        std::uint32_t code = 0;
        if (!Hex4(code)) {
            return false;
        }
        if (code >= 0xD800 && code < 0xDC00 && text_.substr(at_, 2) == "\\u") {
            const std::size_t back = at_;
            at_ += 2;
            std::uint32_t low = 0;
            if (!Hex4(low)) {
                return false;
            }
            if (low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else {
                // The second escape is not a low surrogate, so the offset goes back and it is read
                // again later as an escape of its own.
                at_ = back;
            }
        }
        // A lone surrogate has no UTF-8 form: the replacement character.
        AppendUtf8(out, code >= 0xD800 && code < 0xE000 ? 0xFFFD : code);
        return true;
    }

    // Expects the offset on the opening quote and appends to `out`. Bytes from 0x80 up are copied
    // unchecked, while raw bytes below 0x20 must be escaped.
    bool String(std::string& out) {
        ++at_;  // the opening quote
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '"') {
                ++at_;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                return Fail("control character in a string");
            }
            ++at_;
            if (c == '\\') {
                if (!Escape(out)) {
                    return false;
                }
            } else {
                out += c;
            }
        }
        return Fail("unterminated string");
    }

    // Each element is appended first and then parsed in place. A trailing comma as in "[1,]" fails
    // because the next Value sees ']'.
    bool Array(JsonValue& value, int depth) {
        if (depth >= kMaxDepth) {
            return Fail("nested too deeply");
        }
        value.type = JsonValue::Type::Array;
        ++at_;
        SkipBlanks();
        if (at_ < text_.size() && text_[at_] == ']') {
            ++at_;
            return true;
        }
        while (true) {
            value.items.emplace_back();
            if (!Value(value.items.back(), depth + 1)) {
                return false;
            }
            SkipBlanks();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == ']') {
                ++at_;
                return true;
            }
            return Fail("expected ',' or ']'");
        }
    }

    bool Object(JsonValue& value, int depth) {
        if (depth >= kMaxDepth) {
            return Fail("nested too deeply");
        }
        value.type = JsonValue::Type::Object;
        ++at_;
        SkipBlanks();
        if (at_ < text_.size() && text_[at_] == '}') {
            ++at_;
            return true;
        }
        while (true) {
            // Needed again after each comma; a trailing comma as in {"a":1,} fails here for want
            // of a name.
            SkipBlanks();
            if (at_ >= text_.size() || text_[at_] != '"') {
                return Fail("expected a member name");
            }
            std::string name;
            if (!String(name)) {
                return false;
            }
            SkipBlanks();
            if (at_ >= text_.size() || text_[at_] != ':') {
                return Fail("expected ':'");
            }
            ++at_;
            // Duplicate names are all kept in order, and the names and values lists grow in step.
            value.names.push_back(std::move(name));
            value.values.emplace_back();
            if (!Value(value.values.back(), depth + 1)) {
                return false;
            }
            SkipBlanks();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == '}') {
                ++at_;
                return true;
            }
            return Fail("expected ',' or '}'");
        }
    }

    std::string_view text_;
    // Byte offset of the next unread character; it never exceeds the text size.
    std::size_t at_ = 0;
    std::string error_;
};

}  // namespace

// Scans every member, so with duplicate names the last one wins; returns null when the name is
// absent or the value has no members.
const JsonValue* JsonValue::Find(std::string_view name) const {
    const JsonValue* found = nullptr;
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        if (names[i] == name) {
            found = &values[i];
        }
    }
    return found;
}

std::optional<JsonValue> ParseJson(std::string_view text, std::string& error) {
    return Reader(text).Document(error);
}

}  // namespace kelvara
