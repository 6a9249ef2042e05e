// The choices of the intervals: the proportion methods by name, the level
// read from the user's text, and the texts that name both.
#include <fast_float/fast_float.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "kelvara/intervals.h"

namespace kelvara {

const ProportionMethodSpec& ProportionMethodInfo(ProportionMethod method) {
    for (const ProportionMethodSpec& spec : kProportionMethods) {
        if (spec.method == method) {
            return spec;
        }
    }
    return kProportionMethods[0];
}

std::string_view ProportionMethodName(ProportionMethod method) {
    return ProportionMethodInfo(method).name;
}

std::optional<ProportionMethod> ParseProportionMethod(std::string_view name) {
    for (const ProportionMethodSpec& spec : kProportionMethods) {
        if (spec.name == name) {
            return spec.method;
        }
    }
    return std::nullopt;
}

std::string ProportionMethodList() {
    std::string list;
    for (const ProportionMethodSpec& spec : kProportionMethods) {
        list += list.empty() ? "" : ", ";
        list += spec.name;
    }
    return list;
}

std::optional<double> ParseLevel(std::string_view text) {
    const bool percent = text.ends_with('%');
    if (percent) {
        text.remove_suffix(1);
    }
    // Digits with at most one decimal point, and at least one digit.
    bool point = false;
    bool digit = false;
    for (const char ch : text) {
        if (ch == '.' && !point) {
            point = true;
        } else if (ch >= '0' && ch <= '9') {
            digit = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digit) {
        return std::nullopt;
    }
    // A percentage is read as its digits times 10^-2, rounded once, so that
    // "95%" gives the double of "0.95".
    std::string number(text);
    if (percent) {
        number += "e-2";
    }
    // fast_float, as for the cells: the same correctly rounded value on every
    // platform.
    double level = 0;
    const auto result = fast_float::from_chars(number.data(), number.data() + number.size(), level);
    if (result.ec != std::errc() || result.ptr != number.data() + number.size() ||
        !IsValidLevel(level)) {
        return std::nullopt;
    }
    return level;
}

std::string LevelPercentText(double level) {
    // The shortest fixed form, "0.975", with its point moved two places.
    std::array<char, 400> buffer;  // written by to_chars before it is read
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), level,
                                      std::chars_format::fixed);
    const std::string_view fixed(buffer.data(),
                                 static_cast<std::size_t>(result.ptr - buffer.data()));
    const std::size_t point = fixed.find('.');
    if (point == std::string_view::npos) {
        return std::string(fixed) + "00";
    }
    std::string digits(fixed.substr(0, point));
    std::string fraction(fixed.substr(point + 1));
    fraction.resize(std::max<std::size_t>(fraction.size(), 2), '0');
    digits += fraction.substr(0, 2);
    fraction.erase(0, 2);
    const std::size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? "0" : digits.substr(first);
    return fraction.empty() ? digits : digits + "." + fraction;
}

std::string NotDefinedNote(std::string_view reason) {
    return "not defined: " + std::string(reason);
}

std::string IntervalsHeading(double level) {
    // The default's text with the level in front of its "%".
    const std::string_view rest = kIntervalsHeading.substr(kIntervalsHeading.find('%'));
    return LevelPercentText(level) + std::string(rest);
}

std::string IntervalsSettingsLine(const IntervalOptions& options) {
    std::string line = "z = ";
    std::array<char, 32> z;  // written by to_chars before it is read
    line.append(z.data(),
                std::to_chars(z.data(), z.data() + z.size(), ZForLevel(options.level)).ptr);
    if (options.method == ProportionMethod::Wilson) {
        line += ", no continuity correction";
    } else {
        line += ", proportions: ";
        line += ProportionMethodInfo(options.method).text;
    }
    return line;
}

}  // namespace kelvara
