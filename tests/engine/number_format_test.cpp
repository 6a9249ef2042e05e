/*
 * Checks how the engine reads and writes numbers. TextToNumber reads the leading decimal number of
 * a text into a double, rounded to nearest with ties to even, and gives 0 when no number starts
 * the text; NumberLength measures that number. TruncateToInt64 and FormatInteger handle whole
 * numbers. FormatNumber writes a double by a fixed pattern, while FormatRatio and FormatZ choose a
 * pattern from the value's size and have their own texts for values outside their range. Most
 * cases are tables run through parameterized tests, and rounding is also checked against strtod on
 * generated texts.
 */
#include "kelvara/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <utility>

namespace kelvara {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct TextCase {
    const char* text;
    double expected;
};

class TextToNumberTest : public testing::TestWithParam<TextCase> {};

// EXPECT_DOUBLE_EQ allows a few units in the last place and treats 0 and -0 as equal, so the
// signbit check below is what tells -0.0 apart from 0.
TEST_P(TextToNumberTest, ReadsLeadingDecimalNumber) {
    const TextCase& c = GetParam();
    const double got = TextToNumber(c.text);
    if (std::isinf(c.expected)) {
        EXPECT_EQ(got, c.expected) << '"' << c.text << '"';
    } else {
        EXPECT_DOUBLE_EQ(got, c.expected) << '"' << c.text << '"';
    }
    EXPECT_EQ(std::signbit(got), std::signbit(c.expected)) << '"' << c.text << '"';
}

// Leading spaces and tabs are skipped. Reading stops at the first character that cannot continue a
// number, so "0x10" stops at the x and "2e+" drops the unfinished exponent. Texts with no leading
// digits, such as "nan", "." or "+-3", give 0. Overflow gives an infinity with the text's sign,
// and underflow a zero with its sign, so "-1e-999" gives -0.0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextToNumberTest,
    testing::Values(TextCase{"", 0}, TextCase{"0", 0}, TextCase{"45", 45},
                    TextCase{"999999", 999999}, TextCase{"007", 7}, TextCase{"7.9", 7.9},
                    TextCase{".5", 0.5}, TextCase{"5.", 5}, TextCase{"-3", -3},
                    TextCase{"+3", 3}, TextCase{" 12", 12}, TextCase{"\t12", 12},
                    TextCase{"12abc", 12}, TextCase{"12 34", 12}, TextCase{"1e3", 1000},
                    TextCase{"1E-2", 0.01}, TextCase{"2e", 2}, TextCase{"2e+", 2},
                    TextCase{"2e+1", 20}, TextCase{"0x10", 0}, TextCase{"abc", 0},
                    TextCase{"nan", 0}, TextCase{"inf", 0}, TextCase{"-inf", 0},
                    TextCase{".", 0}, TextCase{"-", 0}, TextCase{"+-3", 0}, TextCase{"1,5", 1},
                    TextCase{"1e308", 1e308}, TextCase{"1e309", kInf}, TextCase{"-1e999", -kInf},
                    TextCase{"1e99999999999999999999", kInf}, TextCase{"1e-999", 0},
                    TextCase{"-1e-999", -0.0}, TextCase{"0e999999", 0},
                    TextCase{"00000000000000000000000000000001", 1},
                    TextCase{"\xE2\x80\x8B" "5", 0}));

// 1e-320 lies below the smallest normal double, about 2.2e-308, and must stay a nonzero subnormal;
// 0. followed by 500 zeros and then a 1 is 1e-501, which underflows to 0.
TEST(TextToNumber, KeepsSubnormalsAndLongDigitRuns) {
    EXPECT_GT(TextToNumber("1e-320"), 0.0);
    EXPECT_LT(TextToNumber("1e-320"), 1e-300);
    EXPECT_EQ(TextToNumber(std::string(400, '9')), kInf);
    EXPECT_DOUBLE_EQ(TextToNumber("0." + std::string(500, '0') + "1"), 0.0);
}

