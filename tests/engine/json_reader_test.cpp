// The JSON reader of the engine's requests.
#include <gtest/gtest.h>

#include <string>

#include "kelvara/json_reader.h"

namespace kelvara {
namespace {

// One document covers signed, fractional and exponent numbers, nested objects, all three literals
// and every escape, including a surrogate pair.
TEST(JsonReader, ReadsEveryKindOfValue) {
    std::string error;
    const auto value = ParseJson(
        R"( {"a": [1, -2.5e3, 0.125], "b": {"c": true, "d": false, "e": null},
             "s": "x\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00"} )",
        error);
    ASSERT_TRUE(value) << error;
    const JsonValue& a = *value->Find("a");
    ASSERT_EQ(a.items.size(), 3u);
    EXPECT_EQ(a.items[1].number, -2500);
    EXPECT_EQ(a.items[2].number, 0.125);
    EXPECT_TRUE(value->Find("b")->Find("c")->boolean);
    EXPECT_EQ(value->Find("b")->Find("e")->type, JsonValue::Type::Null);
    // The surrogate pair must be joined into one four-byte UTF-8 sequence, not written as two
    // separate halves.
    EXPECT_EQ(value->Find("s")->string, "x\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(value->Find("missing"), nullptr);
}

TEST(JsonReader, TheLastOfTwoMembersOfOneNameCounts) {
    std::string error;
    // Duplicate names are accepted rather than refused, and Find returns the later value.
    const auto value = ParseJson(R"({"x": 1, "x": 2})", error);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->Find("x")->number, 2);
}

TEST(JsonReader, ALoneSurrogateBecomesTheReplacementCharacter) {
    std::string error;
    // A high surrogate with no low one after it is replaced, not refused, and reading goes on with
    // the next character.
    const auto value = ParseJson(R"("\ud800x")", error);
    ASSERT_TRUE(value) << error;
    EXPECT_EQ(value->string, "\xef\xbf\xbdx");
}

class JsonReaderRefuses : public testing::TestWithParam<const char*> {};

TEST_P(JsonReaderRefuses, SaysWhere) {
    std::string error;
    EXPECT_FALSE(ParseJson(GetParam(), error)) << GetParam();
    // Each refusal message must begin with the "at byte " prefix.
    EXPECT_EQ(error.rfind("at byte ", 0), 0u) << error;
}

// Empty input, unclosed containers, trailing commas, leading zeros, cut-off numbers and literals,
// raw tabs in strings, bad escapes, trailing data, non-string keys, NaN and Infinity.
INSTANTIATE_TEST_SUITE_P(Cases, JsonReaderRefuses,
                         testing::Values("", "{", "[1,]", "{\"a\" 1}", "{\"a\":1,}", "01", "1.",
                                         "1e", "-", "+1", ".5", "tru", "nul", "\"abc", "\"a\tb\"",
                                         "\"\\x\"", "\"\\u12\"", "[1] 2", "{1:2}", "NaN",
                                         "Infinity"));

TEST(JsonReader, RefusesDeepNestingWithoutExhaustingTheStack) {
    std::string error;
    // 64 levels is the deepest accepted; 65 already fails.
    EXPECT_TRUE(ParseJson(std::string(64, '[') + std::string(64, ']'), error)) << error;
    EXPECT_FALSE(ParseJson(std::string(65, '[') + std::string(65, ']'), error));
    // An unclosed 100000-deep input must hit the depth limit before the stack runs out.
    EXPECT_FALSE(ParseJson(std::string(100000, '['), error));
    EXPECT_NE(error.find("nested too deeply"), std::string::npos);
}

}  // namespace
}  // namespace kelvara
