// Number conventions of the report: text to number and number to text.
// Nothing here depends on the C locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvara {

// Reads the longest leading decimal number of a text: optional blanks, an
// optional sign, digits with an optional decimal point, and an optional
// exponent ("1e3"). A text that does not begin with a number reads as 0, so
// "" -> 0, "abc" -> 0, "12abc" -> 12, " 12" -> 12, "+3" -> 3, "0x10" -> 0,
// "nan" -> 0, "inf" -> 0. A number too large for a double reads as an
// infinity of its sign; one too small for it reads as 0 of its sign.
double TextToNumber(std::string_view text);

// The text without leading and trailing blanks and tabs.
std::string_view TrimBlanks(std::string_view text);

// Length of the decimal number at the very start of `text` (an optional sign,
// digits with an optional point, an optional exponent with at least one
// digit), or 0 when the text does not begin with one. No blanks are skipped.
std::size_t NumberLength(std::string_view text);

// Truncates toward zero to a 64-bit integer. A value outside the 64-bit range
// saturates to the nearest limit and not-a-number gives 0, so that no input
// reaches the undefined conversion of such values.
std::int64_t TruncateToInt64(double v);

// Plain decimal digits with a leading minus for negative values.
std::string FormatInteger(std::int64_t v);

// The shortest text of v rounded to `digits` significant digits (1 to 17):
// "0.2", "1500", "1e+300" with 6.
std::string FormatSignificant(double v, int digits);

// The value patterns of the report.
enum class Pattern {
    Fixed4,   // "0.0000"   0.6923, -0.3500
    Signed4,  // "+0.0000"  +0.1591, -0.3500, +0.0000
    Signed3,  // "+0.000"   +12.346
    Signed2,  // "+0.00"    +123.46
    Point4,   // ".0000"    .0949, 1.2500, -.0100
    Whole,    // "0"        3
};

// Formats a double by pattern. The value is rounded to the pattern's decimals
// (correctly, from its exact binary value; an exact halfway case rounds away
// from zero). A value that shows as zero carries no minus sign; the signed
// patterns show it as "+0.0000". Not-a-number reads "NaN", an infinity "Inf"
// with the pattern's sign rule ("+Inf", "-Inf").
std::string FormatNumber(double v, Pattern pattern);
void AppendNumber(std::string& out, double v, Pattern pattern);

// The display rule of the odds and likelihood ratios. Five tests in this
// order, a later one overriding an earlier: "+0.0000"; from 10 to 100 "+0.000";
// from 100 to 1000 "+0.00"; from 1000 the overflow text; at or below the
// invalid limit "Invalid". Not-a-number fails every test and stays "+0.0000".
std::string FormatRatio(double v, std::string_view overflowText, double invalidLimit);
void AppendRatio(std::string& out, double v, std::string_view overflowText, double invalidLimit);

// The Z rule: "+0.0000"; "+0.000" from an absolute value of 10; "+0.00" from 100.
std::string FormatZ(double z);
void AppendZ(std::string& out, double z);

}  // namespace kelvara
