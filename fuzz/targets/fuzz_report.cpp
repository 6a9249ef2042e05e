// Fuzzes a whole calculation from four cell texts: the table, its check,
// the forty-entry report and its JSON form, asserting what every report must
// look like whatever the cells hold.
//
// The input is the four texts of cells a, b, c and d, separated by '|'. Fewer
// parts leave the last cells empty; the fourth takes everything after the
// third '|'. Any other byte, NUL included, may stand in a text.

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "kelvara/contingency_table.h"
#include "kelvara/number_format.h"
#include "kelvara/report.h"
#include "kelvara/report_json.h"
#include "value_forms.h"

namespace {

using kelvara::fuzz::Fail;
using kelvara::fuzz::Form;
using kelvara::fuzz::Quoted;

// How each report entry's value text is written, chosen per entry in kExpected. CheckValue
// switches on it to pick the form check, and CheckReport uses it to fix the label width. The three
// ratio kinds differ only in the overflow text and lower bound passed to ShowsRatio. Heading and
// Footer carry no value.
enum class Kind {
    Fixed4,
    Signed4,
    Point4,
    Whole,
    OddsRatio,        // overflow "  1000+", Invalid at or below 0.001
    LikelihoodRatio,  // overflow " 1000+", Invalid at or below 0.001
    DiagOddsRatio,    // overflow " 1000+", Invalid at or below 1e-7
    Z,
    P,
    Heading,
    Footer,
};

// One row of kExpected: the exact label the report must give an entry, and the kind that decides
// both how its value is checked and how long its label must be.
struct Expected {
    std::string_view label;
    Kind kind;
};

// The forty entries as the report must show them: label byte for byte and
// how the value is written.
constexpr std::array<Expected, 40> kExpected = {{
    {"Sensitivity (true positive rate) .................  ", Kind::Fixed4},          // 1
    {"Specificity (true negative rate) .................  ", Kind::Fixed4},          // 2
    {"False Positive Rate ..............................  ", Kind::Fixed4},          // 3
    {"False Negative Rate ..............................  ", Kind::Fixed4},          // 4
    {"Positive Predictive Power ........................  ", Kind::Fixed4},          // 5
    {"Proportion Misleading Positives ..................  ", Kind::Fixed4},          // 6
    {"Incremental Validity of Positive Test Diagnoses .  ", Kind::Signed4},          // 7
    {"Quality of the Positive Predictive Power ......... ", Kind::Signed4},          // 8
    {"Negative Predictive Power ........................  ", Kind::Fixed4},          // 9
    {"Proportion Misleading Negatives ..................  ", Kind::Fixed4},          // 10
    {"Incremental Validity of Negative Test Diagnoses .  ", Kind::Signed4},          // 11
    {"Quality of the Negative Predictive Power ......... ", Kind::Signed4},          // 12
    {"Odds Ratio ......................................  ", Kind::OddsRatio},        // 13
    {"Likelihood Ratio(+) .............................  ", Kind::LikelihoodRatio},  // 14
    {"Likelihood Ratio(-) .............................  ", Kind::LikelihoodRatio},  // 15
    {"Diagnostic Odds Ratio ...........................  ", Kind::DiagOddsRatio},    // 16
    {"Prevalence (base rate) ...........................  ", Kind::Fixed4},          // 17
    {"Error rate .......................................  ", Kind::Fixed4},          // 18
    {"Observed Agreement (hit rate/accuracy) ...........  ", Kind::Fixed4},          // 19
    {"Chance Agreement .................................  ", Kind::Fixed4},          // 20
    {"Kappa ...........................................  ", Kind::Signed4},          // 21
    {"   Standard Error of Kappa ........................  ", Kind::Point4},         // 22
    {"   Z ............................................  ", Kind::Z},                // 23
    {"   p ..............................................  ", Kind::P},              // 24
    {"G ...............................................  ", Kind::Signed4},          // 25
    {"Phi coefficient .................................  ", Kind::Signed4},          // 26
    {"Absolute Risk Reduction (ARR) ....................  ", Kind::Fixed4},          // 27
    {"Youden's J Index .................................  ", Kind::Fixed4},          // 28
    {"Number Needed to Treat ............................  ", Kind::Whole},          // 29
    {"Area Under the ROC Curve..........................  ", Kind::Fixed4},          // 30
    {"Conditional Probabilities", Kind::Heading},                                    // 31
    {"   Disorder Present Given Positive Test (PPP).....  ", Kind::Fixed4},          // 32
    {"   Disorder Present Given Negative Test...........  ", Kind::Fixed4},          // 33
    {"   Disorder Absent Given Positive Test............  ", Kind::Fixed4},          // 34
    {"   Disorder Absent Given Negative Test (NPP)......  ", Kind::Fixed4},          // 35
    {"   Positive Test Given Disorder Present (Sen).....  ", Kind::Fixed4},          // 36
    {"   Positive Test Given Disorder Absent (FPR)......  ", Kind::Fixed4},          // 37
    {"   Negative Test Given Disorder Present (FNR).....  ", Kind::Fixed4},          // 38
    {"   Negative Test Given Disorder Absent (Spc)......  ", Kind::Fixed4},          // 39
    {"", Kind::Footer},                                                              // 40
}};

// The check's sentences in the order they are shown.
constexpr std::string_view kNoData = "No data entered. Cannot calculate.";
// CheckMessages walks this array beside its own due flags, so index k here pairs with due[k]
// there. Since messages are compared by position, the order here is the order the check must emit.
constexpr std::array<std::string_view, 5> kWarnings = {
    "Row 1 equals 0. Check your data.",
    "Row 2 equals 0. Check your data.",
    "Column 1 equals 0. Check your data.",
    "Column 2 equals 0. Check your data.",
    "Caution: a cell of 0 may invalidate results.",
};

// Every line end in the report must be this exact pair; CheckReport fails on a lone CR or LF.
constexpr std::string_view kCrLf = "\r\n";
// The indent in front of the notice on the report's last line.
constexpr std::string_view kTenBlanks = "          ";

// The four raw cell texts, kept as views into the fuzzer's input buffer, so they are valid only
// during the call that received the data.
struct Cells {
    std::array<std::string_view, 4> text;
};

// Takes the text up to each of the first three '|' as cells a, b and c, and whatever remains as d.
// For example, "1|2" gives a = "1" and b = "2", with c and d empty, because the second search
// finds no bar and returns early. "1|2|3|4|5" gives d = "4|5".
Cells Split(std::string_view input) {
    Cells cells;
    for (int k = 0; k < 3; ++k) {
        const std::size_t bar = input.find('|');
        if (bar == std::string_view::npos) {
            // With no bar left, the rest becomes cell k and the later cells keep their default
            // empty views.
            cells.text[k] = input;
            return cells;
        }
        cells.text[k] = input.substr(0, bar);
        // Drops the bar itself, so the next cell starts just after it.
        input.remove_prefix(bar + 1);
    }
    cells.text[3] = input;
    return cells;
}

// Suffix added to every failure message, so the four texts of the failing input are shown, each
// passed through Quoted.
std::string Describe(const Cells& cells) {
    return " (cells " + Quoted(cells.text[0]) + ", " + Quoted(cells.text[1]) + ", " +
           Quoted(cells.text[2]) + ", " + Quoted(cells.text[3]) + ")";
}

// Stricter than ==, so that results can be told apart: two NaNs match, while 0.0 and -0.0 do not.
// Plain == would call NaN unequal to itself and would treat the two zeros as equal.
bool SameDouble(double x, double y) {
    return (std::isnan(x) && std::isnan(y)) || (x == y && std::signbit(x) == std::signbit(y));
}

// What a user can type: at most six digits, or nothing.
std::optional<std::int64_t> TypedCount(std::string_view text) {
    // Rejects more than six characters or any non-digit, so "+5", " 5" and "1e3" give nullopt. The
    // empty text passes and reads as 0. Six digits cap a count at 999999, so the integer sums
    // below cannot overflow.
    if (text.size() > 6 || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::int64_t count = 0;
    for (const char ch : text) {
        // Plain decimal accumulation: "012" steps through 0, 1 and 12.
        count = count * 10 + (ch - '0');
    }
    return count;
}

// Checks BuildTable's result against the texts in two layers. For any input it compares with the
// library's own TextToNumber and TruncateToInt64. Only when all four texts are typed counts does
// it also require exact integer sums.
void CheckTable(const Cells& cells, const kelvara::ContingencyTable& t) {
    const auto at = [&] { return Describe(cells); };
    // Cells a, b and c stay doubles, so each must equal the number read from its text bit for bit,
    // NaN and signed zero included.
    KELVARA_REQUIRE(SameDouble(t.a, kelvara::TextToNumber(cells.text[0])) &&
                        SameDouble(t.b, kelvara::TextToNumber(cells.text[1])) &&
                        SameDouble(t.c, kelvara::TextToNumber(cells.text[2])),
                    "cells a, b, c are not their texts read as numbers" + at());
    // Only cell d is stored as an integer: the number read from its text, truncated.
    KELVARA_REQUIRE(t.CellD == kelvara::TruncateToInt64(kelvara::TextToNumber(cells.text[3])),
                    "cell d is not its text truncated" + at());
    // Totals that involve d use the stored integer converted back to double, not the number read
    // from d's text.
    const double d = static_cast<double>(t.CellD);
    // Each total is truncated after adding as doubles. The grand sum adds left to right, a+b, then
    // c, then d, and another order could round differently for large values.
    KELVARA_REQUIRE(t.Row1Sum == kelvara::TruncateToInt64(t.a + t.b) &&
                        t.Row2Sum == kelvara::TruncateToInt64(t.c + d) &&
                        t.Col1Sum == kelvara::TruncateToInt64(t.a + t.c) &&
                        t.Col2Sum == kelvara::TruncateToInt64(t.b + d) &&
                        t.GrandSum == kelvara::TruncateToInt64(((t.a + t.b) + t.c) + d),
                    "a total is not the truncated double sum of its cells" + at());

    std::array<std::int64_t, 4> typed{};
    for (int k = 0; k < 4; ++k) {
        const auto count = TypedCount(cells.text[k]);
        // Any cell outside the typed form ends the check here, so the plain-sum rule is asserted
        // only for counts a user can type.
        if (!count) {
            return;
        }
        typed[k] = *count;
    }
    // Named dd so it does not shadow the double d above.
    const auto [a, b, c, dd] = typed;
    // With at most six digits each, the doubles are exact integers, so the truncated sums must
    // equal integer sums. For example, "12", "3", "" and "7" give totals of 15, 7, 12, 10 and 22.
    KELVARA_REQUIRE(t.Row1Sum == a + b && t.Row2Sum == c + dd && t.Col1Sum == a + c &&
                        t.Col2Sum == b + dd && t.GrandSum == a + b + c + dd,
                    "typed counts do not give the plain sums" + at());
}

// Rebuilds the expected verdict from the table's totals and cells and compares it with the check:
// either a stop with one sentence, or the due warnings in kWarnings order.
void CheckMessages(const Cells& cells, const kelvara::ContingencyTable& t,
                   const kelvara::TableCheck& check) {
    const auto at = [&] { return Describe(cells); };
    // Only the four row and column totals decide a stop; the grand sum is not consulted.
    const bool empty = t.Row1Sum == 0 && t.Row2Sum == 0 && t.Col1Sum == 0 && t.Col2Sum == 0;
    KELVARA_REQUIRE(check.stop == empty,
                    "the check stops exactly when all four totals are 0" + at());
    if (check.stop) {
        KELVARA_REQUIRE(check.messages.size() == 1 && check.messages[0] == kNoData,
                        "a stop comes with the single no-data sentence and nothing else" + at());
        return;
    }
    // The fifth flag tests a, b and c as doubles and d as its stored integer. A NaN cell compares
    // unequal to 0 and does not raise the flag.
    const std::array<bool, 5> due = {t.Row1Sum == 0, t.Row2Sum == 0, t.Col1Sum == 0, t.Col2Sum == 0,
                                     t.a == 0 || t.b == 0 || t.c == 0 || t.CellD == 0};
    std::vector<std::string_view> expected;
    for (std::size_t k = 0; k < kWarnings.size(); ++k) {
        if (due[k]) {
            expected.push_back(kWarnings[k]);
        }
    }
    // Counts must match before the positional comparison below, which indexes both lists up to
    // expected.size().
    KELVARA_REQUIRE(check.messages.size() == expected.size(),
                    "wrong number of warnings: " + std::to_string(check.messages.size()) + at());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        KELVARA_REQUIRE(check.messages[k] == expected[k],
                        "warning " + std::to_string(k + 1) + " is " + Quoted(check.messages[k]) +
                            ", expected " + Quoted(expected[k]) + at());
    }
}

// Accepts only bytes from space to tilde. Where char is signed, bytes at or above 0x80 are
// negative and fail the first test. Empty text passes.
bool IsPrintableAscii(std::string_view text) {
    for (const char ch : text) {
        if (ch < 0x20 || ch > 0x7E) {
            return false;
        }
    }
    return true;
}

// Sends one value entry to the matching form check from value_forms.h by its Kind. Those helpers
// return false and fill why on a mismatch, and the failure is raised here with the entry number
// and the cells added.
void CheckValue(const Cells& cells, int i, const Expected& expected, std::string_view shown,
                double v) {
    const auto at = [&] {
        return std::string(" in entry ") + std::to_string(i + 1) + Describe(cells);
    };
    std::string why;
    bool ok = true;
    switch (expected.kind) {
        case Kind::Fixed4:
            ok = kelvara::fuzz::ShowsValue(shown, v, Form::Fixed4, &why);
            break;
        case Kind::Signed4:
            ok = kelvara::fuzz::ShowsValue(shown, v, Form::Signed4, &why);
            break;
        case Kind::Point4:
            ok = kelvara::fuzz::ShowsValue(shown, v, Form::Point4, &why);
            break;
        case Kind::Whole:
            // A finite whole value must have no fraction; infinities and NaN pass this test and
            // are left to the Whole form.
            KELVARA_REQUIRE(!std::isfinite(v) || v == std::round(v),
                            "a whole value has a fraction" + at());
            ok = kelvara::fuzz::ShowsValue(shown, v, Form::Whole, &why);
            break;
        case Kind::OddsRatio:
            // The arguments are the overflow text and the lower bound for this kind, as noted in
            // Kind.
            ok = kelvara::fuzz::ShowsRatio(shown, v, "  1000+", 0.001, &why);
            break;
        case Kind::LikelihoodRatio:
            ok = kelvara::fuzz::ShowsRatio(shown, v, " 1000+", 0.001, &why);
            break;
        case Kind::DiagOddsRatio:
            ok = kelvara::fuzz::ShowsRatio(shown, v, " 1000+", 0.0000001, &why);
            break;
        case Kind::Z:
            ok = kelvara::fuzz::ShowsZ(shown, v, &why);
            break;
        case Kind::P:
            // Two-tailed, and lowered to 0.9999 when larger.
            KELVARA_REQUIRE(std::isnan(v) || (v >= 0 && v <= 0.9999),
                            "p outside [0, 0.9999]" + at());
            ok = kelvara::fuzz::ShowsValue(shown, v, Form::Point4, &why);
            // Beyond the Point4 form, p must be exactly five characters starting with '.', such as
            // ".0312". The only other text accepted is "NaN".
            KELVARA_REQUIRE(shown == "NaN" || (shown.size() == 5 && shown[0] == '.'),
                            "p is not written as .dddd" + at());
            break;
        case Kind::Heading:
        case Kind::Footer:
            // CheckReport handles heading and footer entries before it calls here, so reaching
            // these cases fails outright.
            Fail("no value expected" + at());
    }
    // Only the form checks set ok; the assertions above fail by themselves.
    if (!ok) {
        Fail(why + at());
    }
}

// For counts a user can type, the shares lie in [0, 1] and the differences of
// shares and the agreement indices in [-1, 1], or are not a number when they
// divide by a zero total.
void CheckTypedRanges(const Cells& cells, const kelvara::ResultsReport& report) {
    // Runs only when all four texts are typed counts; any other input returns with no range
    // checks.
    for (const auto& text : cells.text) {
        if (!TypedCount(text)) {
            return;
        }
    }
    // Entry numbers are one-based, as in kExpected's trailing comments, hence entry - 1 below.
    constexpr int kShares[] = {1,  2,  3,  4,  5,  6,  9,  10, 17, 18, 19,
                               20, 30, 32, 33, 34, 35, 36, 37, 38, 39};
    constexpr int kSignedShares[] = {7, 11, 21, 25, 26, 27, 28};
    // Lets a value pass the upper bound, or the lower bound of -1, by rounding error only; the
    // lower bound 0 for shares has no slack.
    constexpr double kSlack = 1e-9;
    for (const int entry : kShares) {
        // Dereferenced without a test because CheckReport has already required a value for every
        // value entry before calling here.
        const double v = *report.Value(entry - 1);
        KELVARA_REQUIRE(std::isnan(v) || (v >= 0 && v <= 1 + kSlack),
                        "entry " + std::to_string(entry) + " = " + std::to_string(v) +
                            " is not a share" + Describe(cells));
    }
    for (const int entry : kSignedShares) {
        const double v = *report.Value(entry - 1);
        KELVARA_REQUIRE(std::isnan(v) || (v >= -1 - kSlack && v <= 1 + kSlack),
                        "entry " + std::to_string(entry) + " = " + std::to_string(v) +
                            " is outside [-1, 1]" + Describe(cells));
    }
    // Index 21 is entry 22, the standard error of kappa; only its sign is bounded.
    const double se = *report.Value(21);
    KELVARA_REQUIRE(std::isnan(se) || se >= 0,
                    "negative standard error of kappa" + Describe(cells));
}

// Checks the report in three ways: each of the forty entries against kExpected, the joined entries
// against the full text, and the text's line structure. It then ties the shown Z and p to the
// state and ends with the range checks.
void CheckReport(const Cells& cells, const kelvara::ResultsReport& report,
                 const kelvara::CalculationState& state) {
    const auto at = [&] { return Describe(cells); };
    KELVARA_REQUIRE(report.size() == 40,
                    "the report has " + std::to_string(report.size()) + " entries" + at());

    std::string joined;
    for (int i = 0; i < 40; ++i) {
        const Expected& expected = kExpected[static_cast<std::size_t>(i)];
        const auto entryAt = [&] {
            return std::string(" in entry ") + std::to_string(i + 1) + at();
        };
        const std::string_view entry = report.Entry(i);
        const std::string_view label = report.Label(i);
        const std::string_view shown = report.Shown(i);
        const std::optional<double> value = report.Value(i);
        // Every entry, including the heading and footer, is appended so the join can be compared
        // with Text() after the loop.
        joined += entry;

        KELVARA_REQUIRE(label == expected.label,
                        "label " + Quoted(label) + " is not the fixed one" + entryAt());
        // The free function EntryLabel must give the same fixed label without any report.
        KELVARA_REQUIRE(kelvara::EntryLabel(i) == expected.label, "EntryLabel differs" + entryAt());

        if (expected.kind == Kind::Heading) {
            // The heading's entry is its label followed by a line end, with no value.
            KELVARA_REQUIRE(entry == std::string(expected.label) + std::string(kCrLf),
                            "heading entry is " + Quoted(entry) + at());
            KELVARA_REQUIRE(shown.empty() && !value, "the heading has a value" + at());
            continue;
        }
        if (expected.kind == Kind::Footer) {
            // Two line ends close the last statistic's line and leave one empty line, then the
            // notice follows, indented by ten blanks.
            const std::string footer = std::string(kCrLf) + std::string(kCrLf) +
                                       std::string(kTenBlanks) + std::string(kelvara::kNoticeLine);
            KELVARA_REQUIRE(entry == footer, "footer is " + Quoted(entry) + at());
            KELVARA_REQUIRE(shown.empty() && !value, "the footer has a value" + at());
            continue;
        }

        // A value entry: label, value, line end (the last statistic has none;
        // the footer closes it).
        KELVARA_REQUIRE(
            label.size() >= 2 && label.back() == ' ' && label.find('.') != std::string_view::npos,
            "label without dot leader and trailing blank" + entryAt());
        // Fixed4 labels must be 52 characters, Signed4 51, and Point4 and P 53, so each of these
        // value forms starts at its own fixed column. The other kinds compare the label with its
        // own length and so pass this test.
        const std::size_t column = expected.kind == Kind::Fixed4    ? 52
                                   : expected.kind == Kind::Signed4 ? 51
                                   : expected.kind == Kind::Point4  ? 53
                                   : expected.kind == Kind::P       ? 53
                                                                    : label.size();
        KELVARA_REQUIRE(label.size() == column,
                        "label length breaks the decimal column" + entryAt());
        // Index 38 is the last statistic. Its line is ended by the footer's leading CR LF, so it
        // has no line end of its own.
        const std::string_view end = i == 38 ? std::string_view() : kCrLf;
        KELVARA_REQUIRE(entry == std::string(label) + std::string(shown) + std::string(end),
                        "entry " + Quoted(entry) + " is not label, value, line end" + entryAt());
        // A value entry must show some text, and only printable ASCII.
        KELVARA_REQUIRE(!shown.empty() && IsPrintableAscii(shown),
                        "value text " + Quoted(shown) + entryAt());
        KELVARA_REQUIRE(value.has_value(), "a value entry without value" + entryAt());
        // Checked only after the entry's layout holds, so a form failure always refers to a
        // well-placed value.
        CheckValue(cells, i, expected, shown, *value);
    }
    // Entries must make up the whole text, in order, with nothing between them.
    KELVARA_REQUIRE(joined == report.Text(), "the entries joined are not the report text" + at());

    // Lines: CR LF only as pairs, 41 lines, the empty line, then the notice.
    const std::string_view text = report.Text();
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    // Splits the text at each CR LF. A CR or LF without its pair fails at once, and both ++k and
    // from = k + 2 step past the LF.
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\r' || text[k] == '\n') {
            KELVARA_REQUIRE(text.substr(k, 2) == kCrLf, "a lone CR or LF in the report" + at());
            lines.push_back(text.substr(from, k - from));
            from = k + 2;
            ++k;
        } else {
            KELVARA_REQUIRE(text[k] >= 0x20 && text[k] <= 0x7E,
                            "a non-printing byte in the report" + at());
        }
    }
    // The text after the last CR LF is the final line, the notice.
    lines.push_back(text.substr(from));
    // 41 lines: the 39 entry lines, with 30 statistics, the heading and 8 conditional
    // probabilities, then the empty line, then the notice.
    KELVARA_REQUIRE(lines.size() == 41,
                    "the report has " + std::to_string(lines.size()) + " lines" + at());
    KELVARA_REQUIRE(lines[30] == "Conditional Probabilities", "line 31 is not the heading" + at());
    KELVARA_REQUIRE(lines[39].empty(), "no empty line before the notice" + at());
    KELVARA_REQUIRE(lines[40] == std::string(kTenBlanks) + std::string(kelvara::kNoticeLine),
                    "the last line is not ten blanks and the notice" + at());
    for (int k = 0; k < 39; ++k) {
        KELVARA_REQUIRE(!lines[static_cast<std::size_t>(k)].empty(),
                        "an empty line inside the report" + at());
    }
    // Depends on no input, but it is checked on every run alongside the report.
    KELVARA_REQUIRE(!kelvara::kNoticeLine.empty() && IsPrintableAscii(kelvara::kNoticeLine),
                    "the notice is not one printable line");

    // Z and p as kept for the next run are the ones shown.
    KELVARA_REQUIRE(SameDouble(*report.Value(22), state.Z), "the Z shown is not the Z kept" + at());
    // Indices 22 and 23 are entries 23 and 24. SameDouble lets a NaN shown match a NaN kept.
    KELVARA_REQUIRE(SameDouble(*report.Value(23), state.Prob),
                    "the p shown is not the p kept" + at());

    // Called last, after every value entry has been shown to hold a value.
    CheckTypedRanges(cells, report);
}

