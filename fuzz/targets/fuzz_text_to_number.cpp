// Fuzzes the reading of a cell text as a number, the truncation of cell d and
// the number-to-text patterns.
//
// The input is one cell text, any bytes. Its first eight bytes also serve as
// the bit pattern of a double, so that truncation and formatting meet every
// kind of double (not-a-number, infinities, subnormals, huge values), not
// only those a text reads as.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "kelvara/number_format.h"
#include "value_forms.h"

namespace {

using kelvara::fuzz::Fail;
using kelvara::fuzz::Form;
using kelvara::fuzz::IsDigit;
using kelvara::fuzz::Quoted;

// The documented form of a cell text, read on its own: blanks (space, tab),
// an optional sign, digits with an optional point, and an exponent that counts
// only with at least one digit. Returns the number part, without the leading
// blanks, or an empty view when the text does not begin with a number.
std::string_view LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    const std::size_t begin = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && IsDigit(text[i]); ++i) {
            ++digits;
        }
    }
    if (digits == 0) {
        return {};
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j])) {
                ++j;
            }
            i = j;
        }
    }
    return text.substr(begin, i - begin);
}

bool SameDouble(double x, double y) {
    return (std::isnan(x) && std::isnan(y)) || (x == y && std::signbit(x) == std::signbit(y));
}

Form FormOf(kelvara::Pattern pattern) {
    switch (pattern) {
        case kelvara::Pattern::Fixed4:
            return Form::Fixed4;
        case kelvara::Pattern::Signed4:
            return Form::Signed4;
        case kelvara::Pattern::Signed3:
            return Form::Signed3;
        case kelvara::Pattern::Signed2:
            return Form::Signed2;
        case kelvara::Pattern::Point4:
            return Form::Point4;
        case kelvara::Pattern::Whole:
            return Form::Whole;
    }
    Fail("unknown pattern");
}

void CheckTruncation(double v) {
    constexpr double kTwo63 = 9223372036854775808.0;
    const std::int64_t r = kelvara::TruncateToInt64(v);
    const auto at = [&] { return std::string(" truncating ") + std::to_string(v); };
    if (std::isnan(v)) {
        KELVARA_REQUIRE(r == 0, "not-a-number must truncate to 0," + at());
    } else if (v >= kTwo63) {
        KELVARA_REQUIRE(r == std::numeric_limits<std::int64_t>::max(),
                        "must saturate high," + at());
    } else if (v < -kTwo63) {
        KELVARA_REQUIRE(r == std::numeric_limits<std::int64_t>::min(), "must saturate low," + at());
    } else {
        // In range, trunc(v) is a whole double that the integer holds exactly.
        KELVARA_REQUIRE(static_cast<double>(r) == std::trunc(v),
                        "must drop the fraction only," + at());
    }

    // The integer as plain decimal text, read back both ways.
    const std::string text = kelvara::FormatInteger(r);
    KELVARA_REQUIRE(!text.empty(), "empty integer text");
    const std::size_t first = text[0] == '-' ? 1 : 0;
    KELVARA_REQUIRE(first < text.size() && (text[first] != '0' || text.size() == first + 1) &&
                        !(r >= 0 && first == 1),
                    "integer text " + Quoted(text) + " has a stray sign or leading zero");
    for (std::size_t k = first; k < text.size(); ++k) {
        KELVARA_REQUIRE(IsDigit(text[k]), "integer text " + Quoted(text) + " holds a non-digit");
    }
    KELVARA_REQUIRE(std::strtoll(text.c_str(), nullptr, 10) == r,
                    "integer text " + Quoted(text) + " does not read back");
    KELVARA_REQUIRE(kelvara::TextToNumber(text) == static_cast<double>(r),
                    "integer text " + Quoted(text) + " reads back as another number");
}

void CheckFormats(double v) {
    constexpr kelvara::Pattern kPatterns[] = {kelvara::Pattern::Fixed4,  kelvara::Pattern::Signed4,
                                              kelvara::Pattern::Signed3, kelvara::Pattern::Signed2,
                                              kelvara::Pattern::Point4,  kelvara::Pattern::Whole};
    std::string why;
    for (const kelvara::Pattern pattern : kPatterns) {
        const std::string shown = kelvara::FormatNumber(v, pattern);
        std::string appended = "x";
        kelvara::AppendNumber(appended, v, pattern);
        KELVARA_REQUIRE(appended == "x" + shown,
                        "AppendNumber and FormatNumber differ on " + Quoted(shown));
        if (!kelvara::fuzz::ShowsValue(shown, v, FormOf(pattern), &why)) {
            Fail(why);
        }
    }
    if (!kelvara::fuzz::ShowsZ(kelvara::FormatZ(v), v, &why)) {
        Fail("Z rule: " + why);
    }
    if (!kelvara::fuzz::ShowsRatio(kelvara::FormatRatio(v, "  1000+", 0.001), v, "  1000+", 0.001,
                                   &why) ||
        !kelvara::fuzz::ShowsRatio(kelvara::FormatRatio(v, " 1000+", 0.0000001), v, " 1000+",
                                   0.0000001, &why)) {
        Fail("ratio rule: " + why);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kelvara::fuzz::SelfCheckForms();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double v = kelvara::TextToNumber(text);
    const auto of = [&] { return std::string(" reading ") + Quoted(text); };

    KELVARA_REQUIRE(!std::isnan(v), "a text never reads as not-a-number," + of());

    const std::string_view number = LeadingNumber(text);
    if (number.empty()) {
        KELVARA_REQUIRE(v == 0 && !std::signbit(v),
                        "a text that is not a number reads as 0," + of());
    } else {
        // The C library, in the C locale, reads the same number part
        // correctly rounded; overflow gives an infinity, underflow 0.
        const std::string copy(number);
        const double expected = std::strtod(copy.c_str(), nullptr);
        KELVARA_REQUIRE(SameDouble(v, expected), "reads " + std::to_string(v) + ", the C library " +
                                                     std::to_string(expected) + "," + of());
        // What follows the number is ignored.
        KELVARA_REQUIRE(SameDouble(kelvara::TextToNumber(number), v),
                        "trailing text changes the value," + of());
        KELVARA_REQUIRE(std::signbit(v) == (number[0] == '-'),
                        "sign of the value is not the text's," + of());
    }

    // A text of digits alone, as a user types it, reads as exactly its value.
    if (!text.empty() && text.size() <= 15 &&
        text.find_first_not_of("0123456789") == std::string_view::npos) {
        double exact = 0;
        for (const char ch : text) {
            exact = exact * 10 + (ch - '0');  // exact: below 10^15
        }
        KELVARA_REQUIRE(v == exact, "digits do not read as their value," + of());
    }

    CheckTruncation(v);
    CheckFormats(v);

    if (size >= sizeof(double)) {
        double bits = 0;
        std::memcpy(&bits, data, sizeof bits);
        CheckTruncation(bits);
        CheckFormats(bits);
    }
    return 0;
}
