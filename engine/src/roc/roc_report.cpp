// The ROC analysis's result tables, its text report and its JSON object.
#include <cmath>
#include <string>
#include <utility>

#include "kelvara/csv.h"
#include "kelvara/report_json.h"
#include "kelvara/roc.h"

namespace kelvara {

namespace {

// NaN shows as "-" and infinities as words. Every other value becomes a number cell, with four
// decimals unless a rule is given.
ResultCell Number(double v, NumberRule rule = NumberRule::Decimal4) {
    if (std::isnan(v)) {
        return ResultCell::Text("-");
    }
    if (std::isinf(v)) {
        return ResultCell::Text(v > 0 ? "infinite" : "-infinite");
    }
    return ResultCell::Number(v, rule);
}

// Data values such as cut-offs, band limits and range ends are written by the CSV number writer,
// not by a NumberRule.
std::string ValueText(double v) {
    std::string out;
    AppendCsvNumber(out, v);
    return out;
}

// The count passes through double, which holds integers exactly up to 2^53.
std::string Whole(std::int64_t n) {
    return FormatResultNumber(static_cast<double>(n), NumberRule::Whole);
}

// The sign matches the side RocCountsAt counts as positive: >= for Higher, <= for Lower.
std::string CriterionText(RocDirection direction, double cutoff) {
    return (direction == RocDirection::Higher ? ">= " : "<= ") + ValueText(cutoff);
}

// The estimate goes through Number. Lower and upper keep their defaults.
ResultRow Row(std::string label, double estimate, std::string method = "", std::string note = "") {
    ResultRow row;
    row.label = std::move(label);
    row.estimate = Number(estimate);
    row.method = std::move(method);
    row.note = std::move(note);
    return row;
}

// Limit cells are filled when at least one limit is defined. A NaN limit beside a defined one then
// shows as "-".
ResultRow LimitsRow(std::string label, double estimate, double lower, double upper,
                    std::string method, std::string note = "") {
    ResultRow row = Row(std::move(label), estimate, std::move(method), std::move(note));
    if (!std::isnan(lower) || !std::isnan(upper)) {
        row.lower = Number(lower);
        row.upper = Number(upper);
    }
    return row;
}

// DeLong, and any value not listed, falls through to the DeLong text.
std::string AucMethodText(RocAucInterval method) {
    switch (method) {
        case RocAucInterval::Logit:
            return "logit, DeLong SE (Pepe 2003)";
        case RocAucInterval::HanleyMcNeil:
            return "Hanley & McNeil (1982)";
        case RocAucInterval::DeLong:
            break;
    }
    return "DeLong et al. (1988)";
}

// Rows come in a fixed order: area with the chosen method's interval, standard error, z, p, and
// the Hanley-McNeil interval. A partial-area row follows when one exists. The main row's method
// text follows auc.method, but the SE row always names DeLong.
ResultTable AreaTable(const RocTestResult& test, const RocOptions& options) {
    ResultTable table;
    table.key = "auc";
    table.heading = "Area under the ROC Curve: " + test.name;
    table.conditions = IntervalsHeading(options.intervals.level);
    const RocAuc& auc = test.auc;
    table.rows.push_back(LimitsRow("Area (Mann-Whitney)", auc.estimate, auc.lower, auc.upper,
                                   AucMethodText(auc.method)));
    table.rows.push_back(Row("Standard error", auc.se, "DeLong et al. (1988)"));
    ResultRow z = Row("z (area = 0.5)", auc.z, "DeLong SE");
    table.rows.push_back(z);
    ResultRow p = Row("p (two-sided)", auc.p, "normal");
    // Replaces the Decimal4 cell that Row made, so p uses the p-value rule.
    p.estimate = Number(auc.p, NumberRule::PValue);
    table.rows.push_back(p);
    table.rows.push_back(LimitsRow("Area, Hanley-McNeil interval", auc.estimate,
                                   auc.hanleyMcNeilLower, auc.hanleyMcNeilUpper,
                                   "Hanley & McNeil (1982)",
                                   "SE " + FormatResultNumber(auc.hanleyMcNeilSe)));
    if (test.partial) {
        const RocPartialRange& r = test.partial->range;
        table.rows.push_back(Row("Partial area, " + std::string(RocPartialFocusName(r.focus)) +
                                     " " + ValueText(r.from) + " to " + ValueText(r.to),
                                 test.partial->estimate, "McClish (1989)",
                                 "standardized " + Number(test.partial->standardized).Shown()));
    }
    return table;
}

std::string CutoffNote(const RocCutoff& cut) {
    return "Se " + FormatResultNumber(cut.sensitivity) + ", Sp " +
           FormatResultNumber(cut.specificity) + ", J " + FormatResultNumber(cut.j) + "; a " +
           Whole(cut.counts.a) + ", b " + Whole(cut.counts.b) + ", c " + Whole(cut.counts.c) +
           ", d " + Whole(cut.counts.d);
}

// The label repeats the criterion with its direction sign. The estimate is the cut-off as a text
// cell rather than a number cell.
void AddCutoffRow(ResultTable& table, const RocTestResult& test, const std::string& label,
                  const RocCutoff& cut) {
    ResultRow row;
    row.label = label + ": " + CriterionText(test.direction, cut.cutoff);
    row.estimate = ResultCell::Text(ValueText(cut.cutoff));
    row.note = CutoffNote(cut);
    table.rows.push_back(std::move(row));
}

// Every Youden tie gets its own row under the same label. Closest-to-(0, 1) rows are always added.
// Cost-optimal rows are added only when present, and their conditions text reads
// *options.prevalence, so the prevalence must be set whenever costOptimal is.
ResultTable CutoffTable(const RocTestResult& test, const RocOptions& options) {
    ResultTable table;
    table.key = "cutoffs";
    table.heading = "Optimal Cut-offs: " + test.name;
    table.conditions = "cut-offs are observed values; a cut-off chosen from the data is optimistic";
    table.methodColumn = false;
    table.limitColumns = false;
    for (const RocCutoff& cut : test.youden) {
        AddCutoffRow(table, test, "Youden (largest J)", cut);
    }
    AddCutoffRow(table, test, "Closest to (0, 1)", test.closest.best);
    for (const RocCutoff& cut : test.closest.ties) {
        AddCutoffRow(table, test, "Closest to (0, 1), tie", cut);
    }
    if (test.costOptimal) {
        table.conditions += "; cost-optimal at prevalence " + ValueText(*options.prevalence) +
                            ", cost ratio " + ValueText(options.costRatio);
        AddCutoffRow(table, test, "Cost-optimal", test.costOptimal->best);
        for (const RocCutoff& cut : test.costOptimal->ties) {
            AddCutoffRow(table, test, "Cost-optimal, tie", cut);
        }
    }
    return table;
}

// An infinite lower limit marks the open bottom band and an infinite upper limit the open top
// band. Every other band reads as from up to, but not including, to.
std::string BandLabel(const RocBand& band) {
    if (std::isinf(band.from)) {
        return "below " + ValueText(band.to);
    }
    if (std::isinf(band.to)) {
        return ValueText(band.from) + " and above";
    }
    return ValueText(band.from) + " to below " + ValueText(band.to);
}

// Each band's note holds its counts, explains an infinite or undefined LR, and adds the post-test
// probability when one is defined.
ResultTable BandTable(const RocTestResult& test) {
    ResultTable table;
    table.key = "bands";
    table.heading = "Likelihood Ratios of Bands: " + test.name;
    table.conditions = "each band closed below; LR = share of the diseased / share of the others";
    for (const RocBand& band : test.bands) {
        std::string note = "with " + Whole(band.diseased) + ", without " + Whole(band.nonDiseased);
        if (std::isinf(band.lr.estimate)) {
            note += "; infinite: no patients without the disorder";
        } else if (std::isnan(band.lr.estimate)) {
            note += "; not defined: no patients";
        }
        if (!std::isnan(band.postTest)) {
            note += "; post-test " + FormatResultNumber(band.postTest);
        }
        // An infinite LR is shown as "-" rather than "infinite", since the note already explains
        // it.
        ResultRow row = LimitsRow(BandLabel(band), std::isinf(band.lr.estimate) ? NAN : band.lr.estimate,
                                  band.lr.lower, band.lr.upper,
                                  "log method (Simel et al. 1991)", std::move(note));
        table.rows.push_back(std::move(row));
    }
    return table;
}

// Right-aligns text in the width. Text as wide as the width or wider gets one leading space, so
// columns never run together. For example, "0.8123" in width 9 gets 3 spaces.
void AppendPadded(std::string& out, const std::string& text, std::size_t width) {
    out.append(text.size() < width ? width - text.size() : 1, ' ');
    out += text;
}

// Lays out a fixed-width table: a 20-character criterion column, then 13 columns 9 wide.
// Sensitivity and specificity show their limits, while LR+ and LR- show only the estimate,
// matching the titles' order.
void AppendCriteriaText(std::string& out, const RocTestResult& test, std::string_view lineEnd) {
    out += lineEnd;
    out += "Criterion Table: " + test.name;
    out += lineEnd;
    out += lineEnd;
    const char* titles[] = {"a", "b", "c", "d", "Sens", "lower", "upper", "Spec",
                            "lower", "upper", "LR+", "LR-", "J"};
    out += "Criterion           ";
    for (const char* title : titles) {
        AppendPadded(out, title, 9);
    }
    out += lineEnd;
    for (const RocCriterion& c : test.criteria) {
        std::string line = CriterionText(test.direction, c.cutoff);
        // Pads the criterion to 20 characters, always leaving at least one space. For example, a
        // 7-character ">= 12.5" becomes 20 characters.
        line.resize(std::max<std::size_t>(line.size() + 1, 20), ' ');
        for (const std::int64_t n : {c.counts.a, c.counts.b, c.counts.c, c.counts.d}) {
            AppendPadded(line, Whole(n), 9);
        }
        for (const RocEstimate* e : {&c.sensitivity, &c.specificity, &c.lrPositive, &c.lrNegative}) {
            // The entry's address tells the two ratio fields apart.
            const bool ratio = e == &c.lrPositive || e == &c.lrNegative;
            AppendPadded(line, Number(e->estimate).Shown(), 9);
            if (!ratio) {
                AppendPadded(line, Number(e->lower).Shown(), 9);
                AppendPadded(line, Number(e->upper).Shown(), 9);
            }
        }
        AppendPadded(line, Number(c.j).Shown(), 9);
        out += line;
        out += lineEnd;
    }
}

// ---------------------------------------------------------------------------
// JSON.

void AppendEstimateJson(std::string& out, std::string_view name, const RocEstimate& e) {
    AppendJsonString(out, name);
    out += ":{";
    AppendJsonNumberMembers(out, {{"estimate", e.estimate}, {"lower", e.lower}, {"upper", e.upper}});
    out += '}';
}

// Counts are written as an array in a, b, c, d order.
void AppendCountsJson(std::string& out, const RocCounts& counts) {
    out += "\"counts\":[";
    out += std::to_string(counts.a) + "," + std::to_string(counts.b) + "," +
           std::to_string(counts.c) + "," + std::to_string(counts.d) + "]";
}

// The object is left open after its counts, so each caller closes it. Ties and Youden rows get '}'
// right after the call, and a choice's best is closed by the "]}" that ends its ties.
void AppendCutoffJson(std::string& out, const RocCutoff& cut) {
    out += '{';
    AppendJsonNumberMembers(out, {{"cutoff", cut.cutoff},
                                  {"sensitivity", cut.sensitivity},
                                  {"specificity", cut.specificity},
                                  {"j", cut.j}});
    out += ',';
    AppendCountsJson(out, cut.counts);
}

// An absent choice is written as null. Otherwise the best cut-off's members and its "ties" array
// share one object.
void AppendChoiceJson(std::string& out, std::string_view name,
                      const std::optional<RocCutoffChoice>& choice) {
    AppendJsonString(out, name);
    out += ':';
    if (!choice) {
        out += "null";
        return;
    }
    AppendCutoffJson(out, choice->best);
    out += ",\"ties\":[";
    for (std::size_t i = 0; i < choice->ties.size(); ++i) {
        out += i > 0 ? "," : "";
        AppendCutoffJson(out, choice->ties[i]);
        out += '}';
    }
    out += "]}";
}

// Writes three members: auc, aucHanleyMcNeil and partialAuc, with partialAuc null when there is no
// partial area. No trailing comma is written, so the caller adds the separator.
void AppendAucJson(std::string& out, const RocTestResult& test) {
    const RocAuc& auc = test.auc;
    out += "\"auc\":{";
    AppendJsonNumberMembers(out, {{"estimate", auc.estimate},
                                  {"se", auc.se},
                                  {"lower", auc.lower},
                                  {"upper", auc.upper}});
    out += ',';
    AppendJsonMember(out, "method", RocAucIntervalName(auc.method));
    out += ',';
    AppendJsonNumberMembers(out, {{"z", auc.z}, {"p", auc.p}});
    out += "},\"aucHanleyMcNeil\":{";
    AppendJsonNumberMembers(out, {{"se", auc.hanleyMcNeilSe},
                                  {"lower", auc.hanleyMcNeilLower},
                                  {"upper", auc.hanleyMcNeilUpper}});
    out += "},\"partialAuc\":";
    if (!test.partial) {
        out += "null";
        return;
    }
    out += '{';
    AppendJsonMember(out, "focus", RocPartialFocusName(test.partial->range.focus));
    out += ',';
    AppendJsonNumberMembers(out, {{"from", test.partial->range.from},
                                  {"to", test.partial->range.to},
                                  {"estimate", test.partial->estimate},
                                  {"standardized", test.partial->standardized}});
    out += '}';
}

void AppendBandsJson(std::string& out, const RocTestResult& test) {
    out += "\"bands\":[";
    for (std::size_t i = 0; i < test.bands.size(); ++i) {
        const RocBand& band = test.bands[i];
        out += i > 0 ? ",{" : "{";
        AppendJsonNumberMembers(out, {{"from", band.from}, {"to", band.to}});
        out += ",\"diseased\":" + std::to_string(band.diseased);
        out += ",\"nonDiseased\":" + std::to_string(band.nonDiseased) + ",";
        AppendEstimateJson(out, "lr", band.lr);
        out += ',';
        AppendJsonMember(out, "postTestProbability", band.postTest);
        out += '}';
    }
    out += ']';
}

// Writes its own leading comma, since it follows the bands member and runs only when the criteria
// option is set.
void AppendCriteriaJson(std::string& out, const RocTestResult& test) {
    out += ",\"criteria\":[";
    for (std::size_t i = 0; i < test.criteria.size(); ++i) {
        const RocCriterion& c = test.criteria[i];
        out += i > 0 ? ",{" : "{";
        AppendJsonMember(out, "cutoff", c.cutoff);
        out += ',';
        AppendCountsJson(out, c.counts);
        out += ',';
        AppendEstimateJson(out, "sensitivity", c.sensitivity);
        out += ',';
        AppendEstimateJson(out, "specificity", c.specificity);
        out += ',';
        AppendEstimateJson(out, "lrPositive", c.lrPositive);
        out += ',';
        AppendEstimateJson(out, "lrNegative", c.lrNegative);
        out += ',';
        AppendJsonMember(out, "j", c.j);
        out += '}';
    }
    out += ']';
}

// Members are written in a fixed order with explicit commas. The youden array holds every tied
// Youden cut-off, and criteria appear only when requested.
void AppendTestJson(std::string& out, const RocTestResult& test, const RocOptions& options) {
    out += '{';
    AppendJsonMember(out, "name", test.name);
    out += ",\"diseased\":" + std::to_string(test.diseased);
    out += ",\"nonDiseased\":" + std::to_string(test.nonDiseased);
    out += ",\"missing\":" + std::to_string(test.missing) + ",";
    AppendJsonMember(out, "direction", RocDirectionName(test.direction));
    out += ',';
    AppendAucJson(out, test);
    out += ",\"youden\":[";
    for (std::size_t i = 0; i < test.youden.size(); ++i) {
        out += i > 0 ? "," : "";
        AppendCutoffJson(out, test.youden[i]);
        out += '}';
    }
    out += "],";
    AppendChoiceJson(out, "closestToTopLeft", test.closest);
    out += ',';
    AppendChoiceJson(out, "costOptimal", test.costOptimal);
    out += ',';
    AppendBandsJson(out, test);
    if (options.criteria) {
        AppendCriteriaJson(out, test);
    }
    out += ",\"notes\":[";
    for (std::size_t i = 0; i < test.notes.size(); ++i) {
        out += i > 0 ? "," : "";
        AppendJsonString(out, test.notes[i]);
    }
    out += "]}";
}

}  // namespace

// The area and cut-off tables are always present. The bands table is added only when the test has
// bands.
std::vector<ResultTable> RocTestTables(const RocTestResult& test, const RocOptions& options) {
    std::vector<ResultTable> tables = {AreaTable(test, options), CutoffTable(test, options)};
    if (!test.bands.empty()) {
        tables.push_back(BandTable(test));
    }
    return tables;
}

// A failed result gives only its error line. Otherwise each test gets a heading, patient counts,
// its tables, its notes, the criterion table when requested, and a blank line. The comparison text
// follows once, after all the tests.
std::string RocReportText(const RocResult& result, std::string_view lineEnd) {
    std::string out;
    if (!result.ok) {
        return result.error + std::string(lineEnd);
    }
    for (const RocTestResult& test : result.tests) {
        out += "ROC analysis of " + test.name + " (" +
               (test.direction == RocDirection::Higher ? "higher" : "lower") +
               " values suggest the disorder)";
        out += lineEnd;
        out += "Patients: " + Whole(test.diseased) + " with the disorder, " +
               Whole(test.nonDiseased) + " without, " + Whole(test.missing) + " missing";
        out += lineEnd;
        for (const ResultTable& table : RocTestTables(test, result.options)) {
            AppendResultTableText(out, table, lineEnd);
        }
        if (!test.notes.empty()) {
            out += lineEnd;
            for (const std::string& note : test.notes) {
                out += "Note: " + note;
                out += lineEnd;
            }
        }
        if (result.options.criteria) {
            AppendCriteriaText(out, test, lineEnd);
        }
        out += lineEnd;
    }
    // The tests compared, and each between the groups.
    AppendRocComparisonText(out, result, lineEnd);
    return out;
}

// A failed result gives an object holding only the error. Otherwise the object holds level, tests
// and the comparison members. Both forms end with a newline.
void AppendRocJson(std::string& out, const RocResult& result) {
    out += '{';
    if (!result.ok) {
        AppendJsonMember(out, "error", result.error);
        out += "}\n";
        return;
    }
    AppendJsonMember(out, "level", result.options.intervals.level);
    out += ",\"tests\":[";
    for (std::size_t i = 0; i < result.tests.size(); ++i) {
        out += i > 0 ? "," : "";
        AppendTestJson(out, result.tests[i], result.options);
    }
    out += ']';
    AppendRocComparisonJson(out, result);
    out += "}\n";
}

std::string RocJson(const RocResult& result) {
    std::string out;
    AppendRocJson(out, result);
    return out;
}

}  // namespace kelvara
