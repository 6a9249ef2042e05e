// The comparisons within the ROC analysis: formed from the patients' data,
// shown as result tables and text, and written as the JSON members
// "comparisons", "globalTest" and "groups"; and the eight counts of two
// tests at their cut-offs.
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "kelvara/paired.h"
#include "kelvara/report_json.h"
#include "kelvara/roc.h"
#include "kelvara/roc_compare.h"

namespace kelvara {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Returns true at the first NaN found in any test column.
bool AnyMissing(const RocData& data) {
    for (const RocColumn& column : data.tests) {
        for (const double v : column.values) {
            if (std::isnan(v)) return true;
        }
    }
    return false;
}

// The tests on the patients with a value for every test: the data's own
// columns when none is missing, else copies of the complete rows.
RocPairedComparison ComparePaired(const RocData& data, const RocResult& result) {
    // This is a complete-case analysis: when any value is missing, a patient with a NaN in any
    // test is dropped from every test. When no value is missing, the spans view the data's own
    // columns without copying. The direction is taken from result.tests[t], so result.tests must
    // be parallel to data.tests.
    const std::size_t k = data.tests.size();
    std::vector<std::vector<double>> kept;
    std::vector<std::uint8_t> diseased;
    const bool copy = AnyMissing(data);
    if (copy) {
        kept.resize(k);
        for (std::size_t i = 0; i < data.diseased.size(); ++i) {
            bool complete = true;
            for (const RocColumn& column : data.tests) complete = complete && !std::isnan(column.values[i]);
            if (!complete) continue;
            for (std::size_t t = 0; t < k; ++t) kept[t].push_back(data.tests[t].values[i]);
            diseased.push_back(data.diseased[i]);
        }
    }
    std::vector<RocComparedTest> tests;
    for (std::size_t t = 0; t < k; ++t) {
        tests.push_back({data.tests[t].name,
                         copy ? std::span<const double>(kept[t]) : std::span<const double>(data.tests[t].values),
                         result.tests[t].direction});
    }
    return CompareRocAreas(tests, copy ? std::span<const std::uint8_t>(diseased) : data.diseased,
                           result.options.intervals.level);
}

// An absent value becomes NaN for the JSON writers below.
double Value(const std::optional<double>& v) {
    return v.value_or(kNaN);
}

// An absent value is shown as "-" in its cell.
ResultCell Cell(const std::optional<double>& v, NumberRule rule = NumberRule::Decimal4) {
    return v ? ResultCell::Number(*v, rule) : ResultCell::Text("-");
}

std::string Text(const std::optional<double>& v, NumberRule rule = NumberRule::Decimal4) {
    return v ? FormatResultNumber(*v, rule) : "-";
}

// Joins two notes with "; ", leaving out whichever is empty.
std::string Joined(std::string first, const std::string& second) {
    if (first.empty()) return second;
    return second.empty() ? first : first + "; " + second;
}

// The limit cells are filled only when at least one limit exists; otherwise they keep their
// defaults.
ResultRow DifferenceRow(std::string label, const std::optional<double>& estimate,
                        const std::optional<double>& lower, const std::optional<double>& upper) {
    ResultRow row;
    row.label = std::move(label);
    row.estimate = Cell(estimate);
    if (lower || upper) {
        row.lower = Cell(lower);
        row.upper = Cell(upper);
    }
    return row;
}

// Absent values are written as "-"; p uses the p-value rule.
std::string TestStatistics(const std::optional<double>& se, const std::optional<double>& z,
                           const std::optional<double>& p) {
    return "SE " + Text(se) + ", z " + Text(z) + ", p " + Text(p, NumberRule::PValue);
}

// The rows come in this order: one area per test, then one row per pair labelled "test2 - test1",
// then one row per note.
ResultTable PairsTable(const RocPairedComparison& c, double level) {
    ResultTable table;
    table.key = "comparisons";
    table.heading = "Comparison of Areas";
    table.conditions = IntervalsHeading(level) + ", DeLong et al. (1988), on the " +
                       FormatResultNumber(static_cast<double>(c.patients), NumberRule::Whole) +
                       " patients with a value for every test (" +
                       FormatResultNumber(static_cast<double>(c.diseased), NumberRule::Whole) +
                       " with the disorder, " +
                       FormatResultNumber(static_cast<double>(c.nonDiseased), NumberRule::Whole) +
                       " without)";
    table.methodColumn = false;
    for (std::size_t t = 0; t < c.auc.size(); ++t) {
        ResultRow row;
        row.label = "Area, " + c.names[t];
        row.estimate = ResultCell::Number(c.auc[t]);
        table.rows.push_back(row);
    }
    for (const RocPairComparison& pair : c.pairs) {
        const RocAreaDifference& d = pair.difference;
        ResultRow row = DifferenceRow(c.names[pair.test2] + " - " + c.names[pair.test1], d.estimate,
                                      d.lower, d.upper);
        // The statistics appear only when a standard error exists. After them come the Holm p,
        // then the correlation after "; ", and last the pair's own note.
        std::string note = d.se ? TestStatistics(d.se, d.z, d.p) : "";
        if (d.pHolm) note += ", Holm p " + Text(d.pHolm, NumberRule::PValue);
        if (pair.correlation) note = Joined(note, "correlation " + Text(pair.correlation));
        row.note = Joined(note, pair.note);
        table.rows.push_back(row);
    }
    for (const std::string& note : c.notes) {
        ResultRow row;
        row.label = "Note";
        row.note = note;
        table.rows.push_back(row);
    }
    return table;
}

// This table has no limit columns because the chi-squared test gives no interval.
ResultTable GlobalTable(const RocGlobalTest& g, std::size_t tests) {
    ResultTable table;
    table.key = "globalTest";
    table.heading = "Test That All " + std::to_string(tests) + " Areas Are Equal";
    table.conditions = "DeLong et al. (1988): chi-squared of the successive differences";
    table.limitColumns = false;
    table.methodColumn = false;
    ResultRow chi2;
    chi2.label = "Chi-squared";
    chi2.estimate = Cell(g.chi2);
    chi2.note = g.note;
    ResultRow df;
    df.label = "Degrees of freedom";
    // The degrees of freedom are shown only when a chi-squared value exists.
    df.estimate = g.chi2 ? ResultCell::Number(g.df, NumberRule::Whole) : ResultCell::Text("-");
    ResultRow p;
    p.label = "p";
    p.estimate = Cell(g.p, NumberRule::PValue);
    table.rows = {chi2, df, p};
    return table;
}

// Each group's row is labelled with its counts with and without the disorder. The rows for the
// differences follow and are labelled "group2 - group1".
ResultTable GroupsTable(const RocGroupComparison& g, double level) {
    ResultTable table;
    table.key = "groups";
    table.heading = "Areas by Group: " + g.test;
    table.conditions = IntervalsHeading(level) +
                       ", DeLong et al. (1988); the differences' p from the normal distribution";
    table.methodColumn = false;
    for (const RocGroupArea& a : g.areas) {
        ResultRow row = DifferenceRow(
            "Area, " + a.group + " (" +
                FormatResultNumber(static_cast<double>(a.diseased), NumberRule::Whole) + " with, " +
                FormatResultNumber(static_cast<double>(a.nonDiseased), NumberRule::Whole) +
                " without)",
            a.auc, a.lower, a.upper);
        // The standard error is joined with the group's note, if it has one.
        row.note = Joined(a.se ? "SE " + Text(a.se) : "", a.note);
        table.rows.push_back(row);
    }
    for (const RocGroupDifference& d : g.comparisons) {
        ResultRow row = DifferenceRow(g.areas[d.group2].group + " - " + g.areas[d.group1].group,
                                      d.estimate, d.lower, d.upper);
        row.note = Joined(d.se ? TestStatistics(d.se, d.z, d.p) : "", d.note);
        table.rows.push_back(row);
    }
    return table;
}

// pHolm is written only when holm is true.
void AppendDifferenceJson(std::string& out, const RocAreaDifference& d, bool holm) {
    out += "\"difference\":{";
    AppendJsonNumberMembers(out, {{"estimate", d.estimate}, {"se", d.se}, {"lower", d.lower},
                        {"upper", d.upper}, {"z", d.z}, {"p", d.p}});
    if (holm) {
        out += ',';
        AppendJsonMember(out, "pHolm", Value(d.pHolm));
    }
    out += '}';
}

// The output starts with a comma, so the caller must already have written an earlier member of the
// object. The patient count is repeated in every pair, and "globalTest" is written only when a
// global test exists.
void AppendPairedJson(std::string& out, const RocPairedComparison& c) {
    out += ",\"comparisons\":[";
    for (std::size_t i = 0; i < c.pairs.size(); ++i) {
        const RocPairComparison& pair = c.pairs[i];
        out += i > 0 ? ",{" : "{";
        AppendJsonMember(out, "test1", c.names[pair.test1]);
        out += ',';
        AppendJsonMember(out, "test2", c.names[pair.test2]);
        out += ',';
        AppendJsonMember(out, "patients", static_cast<double>(c.patients));
        out += ',';
        // The Holm p is included only when there are three or more tests.
        AppendDifferenceJson(out, pair.difference, c.names.size() >= 3);
        out += ',';
        AppendJsonMember(out, "correlation", Value(pair.correlation));
        out += '}';
    }
    out += ']';
    if (c.global) {
        // df is left absent when chi2 is, the same as in GlobalTable.
        const std::optional<double> df =
            c.global->chi2 ? std::optional<double>(c.global->df) : std::nullopt;
        out += ",\"globalTest\":{";
        AppendJsonNumberMembers(out, {{"chi2", c.global->chi2}, {"df", df}, {"p", c.global->p},
                            {"patients", static_cast<double>(c.patients)}});
        out += '}';
    }
}

// Writes one object with no leading comma; AppendRocComparisonJson places the commas between
// groups.
void AppendGroupJson(std::string& out, const RocGroupComparison& g) {
    out += '{';
    AppendJsonMember(out, "test", g.test);
    out += ",\"areas\":[";
    for (std::size_t i = 0; i < g.areas.size(); ++i) {
        const RocGroupArea& a = g.areas[i];
        out += i > 0 ? ",{" : "{";
        AppendJsonMember(out, "group", a.group);
        out += ',';
        AppendJsonMember(out, "diseased", static_cast<double>(a.diseased));
        out += ',';
        AppendJsonMember(out, "nonDiseased", static_cast<double>(a.nonDiseased));
        out += ",\"auc\":{";
        AppendJsonNumberMembers(out, {{"estimate", a.auc}, {"se", a.se}, {"lower", a.lower}, {"upper", a.upper}});
        out += "}}";
    }
    out += "],\"comparisons\":[";
    for (std::size_t i = 0; i < g.comparisons.size(); ++i) {
        const RocGroupDifference& d = g.comparisons[i];
        out += i > 0 ? ",{" : "{";
        AppendJsonMember(out, "group1", g.areas[d.group1].group);
        out += ',';
        AppendJsonMember(out, "group2", g.areas[d.group2].group);
        out += ",\"difference\":{";
        AppendJsonNumberMembers(out, {{"estimate", d.estimate}, {"se", d.se}, {"lower", d.lower},
                            {"upper", d.upper}, {"z", d.z}, {"p", d.p}});
        out += "}}";
    }
    out += "]}";
}

// With Higher, a value at or above the cut-off counts as positive; otherwise, a value at or below
// it does. An absent cut-off arrives as NaN, and every comparison with NaN is false, so every
// patient then counts as negative on that test.
bool Positive(double value, RocDirection direction, double cutoff) {
    return direction == RocDirection::Higher ? value >= cutoff : value <= cutoff;
}

}  // namespace