// Correct rounding of the decimal text, checked against two independent
// readers: the compiler's own reading of the same literals, and the C
// library's strtod over random digit strings (both round to nearest, ties to
// even). Halfway cases and long digit runs are where a reader goes wrong.
TEST(TextToNumber, RoundsLikeTheCompilerAndTheCLibrary) {
    EXPECT_EQ(TextToNumber("0.1"), 0.1);
    // The next double after 2^53 is 2^53 + 2, so ...993 lies exactly halfway between them. The
    // trailing 1 on the next line lifts it past the half to ...994, which a reader sees only if it
    // keeps every digit.
    EXPECT_EQ(TextToNumber("9007199254740993"), 9007199254740992.0);  // tie: to even
    EXPECT_EQ(TextToNumber("9007199254740993.000000000000000000001"), 9007199254740994.0);
    EXPECT_EQ(TextToNumber("2.2250738585072011e-308"), 2.2250738585072011e-308);
    EXPECT_EQ(TextToNumber("4.9406564584124654e-324"), 4.9406564584124654e-324);
    EXPECT_EQ(TextToNumber("1.7976931348623157e308"), 1.7976931348623157e308);
    // This text is still below the halfway point between the largest double and 2^1024, so it
    // rounds down to the largest double rather than overflowing.
    EXPECT_EQ(TextToNumber("1.7976931348623158e308"), 1.7976931348623157e308);
    EXPECT_EQ(TextToNumber("0.30000000000000004"), 0.30000000000000004);

    std::mt19937_64 random(20260517);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> length(1, 30);
    std::uniform_int_distribution<int> exponent(-330, 310);
    for (int i = 0; i < 20000; ++i) {
        std::string text = i % 2 == 0 ? "" : "-";
        const int digits = length(random);
        // point is drawn from 0 to digits; 0 makes the text start with ".", while k never reaches
        // digits, so that value gives no point at all. For example, 3 digits with point 1 give
        // "d.dd".
        const int point = std::uniform_int_distribution<int>(0, digits)(random);
        for (int k = 0; k < digits; ++k) {
            if (k == point) {
                text += '.';
            }
            text += static_cast<char>('0' + digit(random));
        }
        // When i is not a multiple of 3, the text gets an exponent from -330 to 310, which with up
        // to 30 digits reaches both overflow and subnormal underflow.
        if (i % 3 != 0) {
            text += 'e' + std::to_string(exponent(random));
        }
        const double expected = std::strtod(text.c_str(), nullptr);
        const double got = TextToNumber(text);
        ASSERT_EQ(got, expected) << text;
        ASSERT_EQ(std::signbit(got), std::signbit(expected)) << text;
    }
}

TEST(TextToNumber, StopsAtEmbeddedNul) {
    // The five-character string holds a NUL after "12"; reading stops there, so the 34 after it is
    // ignored.
    EXPECT_EQ(TextToNumber(std::string("12\0" "34", 5)), 12);
}

TEST(NumberLength, MeasuresTheLeadingNumberOnly) {
    // Unlike TextToNumber, leading blanks are not skipped here, so " 12" measures 0. An exponent
    // counts only when it has a digit: "1e+" measures 1, but "1E-2x" measures 4.
    const std::pair<const char*, std::size_t> cases[] = {
        {"", 0},     {"12", 2},    {"12abc", 2}, {"-3", 2},   {"+0.5", 4}, {".5", 2},
        {"5.", 2},   {"1e3", 3},   {"1e", 1},    {"1e+", 1},  {"1E-2x", 4}, {" 12", 0},
        {"-", 0},    {".", 0},     {"e3", 0},    {"0x10", 1}, {"1,5", 1},  {"nan", 0}};
    for (const auto& [text, length] : cases) {
        EXPECT_EQ(NumberLength(text), length) << '"' << text << '"';
    }
}

TEST(TruncateToInt64, TruncatesTowardZeroAndSaturates) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(TruncateToInt64(7.9), 7);
    EXPECT_EQ(TruncateToInt64(-7.9), -7);
    EXPECT_EQ(TruncateToInt64(-0.5), 0);
    EXPECT_EQ(TruncateToInt64(9.5), 9);
    EXPECT_EQ(TruncateToInt64(9007199254740993.0), 9007199254740992);
    // 9223372036854774784 is the largest double below 2^63 and converts exactly. 2^63 itself is
    // one past the int64 maximum and saturates to it, and NaN gives 0.
    EXPECT_EQ(TruncateToInt64(9223372036854774784.0), 9223372036854774784);
    EXPECT_EQ(TruncateToInt64(9223372036854775808.0), kMax);
    EXPECT_EQ(TruncateToInt64(-9223372036854775808.0), kMin);
    EXPECT_EQ(TruncateToInt64(1e300), kMax);
    EXPECT_EQ(TruncateToInt64(-1e300), kMin);
    EXPECT_EQ(TruncateToInt64(kInf), kMax);
    EXPECT_EQ(TruncateToInt64(-kInf), kMin);
    EXPECT_EQ(TruncateToInt64(kNaN), 0);
}

