#include "kelvara/number_format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

#include <fast_float/fast_float.h>

namespace kelvara {

namespace {

bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// Value of a decimal number that fast_float found out of range: an
// overflow becomes an infinity, an underflow a zero. `mantissa` holds the
// digits and point of the number, `exponent` its written exponent.
double OutOfRange(std::string_view mantissa, long long exponent, bool negative) {
    // Decimal position of the first significant digit, relative to the point.
    long long position = 0;
    bool seenPoint = false;
    long long integerDigits = 0;
    long long leadingFractionZeros = 0;
    bool significant = false;
    for (char ch : mantissa) {
        if (ch == '.') {
            seenPoint = true;
            continue;
        }
        if (!significant && ch == '0') {
            if (seenPoint) {
                ++leadingFractionZeros;
            }
            continue;
        }
        significant = true;
        if (!seenPoint) {
            ++integerDigits;
        }
    }
    position = (integerDigits > 0 ? integerDigits - 1 : -(leadingFractionZeros + 1)) + exponent;
    const double magnitude = position > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
}

}  // namespace

std::size_t NumberLength(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return 0;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        if (j < text.size() && IsDigit(text[j])) {
            // An exponent counts only when at least one digit follows the 'e'.
            while (j < text.size() && IsDigit(text[j])) {
                ++j;
            }
            i = j;
        }
    }
    return i;
}

double TextToNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    const std::size_t length = NumberLength(text);
    if (length == 0) {
        return 0.0;  // does not begin with a number
    }
    std::string_view number = text.substr(0, length);
    const bool negative = number.front() == '-';
    if (number.front() == '+' || number.front() == '-') {
        number.remove_prefix(1);  // fast_float takes no sign but '-'
    }
    // fast_float rather than std::from_chars: the same correctly rounded
    // reading on every standard library, also those (the WebAssembly one)
    // without a floating-point from_chars. Depending on its version it gives
    // an out-of-range number as an infinity or zero, or reports it; both end
    // as the same value.
    double value = 0.0;
    const auto [end, error] = fast_float::from_chars(number.data(), number.data() + number.size(),
                                                     value, fast_float::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        const std::size_t e = number.find_first_of("eE");
        long long exponent = 0;
        if (e != std::string_view::npos) {
            std::size_t k = e + 1;
            const bool expNegative = number[k] == '-';
            if (number[k] == '+' || number[k] == '-') {
                ++k;
            }
            for (; k < number.size() && exponent < 100000; ++k) {
                exponent = exponent * 10 + (number[k] - '0');
            }
            exponent = expNegative ? -exponent : exponent;
        }
        return OutOfRange(number.substr(0, e), exponent, negative);
    }
    if (error != std::errc() || end != number.data() + number.size()) {
        return 0.0;  // not reached for the text NumberLength accepted
    }
    return negative ? -value : value;
}

std::int64_t TruncateToInt64(double v) {
    // The conversion of NaN, of an infinity or of a value outside the 64-bit
    // range is undefined in C++; such values saturate here instead.
    constexpr double kTwo63 = 9223372036854775808.0;  // 2^63, exactly a double
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= kTwo63) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (v <= -kTwo63) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(v);  // truncates toward zero
}

std::string FormatSignificant(double v, int digits) {
    std::array<char, 40> buffer;  // written by to_chars before it is read
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v,
                                      std::chars_format::general, digits);
    return std::string(buffer.data(), result.ptr);
}

std::string FormatInteger(std::int64_t v) {
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
    return std::string(buffer.data(), result.ptr);
}