// The paired comparison needs at least two tests. The group comparison runs for each test on all
// of its patients, because AreaOfGroup drops NaN values one test at a time rather than using
// complete cases.
void AddRocComparisons(const RocData& data, RocResult& result) {
    if (data.tests.size() >= 2) {
        result.comparison = ComparePaired(data, result);
    }
    if (data.groups.empty()) return;
    for (std::size_t t = 0; t < data.tests.size(); ++t) {
        const RocComparedTest test{data.tests[t].name, data.tests[t].values,
                                   result.tests[t].direction};
        result.groups.push_back(CompareRocGroups(test, data.diseased, data.group, data.groups,
                                                 result.options.intervals.level));
    }
}

// The tables come in this order: the pairs, then the global test, then one table per test by
// group.
std::vector<ResultTable> RocComparisonTables(const RocResult& result) {
    std::vector<ResultTable> tables;
    const double level = result.options.intervals.level;
    if (result.comparison) {
        tables.push_back(PairsTable(*result.comparison, level));
        if (result.comparison->global) {
            tables.push_back(GlobalTable(*result.comparison->global, result.comparison->names.size()));
        }
    }
    for (const RocGroupComparison& g : result.groups) tables.push_back(GroupsTable(g, level));
    return tables;
}

void AppendRocComparisonText(std::string& out, const RocResult& result, std::string_view lineEnd) {
    for (const ResultTable& table : RocComparisonTables(result)) {
        AppendResultTableText(out, table, lineEnd);
    }
}

