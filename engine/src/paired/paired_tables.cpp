// The paired comparison as result tables and as JSON.
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "kelvara/paired.h"
#include "kelvara/report_json.h"

namespace kelvara {

namespace {

// These method names fill the method column of the comparison table's rows.
constexpr std::string_view kMethodTango = "Tango score (1998)";
constexpr std::string_view kMethodNewcombePaired =
    "Newcombe hybrid score, paired (method 10, 1998)";
constexpr std::string_view kMethodMcNemarExact = "exact binomial, two-sided (McNemar 1947)";
constexpr std::string_view kMethodMcNemarMid = "mid-p of the exact binomial test";
constexpr std::string_view kMethodChiSquare = "asymptotic, no continuity correction";
constexpr std::string_view kMethodChiSquareP = "chi-square with 1 degree of freedom";
constexpr std::string_view kMethodChiSquareCorrected = "with continuity correction (Edwards 1948)";
constexpr std::string_view kMethodCheng = "log method (Cheng & Macaluso 1997)";
constexpr std::string_view kMethodMoskowitz = "delta method, log scale (Moskowitz & Pepe 2006)";
constexpr std::string_view kMethodNofuentes =
    "delta method, log scale (Nofuentes & Luna del Castillo 2007)";
constexpr std::string_view kNoDiscordant = "no discordant pairs";

// The label heads a table row, json is the member name in the JSON answer, and the note is added
// after any not-defined reason.
struct RelativeText {
    std::string_view label;
    std::string_view json;
    std::string_view method;
    std::string_view note;
};

// ComparisonTable and AppendPairedComparisonJson both pair entry k with c.relative[k]. This list
// follows the order sensitivity, specificity, false-positive fraction, PPV, NPV, LR(+), LR(-), and
// must stay in that order.
constexpr std::array<RelativeText, kRelativeMeasureCount> kRelativeTexts = {{
    {"Relative sensitivity", "relativeSensitivity", kMethodCheng, ""},
    {"Relative specificity", "relativeSpecificity", kMethodCheng, ""},
    {"Relative false-positive fraction", "relativeFalsePositiveFraction", kMethodCheng, ""},
    {"Relative PPV", "relativePPV", kMethodMoskowitz, kPairedPredictiveNote},
    {"Relative NPV", "relativeNPV", kMethodMoskowitz, kPairedPredictiveNote},
    {"Relative LR(+)", "relativeLRPositive", kMethodNofuentes, ""},
    {"Relative LR(-)", "relativeLRNegative", kMethodNofuentes, ""},
}};

// Matched to a summary's rows by index: row k is written under kSummaryJsonNames[k].
constexpr std::array<std::string_view, kPairedSummaryCount> kSummaryJsonNames = {
    "sensitivity", "specificity", "ppv", "npv", "lrPositive", "lrNegative"};

// A number, or "-" for one that is not defined (not-a-number).
ResultCell Shown(double v, NumberRule rule = NumberRule::Decimal4) {
    // Only NaN becomes "-"; an infinite value is still passed on as a number.
    return std::isnan(v) ? ResultCell::Text("-") : ResultCell::Number(v, rule);
}

// The defined flag decides, not the value: a finite limit is still hidden when its interval is not
// defined.
ResultCell Limit(bool defined, double v) {
    return defined ? Shown(v) : ResultCell::Text("-");
}

// Joins two notes with "; ", skipping an empty one. For example, ("a", "b") gives "a; b", ("",
// "b") gives "b", and ("a", "") gives "a".
std::string JoinNotes(std::string_view first, std::string_view second) {
    std::string note(first);
    if (!second.empty()) {
        note += note.empty() ? "" : "; ";
        note += second;
    }
    return note;
}

// The conditions line gives each test's own two-by-two table from the eight cells. Test 1 reads
// its result from the first index of s and r, and test 2 from the second. A row gets a note only
// when its interval is not defined.
ResultTable SummaryTable(const TestSummary& summary, int test, const IntervalOptions& options) {
    ResultTable table;
    const bool first = test == 1;
    table.key = first ? "test1" : "test2";
    table.heading = (first ? "Test 1: " : "Test 2: ") + IntervalsHeading(options.level);
    table.conditions = first ? "a = s11 + s10, b = r11 + r10, c = s01 + s00, d = r01 + r00; "
                             : "a = s11 + s01, b = r11 + r01, c = s10 + s00, d = r10 + r00; ";
    table.conditions += IntervalsSettingsLine(options);
    for (const IntervalRow& row : summary) {
        table.rows.push_back({std::string(row.label), Shown(row.estimate),
                              Limit(row.defined, row.lower), Limit(row.defined, row.upper),
                              std::string(row.method),
                              row.defined ? std::string() : NotDefinedNote(row.reason)});
    }
    return table;
}

// A p-value row has no limits and no note, so its limit cells stay empty.
ResultRow PValueRow(std::string label, double p, std::string_view method) {
    return {
        std::move(label), ResultCell::Number(p, NumberRule::PValue), {}, {}, std::string(method),
        std::string()};
}

// Each comparison adds a fixed group of rows: the Tango difference, the Newcombe limits, the exact
// and mid-p McNemar values, and then the chi-square rows.
void AddDifferenceRows(ResultTable& table, std::string_view name, const PairedDifference& d) {
    const std::string prefix(name);
    table.rows.push_back({prefix + " difference", Shown(d.tango.estimate),
                          Limit(d.tango.defined, d.tango.lower),
                          Limit(d.tango.defined, d.tango.upper), std::string(kMethodTango),
                          d.tango.defined ? std::string() : NotDefinedNote(d.tango.reason)});
    // The Newcombe row leaves its estimate cell empty; it shares the difference shown in the Tango
    // row above it.
    ResultRow newcombe;
    newcombe.label = prefix + " difference, Newcombe";
    newcombe.lower = Shown(d.newcombe.lower);
    newcombe.upper = Shown(d.newcombe.upper);
    newcombe.method = kMethodNewcombePaired;
    table.rows.push_back(std::move(newcombe));
    const McNemarTest& m = d.mcnemar;
    table.rows.push_back(PValueRow(prefix + ": McNemar exact p", m.exact, kMethodMcNemarExact));
    table.rows.push_back(PValueRow(prefix + ": McNemar mid-p", m.midp, kMethodMcNemarMid));
    // McNemar sets chiSquareDefined only when there is at least one discordant pair. Only then are
    // the chi-square, its p-value and the corrected chi-square written.
    if (m.chiSquareDefined) {
        table.rows.push_back({prefix + ": McNemar chi-square",
                              ResultCell::Number(m.chiSquare),
                              {},
                              {},
                              std::string(kMethodChiSquare),
                              {}});
        table.rows.push_back(
            PValueRow(prefix + ": McNemar asymptotic p", m.asymptotic, kMethodChiSquareP));
        table.rows.push_back({prefix + ": McNemar chi-square, corrected",
                              ResultCell::Number(m.chiSquareCorrected),
                              {},
                              {},
                              std::string(kMethodChiSquareCorrected),
                              {}});
        return;
    }
    // With no discordant pairs, the chi-square and asymptotic rows show "-" with one shared note,
    // and no corrected row is added.
    const std::string note = NotDefinedNote(kNoDiscordant);
    table.rows.push_back({prefix + ": McNemar chi-square",
                          ResultCell::Text("-"),
                          {},
                          {},
                          std::string(kMethodChiSquare),
                          note});
    table.rows.push_back({prefix + ": McNemar asymptotic p",
                          ResultCell::Text("-"),
                          {},
                          {},
                          std::string(kMethodChiSquareP),
                          note});
}

ResultTable ComparisonTable(const PairedComparison& c) {
    ResultTable table;
    table.key = "comparison";
    table.heading = "Test 2 against Test 1: " + IntervalsHeading(c.options.level);
    table.conditions = "differences are test 2 - test 1, ratios test 2 / test 1; z = ";
    // to_chars returns the end of the text it wrote, with no terminating null. The conditions line
    // takes exactly the characters from the start of z to that end.
    std::array<char, 32> z;  // written by to_chars before it is read
    table.conditions.append(
        z.data(), std::to_chars(z.data(), z.data() + z.size(), ZForLevel(c.options.level)).ptr);
    AddDifferenceRows(table, "Sensitivity", c.sensitivity);
    AddDifferenceRows(table, "Specificity", c.specificity);
    // The relative measures follow the two difference groups, one row each. A measure's fixed note
    // is kept even when its interval is defined.
    for (std::size_t k = 0; k < kRelativeMeasureCount; ++k) {
        const PairedInterval& r = c.relative[k];
        const RelativeText& text = kRelativeTexts[k];
        table.rows.push_back({std::string(text.label), Shown(r.estimate), Limit(r.defined, r.lower),
                              Limit(r.defined, r.upper), std::string(text.method),
                              JoinNotes(r.defined ? "" : NotDefinedNote(r.reason), text.note)});
    }
    return table;
}

// {"estimate","lower","upper"} without the closing brace.
void OpenEstimate(std::string& out, double estimate, bool defined, double lower, double upper) {
    // The object is left open so the caller can add members; every caller must append the closing
    // brace. Limits of an undefined interval are written as NaN, whatever values they hold.
    out += '{';
    AppendJsonMember(out, "estimate", estimate);
    out += ',';
    AppendJsonMember(out, "lower", defined ? lower : std::nan(""));
    out += ',';
    AppendJsonMember(out, "upper", defined ? upper : std::nan(""));
}

// Two braces close the object: the first ends "mcnemar" and the second ends the object
// OpenEstimate opened. The asymptotic p and chi2 are NaN when there are no discordant pairs.
void AppendDifferenceJson(std::string& out, const PairedDifference& d) {
    OpenEstimate(out, d.tango.estimate, d.tango.defined, d.tango.lower, d.tango.upper);
    out += ",\"method\":\"tango\",\"newcombe\":{";
    AppendJsonMember(out, "lower", d.newcombe.lower);
    out += ',';
    AppendJsonMember(out, "upper", d.newcombe.upper);
    out += "},\"mcnemar\":{";
    const McNemarTest& m = d.mcnemar;
    AppendJsonMember(out, "exact", m.exact);
    out += ',';
    AppendJsonMember(out, "midp", m.midp);
    out += ',';
    AppendJsonMember(out, "asymptotic", m.chiSquareDefined ? m.asymptotic : std::nan(""));
    out += ',';
    AppendJsonMember(out, "chi2", m.chiSquareDefined ? m.chiSquare : std::nan(""));
    out += "}}";
}

void AppendSummaryJson(std::string& out, const TestSummary& summary) {
    out += '{';
    for (std::size_t k = 0; k < kPairedSummaryCount; ++k) {
        const IntervalRow& row = summary[k];
        // A comma goes before every member except the first.
        out += k > 0 ? "," : "";
        AppendJsonString(out, kSummaryJsonNames[k]);
        out += ':';
        OpenEstimate(out, row.estimate, row.defined, row.lower, row.upper);
        out += '}';
    }
    out += '}';
}

}  // namespace

// The tables are always three, in order: test 1, test 2, then the comparison.
std::vector<ResultTable> PairedResultTables(const PairedComparison& comparison) {
    std::vector<ResultTable> tables;
    tables.reserve(3);
    tables.push_back(SummaryTable(comparison.test1, 1, comparison.options));
    tables.push_back(SummaryTable(comparison.test2, 2, comparison.options));
    tables.push_back(ComparisonTable(comparison));
    return tables;
}

// The relative measures become top-level members after the two differences, named from
// kRelativeTexts. AnswerPaired adds further members to this same object after the brace written at
// the end.
void AppendPairedComparisonJson(std::string& out, const PairedComparison& c) {
    out += "{\"test1\":";
    AppendSummaryJson(out, c.test1);
    out += ",\"test2\":";
    AppendSummaryJson(out, c.test2);
    out += ",\"sensitivityDifference\":";
    AppendDifferenceJson(out, c.sensitivity);
    out += ",\"specificityDifference\":";
    AppendDifferenceJson(out, c.specificity);
    for (std::size_t k = 0; k < kRelativeMeasureCount; ++k) {
        const PairedInterval& r = c.relative[k];
        out += ',';
        AppendJsonString(out, kRelativeTexts[k].json);
        out += ':';
        OpenEstimate(out, r.estimate, r.defined, r.lower, r.upper);
        out += '}';
    }
    out += '}';
}

// A stand-alone form of the same JSON, for callers that add nothing after it.
std::string PairedComparisonJson(const PairedComparison& comparison) {
    std::string out;
    out.reserve(2048);
    AppendPairedComparisonJson(out, comparison);
    return out;
}

}  // namespace kelvara