TEST(FormatInteger, PlainDecimalDigits) {
    EXPECT_EQ(FormatInteger(0), "0");
    EXPECT_EQ(FormatInteger(110), "110");
    EXPECT_EQ(FormatInteger(-5), "-5");
    EXPECT_EQ(FormatInteger(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

struct PatternCase {
    double value;
    Pattern pattern;
    const char* expected;
};

class FormatNumberTest : public testing::TestWithParam<PatternCase> {};

TEST_P(FormatNumberTest, FormatsByPattern) {
    const PatternCase& c = GetParam();
    EXPECT_EQ(FormatNumber(c.value, c.pattern), c.expected) << c.value;
}

// Halves round away from zero on the double's exact value: 0.03125 is an exact half and gives
// 0.0313, while 0.00015 sits just below its half and gives 0.0001. A negative value that rounds to
// zero loses its sign. Point4 drops the leading zero below 1 but shows it once rounding reaches 1.
// An infinity gets a plus sign only in the signed patterns.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatNumberTest,
    testing::Values(
        // "0.0000"
        PatternCase{0.6923076923, Pattern::Fixed4, "0.6923"},
        PatternCase{-0.35, Pattern::Fixed4, "-0.3500"}, PatternCase{0, Pattern::Fixed4, "0.0000"},
        PatternCase{-0.0, Pattern::Fixed4, "0.0000"},
        PatternCase{-0.00004, Pattern::Fixed4, "0.0000"},
        PatternCase{-0.00005, Pattern::Fixed4, "-0.0001"},
        PatternCase{1, Pattern::Fixed4, "1.0000"},
        PatternCase{50000000, Pattern::Fixed4, "50000000.0000"},
        PatternCase{-49999999, Pattern::Fixed4, "-49999999.0000"},
        PatternCase{0.00015, Pattern::Fixed4, "0.0001"},   // just below the half in binary
        PatternCase{0.99995, Pattern::Fixed4, "1.0000"},   // just above it
        PatternCase{0.03125, Pattern::Fixed4, "0.0313"},   // exact half: away from zero
        PatternCase{-0.03125, Pattern::Fixed4, "-0.0313"},
        PatternCase{0.09375, Pattern::Fixed4, "0.0938"},
        PatternCase{1e20, Pattern::Fixed4, "100000000000000000000.0000"},
        // "+0.0000"
        PatternCase{0.1590909, Pattern::Signed4, "+0.1591"},
        PatternCase{0.35, Pattern::Signed4, "+0.3500"},
        PatternCase{-0.35, Pattern::Signed4, "-0.3500"},
        PatternCase{0, Pattern::Signed4, "+0.0000"},
        PatternCase{0.000001, Pattern::Signed4, "+0.0000"},
        PatternCase{-0.000001, Pattern::Signed4, "+0.0000"},
        PatternCase{-10.41, Pattern::Signed4, "-10.4100"},
        // "+0.000" and "+0.00"
        PatternCase{12.3456, Pattern::Signed3, "+12.346"},
        PatternCase{-10.4103, Pattern::Signed3, "-10.410"},
        PatternCase{0.0625, Pattern::Signed3, "+0.063"},
        PatternCase{123.456, Pattern::Signed2, "+123.46"},
        PatternCase{100, Pattern::Signed2, "+100.00"},
        PatternCase{0.125, Pattern::Signed2, "+0.13"},
        PatternCase{-0.125, Pattern::Signed2, "-0.13"},
        // ".0000"
        PatternCase{0.0002, Pattern::Point4, ".0002"},
        PatternCase{0.0949, Pattern::Point4, ".0949"},
        PatternCase{0.9999, Pattern::Point4, ".9999"},
        PatternCase{0, Pattern::Point4, ".0000"},
        PatternCase{0.99999, Pattern::Point4, "1.0000"},
        PatternCase{1.25, Pattern::Point4, "1.2500"},
        PatternCase{-0.01, Pattern::Point4, "-.0100"},
        PatternCase{-0.00001, Pattern::Point4, ".0000"},
        // "0"
        PatternCase{3, Pattern::Whole, "3"}, PatternCase{-1, Pattern::Whole, "-1"},
        PatternCase{2.5, Pattern::Whole, "3"}, PatternCase{-2.5, Pattern::Whole, "-3"},
        PatternCase{0.4, Pattern::Whole, "0"}, PatternCase{-0.4, Pattern::Whole, "0"},
        // not-a-number and infinities
        PatternCase{kNaN, Pattern::Fixed4, "NaN"}, PatternCase{kNaN, Pattern::Signed4, "NaN"},
        PatternCase{kNaN, Pattern::Whole, "NaN"}, PatternCase{kInf, Pattern::Fixed4, "Inf"},
        PatternCase{kInf, Pattern::Signed4, "+Inf"}, PatternCase{-kInf, Pattern::Fixed4, "-Inf"},
        PatternCase{-kInf, Pattern::Signed2, "-Inf"}, PatternCase{kInf, Pattern::Whole, "Inf"},
        PatternCase{kInf, Pattern::Point4, "Inf"}));

TEST(FormatNumber, LargestDoubleIsWrittenInFull) {
    const std::string text = FormatNumber(std::numeric_limits<double>::max(), Pattern::Signed4);
    // The largest double, about 1.8e308, has 309 digits before the point; adding the sign, the
    // point and four decimals gives 315 characters.
    EXPECT_EQ(text.size(), 1 + 309 + 1 + 4);
    EXPECT_EQ(text.substr(0, 5), "+1797");
    EXPECT_EQ(text.substr(text.size() - 5), ".0000");
}

struct RatioCase {
    double value;
    const char* overflow;
    double limit;
    const char* expected;
};

class FormatRatioTest : public testing::TestWithParam<RatioCase> {};

TEST_P(FormatRatioTest, AppliesTheFiveTestsInOrder) {
    const RatioCase& c = GetParam();
    EXPECT_EQ(FormatRatio(c.value, c.overflow, c.limit), c.expected) << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatRatioTest,
    testing::Values(RatioCase{4.5, "  1000+", 0.001, "+4.5000"},
                    RatioCase{9.99994, " 1000+", 0.001, "+9.9999"},
                    RatioCase{9.99996, " 1000+", 0.001, "+10.0000"},
                    RatioCase{10, " 1000+", 0.001, "+10.000"},
                    RatioCase{20, "  1000+", 0.001, "+20.000"},
                    RatioCase{96.19047619, " 1000+", 0.001, "+96.190"},
                    RatioCase{99.99999, " 1000+", 0.001, "+100.000"},
                    RatioCase{100, "  1000+", 0.001, "+100.00"},
                    RatioCase{999.999, " 1000+", 0.001, "+1000.00"},
                    RatioCase{1000, "  1000+", 0.001, "  1000+"},
                    RatioCase{1000, " 1000+", 0.001, " 1000+"},
                    RatioCase{kInf, " 1000+", 0.001, " 1000+"},
                    RatioCase{0.001, " 1000+", 0.001, "Invalid"},
                    RatioCase{0.0011, " 1000+", 0.001, "+0.0011"},
                    RatioCase{0.0005, "  1000+", 0.001, "Invalid"},
                    RatioCase{0.0005, " 1000+", 0.0000001, "+0.0005"},
                    RatioCase{0.0000001, " 1000+", 0.0000001, "Invalid"},
                    RatioCase{0, "  1000+", 0.001, "Invalid"},
                    RatioCase{-2, " 1000+", 0.001, "Invalid"},
                    RatioCase{-kInf, " 1000+", 0.0000001, "Invalid"},
                    RatioCase{kNaN, " 1000+", 0.001, "NaN"}));

// This uses the same size switch as FormatRatio but on the absolute value, so -10 gets three
// decimals and -123.456 gets two; infinities print as a signed Inf.
TEST(FormatZ, SwitchesPatternAtTenAndHundred) {
    EXPECT_EQ(FormatZ(3.7175950), "+3.7176");
    EXPECT_EQ(FormatZ(9.99994), "+9.9999");
    EXPECT_EQ(FormatZ(10), "+10.000");
    EXPECT_EQ(FormatZ(-10), "-10.000");
    EXPECT_EQ(FormatZ(-10.4103), "-10.410");
    EXPECT_EQ(FormatZ(99.9999), "+100.000");
    EXPECT_EQ(FormatZ(100), "+100.00");
    EXPECT_EQ(FormatZ(-123.456), "-123.46");
    EXPECT_EQ(FormatZ(0.000001), "+0.0000");
    EXPECT_EQ(FormatZ(kInf), "+Inf");
    EXPECT_EQ(FormatZ(-kInf), "-Inf");
    EXPECT_EQ(FormatZ(kNaN), "NaN");
}

}  // namespace
}  // namespace kelvara