// Appends the "comparisons" and "globalTest" members when they exist, then a "groups" array with
// commas between its objects.
void AppendRocComparisonJson(std::string& out, const RocResult& result) {
    if (result.comparison) AppendPairedJson(out, *result.comparison);
    if (result.groups.empty()) return;
    out += ",\"groups\":[";
    for (std::size_t i = 0; i < result.groups.size(); ++i) {
        out += i > 0 ? "," : "";
        AppendGroupJson(out, result.groups[i]);
    }
    out += ']';
}

// Only patients with a value on both tests are counted. The s counts are patients with the
// disorder and the r counts are those without it; the first digit is positivity on test1 and the
// second on test2. For example, a patient with the disorder who is positive on test1 only adds 1
// to s10.
PairedTable RocCutoffPairs(const RocData& data, const RocResult& result, std::size_t test1,
                           std::size_t test2) {
    const RocTestResult& one = result.tests[test1];
    const RocTestResult& two = result.tests[test2];
    const std::vector<double>& v1 = data.tests[test1].values;
    const std::vector<double>& v2 = data.tests[test2].values;
    // Counts by [diseased][positive on 1][positive on 2].
    double counts[2][2][2] = {};
    for (std::size_t i = 0; i < data.diseased.size(); ++i) {
        if (std::isnan(v1[i]) || std::isnan(v2[i])) continue;
        const bool p1 = Positive(v1[i], one.direction, one.cutoff.value_or(kNaN));
        const bool p2 = Positive(v2[i], two.direction, two.cutoff.value_or(kNaN));
        // Each bool is used as an index of 0 or 1.
        counts[data.diseased[i] != 0][p1][p2] += 1;
    }
    PairedTable t;
    t.s11 = counts[1][1][1];
    t.s10 = counts[1][1][0];
    t.s01 = counts[1][0][1];
    t.s00 = counts[1][0][0];
    t.r11 = counts[0][1][1];
    t.r10 = counts[0][1][0];
    t.r01 = counts[0][0][1];
    t.r00 = counts[0][0][0];
    return t;
}

}  // namespace kelvara
