// The forms a value text of the report may take, checked on their own terms:
// these checkers read the text character by character and parse it back with
// the C library, independently of the code that wrote it.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kelvara::fuzz {

// A failed invariant: says what and on which input, then stops the run so
// that libFuzzer keeps the input as a crash.
[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "\n*** invariant broken: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// Checks an invariant; the message is only composed when the check fails,
// which keeps the fuzzer fast.
#define KELVARA_REQUIRE(holds, what)     \
    do {                                 \
        if (!(holds)) {                  \
            ::kelvara::fuzz::Fail(what); \
        }                                \
    } while (false)

// The text between quotes, with control characters and bytes above 0x7E
// written as \xNN so that a message stays on one line.
inline std::string Quoted(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte > 0x7E || ch == '"' || ch == '\\') {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += ch;
        }
    }
    return out + '"';
}

enum class Form {
    Fixed4,   // "0.0000":  -?D+.DDDD
    Signed4,  // "+0.0000": [+-]D+.DDDD
    Signed3,  // "+0.000":  [+-]D+.DDD
    Signed2,  // "+0.00":   [+-]D+.DD
    Point4,   // ".0000":   -?(|[1-9]D*).DDDD
    Whole,    // "0":       -?D+
};

inline bool IsSignedForm(Form form) {
    return form == Form::Signed4 || form == Form::Signed3 || form == Form::Signed2;
}

inline int DecimalsOf(Form form) {
    switch (form) {
        case Form::Fixed4:
        case Form::Signed4:
        case Form::Point4:
            return 4;
        case Form::Signed3:
            return 3;
        case Form::Signed2:
            return 2;
        case Form::Whole:
            return 0;
    }
    return -1;
}

inline const char* NameOf(Form form) {
    switch (form) {
        case Form::Fixed4:
            return "0.0000";
        case Form::Signed4:
            return "+0.0000";
        case Form::Signed3:
            return "+0.000";
        case Form::Signed2:
            return "+0.00";
        case Form::Point4:
            return ".0000";
        case Form::Whole:
            return "0";
    }
    return "?";
}

// The written forms of a value that is not finite.
inline std::string_view NaNText() {
    return "NaN";
}
inline std::string_view PlusInfText(Form form) {
    return IsSignedForm(form) ? "+Inf" : "Inf";
}
inline std::string_view MinusInfText() {
    return "-Inf";
}

inline bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// Whether `text` is a number written in `form`: the sign the form asks for,
// integer digits without a leading zero (but "0" itself), the point and
// exactly the form's decimals. A number that shows as zero carries no minus.
inline bool IsNumberInForm(std::string_view text, Form form) {
    std::size_t i = 0;
    char sign = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        sign = text[i++];
    }
    if (IsSignedForm(form) ? sign == 0 : sign == '+') {
        return false;
    }
    const std::size_t intBegin = i;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
    }
    const std::size_t intDigits = i - intBegin;
    if (form == Form::Point4) {
        // No digit before the point below 1; from 1 on, the digits in full.
        if (intDigits > 0 && text[intBegin] == '0') {
            return false;
        }
    } else if (intDigits == 0 || (intDigits > 1 && text[intBegin] == '0')) {
        return false;
    }
    const int decimals = DecimalsOf(form);
    if (decimals > 0) {
        if (i >= text.size() || text[i] != '.') {
            return false;
        }
        ++i;
        const std::size_t fracBegin = i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
        }
        if (i - fracBegin != static_cast<std::size_t>(decimals)) {
            return false;
        }
    }
    if (i != text.size()) {
        return false;
    }
    if (sign == '-') {
        for (const char ch : text.substr(1)) {
            if (IsDigit(ch) && ch != '0') {
                return true;
            }
        }
        return false;  // "-0.0000": a zero with a minus
    }
    return true;
}