// Parses CalculationJson's output without exceptions and checks its five members against the
// calculation: messages and stop flag, the five integer totals, and, unless stopped, the report
// text and one object for each entry.
void CheckJson(const Cells& cells, const kelvara::Calculation& calculation) {
    const auto at = [&] { return Describe(cells); };
    const std::string text = kelvara::CalculationJson(calculation);
    // With exceptions off, a parse error yields a discarded value instead of throwing, and that is
    // tested next.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    KELVARA_REQUIRE(!json.is_discarded(), "the JSON does not parse: " + Quoted(text) + at());
    KELVARA_REQUIRE(json.is_object() && json.size() == 5 && json.contains("messages") &&
                        json.contains("stopped") && json.contains("totals") &&
                        json.contains("entries") && json.contains("report"),
                    "the JSON object has the wrong members" + at());

    const auto& messages = json["messages"];
    KELVARA_REQUIRE(messages.is_array() && messages.size() == calculation.check.messages.size(),
                    "JSON messages differ" + at());
    for (std::size_t k = 0; k < messages.size(); ++k) {
        KELVARA_REQUIRE(messages[k].is_string() &&
                            messages[k].get<std::string>() == calculation.check.messages[k],
                        "JSON message " + std::to_string(k + 1) + " differs" + at());
    }
    KELVARA_REQUIRE(
        json["stopped"].is_boolean() && json["stopped"].get<bool>() == calculation.check.stop,
        "JSON stop flag differs" + at());

    const auto& totals = json["totals"];
    const kelvara::ContingencyTable& t = calculation.table;
    // JSON member names paired with the table totals they must carry.
    const std::pair<const char*, std::int64_t> expectedTotals[] = {{"row1", t.Row1Sum},
                                                                   {"row2", t.Row2Sum},
                                                                   {"col1", t.Col1Sum},
                                                                   {"col2", t.Col2Sum},
                                                                   {"total", t.GrandSum}};
    KELVARA_REQUIRE(totals.is_object() && totals.size() == 5,
                    "JSON totals have the wrong members" + at());
    for (const auto& [name, total] : expectedTotals) {
        // is_number_integer makes a total written as 22.0 fail.
        KELVARA_REQUIRE(totals.contains(name) && totals[name].is_number_integer() &&
                            totals[name].get<std::int64_t>() == total,
                        std::string("JSON total ") + name + " differs" + at());
    }

    const auto& entries = json["entries"];
    KELVARA_REQUIRE(entries.is_array(), "JSON entries are not a list" + at());
    // No report means the check stopped. The JSON must then have an empty entries list and a null
    // report.
    if (!calculation.report) {
        KELVARA_REQUIRE(entries.empty() && json["report"].is_null(),
                        "a stopped calculation has entries or a report in JSON" + at());
        return;
    }
    const kelvara::ResultsReport& report = *calculation.report;
    KELVARA_REQUIRE(
        json["report"].is_string() && json["report"].get<std::string>() == report.Text(),
        "JSON report text differs from the report" + at());
    KELVARA_REQUIRE(entries.size() == 40,
                    "JSON has " + std::to_string(entries.size()) + " entries" + at());
    for (int i = 0; i < 40; ++i) {
        const auto& entry = entries[static_cast<std::size_t>(i)];
        const auto entryAt = [&] {
            return std::string(" in JSON entry ") + std::to_string(i + 1) + at();
        };
        const std::optional<double> value = report.Value(i);
        // Value entries carry four members (label, text, shown and value); the heading and footer
        // carry only label and text.
        KELVARA_REQUIRE(entry.is_object() && entry.size() == (value ? 4u : 2u),
                        "wrong members" + entryAt());
        KELVARA_REQUIRE(entry.contains("label") && entry["label"].is_string() &&
                            entry["label"].get<std::string>() == report.Label(i),
                        "label differs" + entryAt());
        KELVARA_REQUIRE(entry.contains("text") && entry["text"].is_string() &&
                            entry["text"].get<std::string>() == report.Entry(i),
                        "text differs" + entryAt());
        if (!value) {
            continue;
        }
        KELVARA_REQUIRE(entry.contains("shown") && entry["shown"].is_string() &&
                            entry["shown"].get<std::string>() == report.Shown(i),
                        "shown value differs" + entryAt());
        KELVARA_REQUIRE(entry.contains("value"), "no value" + entryAt());
        const auto& number = entry["value"];
        // A finite value must come back from the JSON number exactly. NaN and infinities, which
        // JSON numbers cannot hold, must appear as null.
        if (std::isfinite(*value)) {
            KELVARA_REQUIRE(
                number.is_number() && number.get<double>() == *value,
                "value " + number.dump() + " is not " + std::to_string(*value) + entryAt());
        } else {
            KELVARA_REQUIRE(number.is_null(), "a value that is not finite is not null" + entryAt());
        }
    }
}

}  // namespace