namespace {

int Decimals(Pattern pattern) {
    switch (pattern) {
        case Pattern::Fixed4:
        case Pattern::Signed4:
        case Pattern::Point4:
            return 4;
        case Pattern::Signed3:
            return 3;
        case Pattern::Signed2:
            return 2;
        case Pattern::Whole:
            return 0;
    }
    return 4;
}

bool IsSigned(Pattern pattern) {
    return pattern == Pattern::Signed4 || pattern == Pattern::Signed3 ||
           pattern == Pattern::Signed2;
}

// True when v lies exactly halfway between two values shown with `decimals`
// decimals. Such a v is j / 2^(decimals + 1) for an odd integer j, because the
// factor 5^decimals of the halfway point must divide out; scaling by a power
// of two is exact.
bool IsExactHalfway(double v, int decimals) {
    // 2^(decimals + 1) for 0 to 4 decimals; the product is exact.
    constexpr double kPowersOfTwo[] = {2, 4, 8, 16, 32};
    const double scaled = v * kPowersOfTwo[decimals];
    if (!(std::fabs(scaled) < 9007199254740992.0)) {  // 2^53: every double above is even
        return false;
    }
    const auto whole = static_cast<std::int64_t>(scaled);  // in range: checked above
    return static_cast<double>(whole) == scaled && (whole & 1) != 0;
}

}  // namespace

void AppendNumber(std::string& out, double v, Pattern pattern) {
    const bool withPlus = IsSigned(pattern);
    if (std::isnan(v)) {
        out += "NaN";
        return;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-Inf" : (withPlus ? "+Inf" : "Inf");
        return;
    }
    const int decimals = Decimals(pattern);
    if (IsExactHalfway(v, decimals)) {
        // std::to_chars breaks exact ties toward even; the report rounds them
        // away from zero. One step away from zero is no longer a tie and
        // crosses no other rounding boundary.
        v = std::nextafter(v, v < 0 ? -std::numeric_limits<double>::infinity()
                                    : std::numeric_limits<double>::infinity());
    }
    // Digits of |v|: up to 309 integer digits, the point and the decimals.
    std::array<char, 330> buffer;  // written by to_chars before it is read
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(v),
                                      std::chars_format::fixed, decimals);
    std::string_view digits(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));

    // The sign follows the value as shown: what rounds to zero is zero.
    bool showsZero = digits[0] == '0';
    for (std::size_t k = 1; showsZero && k < digits.size(); ++k) {
        showsZero = digits[k] == '0' || digits[k] == '.';
    }
    if (v < 0 && !showsZero) {
        out += '-';
    } else if (withPlus) {
        out += '+';
    }
    if (pattern == Pattern::Point4 && digits.size() > 1 && digits[0] == '0') {
        digits.remove_prefix(1);  // no digit before the point below 1
    }
    out += digits;
}

std::string FormatNumber(double v, Pattern pattern) {
    std::string out;
    AppendNumber(out, v, pattern);
    return out;
}

void AppendRatio(std::string& out, double v, std::string_view overflowText, double invalidLimit) {
    // The tests run in order, a later one overriding an earlier one, so the
    // last that holds decides.
    if (v <= invalidLimit) {
        out += "Invalid";
    } else if (v >= 1000) {
        out += overflowText;
    } else if (v >= 100) {
        AppendNumber(out, v, Pattern::Signed2);
    } else if (v >= 10) {
        AppendNumber(out, v, Pattern::Signed3);
    } else {
        AppendNumber(out, v, Pattern::Signed4);
    }
}

std::string FormatRatio(double v, std::string_view overflowText, double invalidLimit) {
    std::string out;
    AppendRatio(out, v, overflowText, invalidLimit);
    return out;
}

void AppendZ(std::string& out, double z) {
    const double magnitude = std::fabs(z);
    if (magnitude >= 100) {
        AppendNumber(out, z, Pattern::Signed2);
    } else if (magnitude >= 10) {
        AppendNumber(out, z, Pattern::Signed3);
    } else {
        AppendNumber(out, z, Pattern::Signed4);
    }
}

std::string FormatZ(double z) {
    std::string out;
    AppendZ(out, z);
    return out;
}

std::string_view TrimBlanks(std::string_view text) {
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace kelvara