// Whether `text` is `form`'s text of the value v: "NaN" for not-a-number,
// the infinity texts for infinities, and for a finite v a number in the form
// that lies within half a unit of its last decimal of v, with a minus sign
// exactly when v is negative and does not show as zero. `why` says what is
// wrong when it is not.
inline bool ShowsValue(std::string_view text, double v, Form form, std::string* why) {
    const auto wrong = [&](const std::string& reason) {
        if (why != nullptr) {
            *why = Quoted(text) + " for " + std::to_string(v) + " in \"" + NameOf(form) +
                   "\": " + reason;
        }
        return false;
    };
    if (std::isnan(v)) {
        return text == NaNText() ? true : wrong("not-a-number must read NaN");
    }
    if (std::isinf(v)) {
        const std::string_view expected = v < 0 ? MinusInfText() : PlusInfText(form);
        return text == expected ? true : wrong("an infinity must read " + std::string(expected));
    }
    if (!IsNumberInForm(text, form)) {
        return wrong("not a number of the form");
    }
    const std::string copy(text);  // strtod needs the terminating NUL
    char* end = nullptr;
    const double shown = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) {
        return wrong("the C library does not read it whole");
    }
    const double halfUnit = 0.5 * std::pow(10.0, -DecimalsOf(form));
    // Room for the rounding of the parse itself and of halfUnit.
    const double slack = std::ldexp(std::fabs(v), -50) + 1e-300;
    if (!(std::fabs(shown - v) <= halfUnit * (1 + 1e-12) + slack)) {
        return wrong("more than half a unit away from the value");
    }
    // A value exactly halfway between two shown values rounds away from zero.
    // Such a value is m / 2^(decimals + 1) for an odd whole m, as the factor
    // 5^decimals of the halfway point must divide out; the scaling is exact.
    const double scaled = std::ldexp(v, DecimalsOf(form) + 1);
    if (std::fabs(scaled) < 0x1p53 && scaled == std::trunc(scaled) && std::fmod(scaled, 2.0) != 0 &&
        !(std::fabs(shown) > std::fabs(v))) {
        return wrong("a halfway value must round away from zero");
    }
    const bool showsZero = shown == 0;
    const bool minus = text[0] == '-';
    if (minus != (v < 0 && !showsZero)) {
        return wrong("minus sign does not follow the value");
    }
    return true;
}

// The display rule of the odds and likelihood ratios: "Invalid" at or below
// the limit, the overflow text from 1000 (infinity included), "+0.00" from
// 100, "+0.000" from 10, else "+0.0000"; not-a-number reads NaN.
inline bool ShowsRatio(std::string_view text, double v, std::string_view overflow, double limit,
                       std::string* why) {
    if (v <= limit) {
        if (text == "Invalid") {
            return true;
        }
        if (why != nullptr) {
            *why = Quoted(text) + " for " + std::to_string(v) + ": at or below " +
                   std::to_string(limit) + " a ratio reads Invalid";
        }
        return false;
    }
    if (v >= 1000) {
        if (text == overflow) {
            return true;
        }
        if (why != nullptr) {
            *why = Quoted(text) + " for " + std::to_string(v) + ": from 1000 a ratio reads " +
                   Quoted(overflow);
        }
        return false;
    }
    const Form form = v >= 100 ? Form::Signed2 : v >= 10 ? Form::Signed3 : Form::Signed4;
    return ShowsValue(text, v, form, why);
}

// The rule of Z: "+0.0000" below an absolute value of 10, "+0.000" below 100,
// "+0.00" from there on.
inline bool ShowsZ(std::string_view text, double z, std::string* why) {
    const double magnitude = std::fabs(z);
    const Form form = magnitude >= 100  ? Form::Signed2
                      : magnitude >= 10 ? Form::Signed3
                                        : Form::Signed4;
    return ShowsValue(text, z, form, why);
}