// Runs SelfCheckForms once, before any input is fuzzed.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kelvara::fuzz::SelfCheckForms();
    return 0;
}

// Runs one input through the step-by-step path and through Calculate, and requires the two to
// agree on the table, the messages, the report and the kept Z and p.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The bytes are viewed as text without copying, so NUL and any other byte can reach the cells.
    const Cells cells = Split(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto& [a, b, c, d] = cells.text;

    // Step by step, as the Calculate command does it.
    kelvara::CalculationState state;
    // Order follows the command: build the table, check it, and build the report only when the
    // check does not stop.
    state.table = kelvara::BuildTable(a, b, c, d);
    CheckTable(cells, state.table);
    const kelvara::TableCheck check = kelvara::CheckTable(state.table);
    CheckMessages(cells, state.table, check);
    std::optional<kelvara::ResultsReport> report;
    if (!check.stop) {
        // BuildReport takes the whole state, which holds the table, and sets Z and Prob that
        // CheckReport compares with the shown entries.
        report = kelvara::BuildReport(state);
        CheckReport(cells, *report, state);
    }

    // In one call, as the command line does it, from a state left over by
    // an earlier run: the same table, messages and report.
    kelvara::CalculationState other;
    // These values stand for a previous run's results. After a report, Calculate must have
    // replaced them with the Z and p the step-by-step path produced.
    other.Z = 12.5;
    other.Prob = 0.5;
    const kelvara::Calculation calculation = kelvara::Calculate(a, b, c, d, other);
    // Uses ContingencyTable's equality.
    KELVARA_REQUIRE(calculation.table == state.table,
                    "Calculate reads another table" + Describe(cells));
    KELVARA_REQUIRE(
        calculation.check.messages == check.messages && calculation.check.stop == check.stop,
        "Calculate checks differently" + Describe(cells));
    KELVARA_REQUIRE(calculation.report.has_value() == report.has_value() &&
                        (!report || calculation.report->Text() == report->Text()),
                    "Calculate reports differently" + Describe(cells));
    // Only a run that reports is required to update Z and p; after a stop, nothing is required of
    // them.
    if (report) {
        KELVARA_REQUIRE(SameDouble(other.Z, state.Z) && SameDouble(other.Prob, state.Prob),
                        "Calculate keeps another Z or p" + Describe(cells));
    }

    // The JSON is checked against the one-call result, which the checks above have tied to the
    // step-by-step one.
    CheckJson(cells, calculation);
    return 0;
}
