// The ROC analysis's options: their names, the texts that choose them, and
// the check of the options against the data.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "kelvara/csv.h"
#include "kelvara/number_format.h"
#include "kelvara/roc.h"

namespace kelvara {

namespace {

// Matched exactly and case-sensitively. The first pair's name is also what NameOf falls back to.
constexpr std::array<std::pair<RocDirection, std::string_view>, 2> kDirections = {{
    {RocDirection::Higher, "higher"},
    {RocDirection::Lower, "lower"},
}};

// DeLong is listed first, so its name is also the fallback for a value not in the list.
constexpr std::array<std::pair<RocAucInterval, std::string_view>, 3> kAucIntervals = {{
    {RocAucInterval::DeLong, "delong"},
    {RocAucInterval::Logit, "logit"},
    {RocAucInterval::HanleyMcNeil, "hanley-mcneil"},
}};

constexpr std::array<std::pair<RocPartialFocus, std::string_view>, 2> kFocuses = {{
    {RocPartialFocus::Specificity, "specificity"},
    {RocPartialFocus::Sensitivity, "sensitivity"},
}};

// Linear search. A value not in the table gets the first name, never an empty view.
template <typename Enum, std::size_t N>
std::string_view NameOf(const std::array<std::pair<Enum, std::string_view>, N>& names, Enum value) {
    for (const auto& [v, name] : names) {
        if (v == value) {
            return name;
        }
    }
    return names[0].second;
}

// Compares the text exactly, with no trimming or case folding, so " higher" or "Higher" gives no
// value.
template <typename Enum, std::size_t N>
std::optional<Enum> ValueOf(const std::array<std::pair<Enum, std::string_view>, N>& names,
                            std::string_view text) {
    for (const auto& [v, name] : names) {
        if (name == text) {
            return v;
        }
    }
    return std::nullopt;
}

// A finite decimal number, blanks around it allowed.
std::optional<double> ReadFinite(std::string_view text) {
    // Blanks are trimmed before the decimal check. A text that passes the check but converts to an
    // infinity is still refused.
    text = TrimBlanks(text);
    if (!IsDecimalNumber(text)) {
        return std::nullopt;
    }
    const double v = TextToNumber(text);
    if (!std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

// Open interval: 0 and 1 are refused. NaN fails both comparisons, so it is refused too.
bool IsProbability(double p) {
    return p > 0 && p < 1;
}

}  // namespace

std::string_view RocDirectionName(RocDirection direction) {
    return NameOf(kDirections, direction);
}

std::optional<RocDirection> ParseRocDirection(std::string_view text) {
    return ValueOf(kDirections, text);
}

std::string_view RocAucIntervalName(RocAucInterval method) {
    return NameOf(kAucIntervals, method);
}

std::optional<RocAucInterval> ParseRocAucInterval(std::string_view text) {
    return ValueOf(kAucIntervals, text);
}

std::string_view RocPartialFocusName(RocPartialFocus focus) {
    return NameOf(kFocuses, focus);
}

// The error is set first and cleared only on success, so every early return leaves the message in
// place. The text is split at its first two colons, and the endpoints are ordered. For example,
// "specificity:0.9:0.8" gives from 0.8 and to 0.9. Equal endpoints and endpoints outside [0, 1]
// are refused.
std::optional<RocPartialRange> ParseRocPartialRange(std::string_view text, std::string& error) {
    error = "the partial area's range must be specificity:FROM:TO or sensitivity:FROM:TO, "
            "with 0 <= FROM < TO <= 1";
    const std::size_t first = text.find(':');
    // The second colon is searched for only after the first is found. A missing colon leaves npos,
    // which gives no range.
    const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<RocPartialFocus> focus = ValueOf(kFocuses, text.substr(0, first));
    // Any further colon stays in the third part, where ReadFinite refuses it.
    const std::optional<double> a = ReadFinite(text.substr(first + 1, second - first - 1));
    const std::optional<double> b = ReadFinite(text.substr(second + 1));
    if (!focus || !a || !b) {
        return std::nullopt;
    }
    RocPartialRange range{*focus, std::min(*a, *b), std::max(*a, *b)};
    if (range.from < 0 || range.to > 1 || range.from == range.to) {
        return std::nullopt;
    }
    error.clear();
    return range;
}

// Reads comma-separated cut points, each checked by ReadFinite. The message quotes the first piece
// that fails. The points are then sorted, so duplicates end up side by side. For example, "5, 1,3"
// gives {1, 3, 5}, while "1,2,1" becomes {1, 1, 2} and is refused.
std::optional<std::vector<double>> ParseRocBands(std::string_view text, std::string& error) {
    std::vector<double> points;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::optional<double> v = ReadFinite(text.substr(0, comma));
        if (!v) {
            error = "a band's cut point is not a number: \"" + std::string(text.substr(0, comma)) +
                    "\"";
            return std::nullopt;
        }
        points.push_back(*v);
        if (comma == std::string_view::npos) {
            break;
        }
        // Drops the piece just read and its comma. The loop ends on the piece with no comma after
        // it.
        text.remove_prefix(comma + 1);
    }
    std::sort(points.begin(), points.end());
    if (std::adjacent_find(points.begin(), points.end()) != points.end()) {
        error = "a band's cut point is given twice";
        return std::nullopt;
    }
    return points;
}

// Splits at the last '=', so the name may itself hold '='. For example, "a=b=3" gives name "a=b"
// and value "3". Text with no '=' gets an empty name, which stands for every test.
RocNamedValue SplitRocNamedValue(std::string_view text) {
    const std::size_t equals = text.rfind('=');
    if (equals == std::string_view::npos) {
        return {"", std::string(text)};
    }
    return {std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

// Keeps at most one entry per name: it finds the entry or appends it. The entry is added before
// the value is read, so a refused value still leaves an entry for that name.
bool AddRocChoice(RocOptions& options, RocChoiceKind kind, std::string_view text,
                  std::string& error) {
    const RocNamedValue named = SplitRocNamedValue(text);
    auto it = std::find_if(options.choices.begin(), options.choices.end(),
                           [&](const RocTestChoice& c) { return c.name == named.name; });
    if (it == options.choices.end()) {
        options.choices.push_back({named.name, {}, {}, {}});
        // The iterator is re-taken from end(), since push_back may have invalidated it.
        it = options.choices.end() - 1;
    }
    const std::string who = named.name.empty() ? "" : " for " + named.name;
    switch (kind) {
        case RocChoiceKind::Direction: {
            const std::optional<RocDirection> direction = ParseRocDirection(named.value);
            // An unreadable value and a repeated value both fail here. For an unreadable value the
            // message is always the format one.
            if (!direction || it->direction) {
                error = direction ? "the direction" + who + " is given twice"
                                  : "the direction must be lower or higher: \"" + named.value + "\"";
                return false;
            }
            it->direction = direction;
            // A direction for every test also becomes options.direction, the default that
            // RocChoiceFor starts from.
            if (named.name.empty()) {
                options.direction = *direction;
            }
            return true;
        }
        case RocChoiceKind::Cutoff: {
            const std::optional<double> cutoff = ReadFinite(named.value);
            if (!cutoff || it->cutoff) {
                error = cutoff ? "the cut-off" + who + " is given twice"
                               : "the cut-off is not a number: \"" + named.value + "\"";
                return false;
            }
            it->cutoff = cutoff;
            return true;
        }
        case RocChoiceKind::Bands: {
            // ParseRocBands writes its own error. The repeat message is written only when parsing
            // succeeded, so it never overwrites a parse error.
            std::optional<std::vector<double>> bands = ParseRocBands(named.value, error);
            if (bands && it->bands) {
                error = "the bands" + who + " are given twice";
            }
            if (!bands || it->bands) {
                return false;
            }
            it->bands = std::move(bands);
            return true;
        }
    }
    // Reached only for a kind outside the three cases.
    return false;
}

// Starts from options.direction, then applies the unnamed entry and then the test's own entry.
// Only fields that are set overwrite earlier ones. For example, "lower" for every test plus
// "T=higher" gives T higher and every other test lower.
RocTestChoice RocChoiceFor(const RocOptions& options, std::string_view test) {
    RocTestChoice merged;
    merged.name = std::string(test);
    merged.direction = options.direction;
    // The choice for every test first, then the test's own over it.
    for (const bool own : {false, true}) {
        for (const RocTestChoice& choice : options.choices) {
            if ((own && choice.name == test) || (!own && choice.name.empty())) {
                if (choice.direction) {
                    merged.direction = choice.direction;
                }
                if (choice.cutoff) {
                    merged.cutoff = choice.cutoff;
                }
                if (choice.bands) {
                    merged.bands = choice.bands;
                }
            }
        }
    }
    return merged;
}

// Returns the first problem found, or an empty string when there is none. Checks run in order:
// choices, level, prevalence, cost ratio, pre-test. An unnamed direction is allowed with several
// tests, but an unnamed cut-off or bands is not.
std::string RocOptionsError(const RocOptions& options, const RocData& data) {
    for (const RocTestChoice& choice : options.choices) {
        if (choice.name.empty()) {
            if ((choice.cutoff || choice.bands) && data.tests.size() > 1) {
                return "with several tests, name the test of a cut-off or of bands (NAME=VALUE)";
            }
            continue;
        }
        const bool known = std::any_of(data.tests.begin(), data.tests.end(),
                                       [&](const RocColumn& c) { return c.name == choice.name; });
        if (!known) {
            return "no test is named \"" + choice.name + "\"";
        }
    }
    if (!IsValidLevel(options.intervals.level)) {
        return "the level must be strictly between 0 and 1";
    }
    if (options.prevalence && !IsProbability(*options.prevalence)) {
        return "the prevalence must be strictly between 0 and 1";
    }
    // The negated comparison also refuses NaN, and isfinite refuses infinity.
    if (!(options.costRatio > 0) || !std::isfinite(options.costRatio)) {
        return "the cost ratio must be a number above 0";
    }
    if (options.pretest && !IsProbability(*options.pretest)) {
        return "the pre-test probability must be strictly between 0 and 1";
    }
    return {};
}

}  // namespace kelvara