// The checkers above on texts whose verdict is known, run once before
// fuzzing: a checker that let everything through would make every run pass.
inline void SelfCheckForms() {
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    struct Case {
        std::string_view text;
        double v;
        Form form;
        bool ok;
    };
    const Case cases[] = {
        {"0.6923", 45.0 / 65.0, Form::Fixed4, true},
        {"0.6924", 45.0 / 65.0, Form::Fixed4, false},
        {"0.692", 45.0 / 65.0, Form::Fixed4, false},
        {".6923", 45.0 / 65.0, Form::Fixed4, false},
        {"00.6923", 45.0 / 65.0, Form::Fixed4, false},
        {"-0.3500", -0.35, Form::Fixed4, true},
        {"0.3500", -0.35, Form::Fixed4, false},
        {"0.0000", -0.00001, Form::Fixed4, true},
        {"-0.0000", -0.00001, Form::Fixed4, false},
        {"+0.1591", 0.1591, Form::Signed4, true},
        {"0.1591", 0.1591, Form::Signed4, false},
        {"+0.0000", -0.00001, Form::Signed4, true},
        {"+0.1591", 0.1591, Form::Fixed4, false},
        {"+12.346", 12.3456, Form::Signed3, true},
        {"+12.3456", 12.3456, Form::Signed3, false},
        {"+123.46", 123.456, Form::Signed2, true},
        {"-10.410", -10.41, Form::Signed3, true},
        {".0949", 0.0949, Form::Point4, true},
        {"0.0949", 0.0949, Form::Point4, false},
        {"1.2500", 1.25, Form::Point4, true},
        {"-.0100", -0.01, Form::Point4, true},
        {".0000", 0.0, Form::Point4, true},
        {"3", 3.0, Form::Whole, true},
        {"3.0", 3.0, Form::Whole, false},
        {"03", 3.0, Form::Whole, false},
        {"4", 3.0, Form::Whole, false},
        {"", 0.0, Form::Whole, false},
        {"NaN", nan, Form::Fixed4, true},
        {"nan", nan, Form::Fixed4, false},
        {"0.0000", nan, Form::Fixed4, false},
        {"Inf", inf, Form::Fixed4, true},
        {"+Inf", inf, Form::Fixed4, false},
        {"+Inf", inf, Form::Signed4, true},
        {"Inf", inf, Form::Signed4, false},
        {"-Inf", -inf, Form::Point4, true},
        {"NaN", 1.0, Form::Fixed4, false},
        {"1.0000 ", 1.0, Form::Fixed4, false},
        {"0.0313", 0.03125, Form::Fixed4, true},
        {"0.0312", 0.03125, Form::Fixed4, false},
        {"-0.0313", -0.03125, Form::Fixed4, true},
        {"-0.0312", -0.03125, Form::Fixed4, false},
        {"3", 2.5, Form::Whole, true},
        {"2", 2.5, Form::Whole, false},
    };
    for (const Case& c : cases) {
        if (ShowsValue(c.text, c.v, c.form, nullptr) != c.ok) {
            Fail("value checker misjudges " + Quoted(c.text) + " in \"" + NameOf(c.form) + '"');
        }
    }
    struct RatioCase {
        std::string_view text;
        double v;
        std::string_view overflow;
        double limit;
        bool ok;
    };
    const RatioCase ratios[] = {
        {"Invalid", 0.0005, "  1000+", 0.001, true},
        {"+0.0005", 0.0005, "  1000+", 0.001, false},
        {"+0.0005", 0.0005, " 1000+", 0.0000001, true},
        {"Invalid", -inf, " 1000+", 0.0000001, true},
        {"  1000+", 1000, "  1000+", 0.001, true},
        {" 1000+", 1000, "  1000+", 0.001, false},
        {" 1000+", inf, " 1000+", 0.001, true},
        {"+100.00", 100, " 1000+", 0.001, true},
        {"+100.000", 100, " 1000+", 0.001, false},
        {"+20.000", 20, " 1000+", 0.001, true},
        {"+4.5000", 4.5, " 1000+", 0.001, true},
        {"NaN", nan, " 1000+", 0.001, true},
        {"Invalid", nan, " 1000+", 0.001, false},
    };
    for (const RatioCase& c : ratios) {
        if (ShowsRatio(c.text, c.v, c.overflow, c.limit, nullptr) != c.ok) {
            Fail("ratio checker misjudges " + Quoted(c.text));
        }
    }
    if (!ShowsZ("-10.410", -10.41, nullptr) || ShowsZ("-10.4100", -10.41, nullptr) ||
        !ShowsZ("+3.7176", 3.7175950, nullptr) || !ShowsZ("-100.00", -100, nullptr)) {
        Fail("Z checker misjudges a known text");
    }
}

}  // namespace kelvara::fuzz
