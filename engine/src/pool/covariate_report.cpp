// The covariate's result tables and its JSON member.
#include <cmath>
#include <string>

#include "../common/request_reading.h"
#include "kelvara/pool_covariate.h"
#include "kelvara/report_json.h"
#include "pool_report_parts.h"

namespace kelvara {

namespace {

using pool_detail::AppendPoolEstimate;
using pool_detail::PoolEstimateRow;
using pool_detail::PoolValueRow;

// Wraps the text in double quotes with no escaping, for a table heading rather than for JSON.
std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Any kind other than Continuous is named "categorical".
std::string KindName(CovariateKind kind) {
    return kind == CovariateKind::Continuous ? "continuous" : "categorical";
}

// Any test kind other than Wald is named "likelihood-ratio".
std::string TestKindName(CovariateTestKind kind) {
    return kind == CovariateTestKind::Wald ? "wald" : "likelihood-ratio";
}

// Writes a JSON array of strings with a comma before every element after the first, so an empty
// vector gives "[]".
void AppendStringArray(std::string& out, const std::vector<std::string>& texts) {
    out += '[';
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        AppendJsonString(out, texts[i]);
    }
    out += ']';
}

// Each level object holds its name, a numeric "value" only for a continuous covariate, its
// studies, and then either the pooled member when that level's pooling succeeded or only its
// "error" member in its place.
void AppendLevels(std::string& out, const CovariateResult& r) {
    out += "\"levels\":[";
    for (std::size_t i = 0; i < r.levels.size(); ++i) {
        const CovariateLevel& l = r.levels[i];
        // The first element opens without a comma, so the array stays valid JSON.
        out += i == 0 ? "{" : ",{";
        AppendJsonMember(out, "level", l.level);
        if (r.kind == CovariateKind::Continuous) {
            out += ',';
            AppendJsonMember(out, "value", l.value);
        }
        out += ",\"studies\":";
        AppendStringArray(out, l.studies);
        out += ',';
        if (l.pooled.ok) {
            pool_detail::AppendPooledMember(out, l.pooled);
        } else {
            AppendJsonMember(out, "error", l.pooled.error);
        }
        out += '}';
    }
    out += ']';
}

// A logit difference as one object of four numbers: estimate, standard error, z and p.
void AppendDifference(std::string& out, const LogitDifference& d) {
    out += '{';
    AppendJsonNumberMembers(out, {{"estimate", d.estimate}, {"se", d.se}, {"z", d.z}, {"p", d.p}});
    out += '}';
}

// Comparisons keep the order of r.comparisons; each carries both relative estimates and both logit
// differences, even when one side is not defined.
void AppendComparisons(std::string& out, const CovariateResult& r) {
    out += "\"comparisons\":[";
    for (std::size_t i = 0; i < r.comparisons.size(); ++i) {
        const CovariateComparison& c = r.comparisons[i];
        out += i == 0 ? "{" : ",{";
        AppendJsonMember(out, "level", c.level);
        out += ",\"relativeSensitivity\":";
        AppendPoolEstimate(out, c.relativeSensitivity);
        out += ",\"relativeSpecificity\":";
        AppendPoolEstimate(out, c.relativeSpecificity);
        out += ",\"logitSensitivityDifference\":";
        AppendDifference(out, c.logitSensitivityDifference);
        out += ",\"logitSpecificityDifference\":";
        AppendDifference(out, c.logitSpecificityDifference);
        // The notDefined object appears when at least one side has a reason, and then both members
        // are written, so the side without a reason shows an empty string.
        if (!c.sensitivityNotDefined.empty() || !c.specificityNotDefined.empty()) {
            out += ",\"notDefined\":{";
            AppendJsonMember(out, "sensitivity", c.sensitivityNotDefined);
            out += ',';
            AppendJsonMember(out, "specificity", c.specificityNotDefined);
            out += '}';
        }
        out += '}';
    }
    out += ']';
}

// A slope as an object of its estimate, standard error, interval limits and p.
void AppendSlope(std::string& out, const CovariateSlope& s) {
    out += '{';
    AppendJsonNumberMembers(out, {{"estimate", s.estimate},
                            {"se", s.se},
                            {"lower", s.lower},
                            {"upper", s.upper},
                            {"p", s.p}});
    out += '}';
}

// The kind is passed in because the three tests share the single kind held on the tests block;
// notDefined is added only when it holds a reason.
void AppendTest(std::string& out, const CovariateTest& t, CovariateTestKind kind) {
    out += '{';
    AppendJsonNumberMembers(out, {{"statistic", t.statistic}, {"df", t.df}, {"p", t.p}});
    out += ',';
    AppendJsonMember(out, "kind", TestKindName(kind));
    if (!t.notDefined.empty()) {
        out += ',';
        AppendJsonMember(out, "notDefined", t.notDefined);
    }
    out += '}';
}

// Writes the quoted name as a key and its object; the caller supplies any comma before it.
void AppendHeterogeneity(std::string& out, std::string_view name, const BivariateFit& f) {
    AppendJsonString(out, name);
    out += ":{";
    AppendJsonNumberMembers(out,
                      {{"tau2Sensitivity", f.tau2Se}, {"tau2Specificity", f.tau2Sp}, {"rho", f.rho}});
    out += '}';
}

// The member's keys come in a fixed order: name, kind, baseline, model, comparison, levels,
// comparisons, slopes, tests, then heterogeneity and notes; baseline and comparison are null for a
// continuous covariate.
void AppendCovariate(std::string& out, const CovariateResult& r) {
    out += "\"covariate\":{";
    AppendJsonMember(out, "name", r.name);
    out += ',';
    AppendJsonMember(out, "kind", KindName(r.kind));
    out += ",\"baseline\":";
    if (r.kind == CovariateKind::Categorical) {
        AppendJsonString(out, r.baseline);
    } else {
        out += "null";
    }
    out += ',';
    AppendJsonMember(out, "model", r.separate ? "separate" : "shared");
    out += ",\"comparison\":";
    if (r.kind == CovariateKind::Categorical) {
        AppendJsonString(out, r.comparative ? "direct" : "indirect");
    } else {
        out += "null";
    }
    out += ',';
    AppendLevels(out, r);
    out += ',';
    AppendComparisons(out, r);
    out += ",\"slopes\":";
    // Slopes are written only when both are present; a single slope alone gives null.
    if (r.slopeSensitivity && r.slopeSpecificity) {
        out += "{\"logitSensitivity\":";
        AppendSlope(out, *r.slopeSensitivity);
        out += ",\"logitSpecificity\":";
        AppendSlope(out, *r.slopeSpecificity);
        out += '}';
    } else {
        out += "null";
    }
    out += ",\"tests\":";
    // Without a tests block the member is null, not an empty object.
    if (r.tests) {
        out += "{\"both\":";
        AppendTest(out, r.tests->both, r.tests->kind);
        out += ",\"sensitivity\":";
        AppendTest(out, r.tests->sensitivity, r.tests->kind);
        out += ",\"specificity\":";
        AppendTest(out, r.tests->specificity, r.tests->kind);
        out += '}';
    } else {
        out += "null";
    }
    // The fit with the covariate is reported only for the shared model.
    if (!r.separate) {
        out += ',';
        AppendHeterogeneity(out, "withCovariate", r.withCovariate);
    }
    out += ',';
    // The heterogeneity without the covariate always comes from the overall pooling's fit.
    AppendHeterogeneity(out, "withoutCovariate", r.pooling.fit);
    out += ",\"notes\":";
    AppendStringArray(out, r.notes);
    out += '}';
}

// Note text such as "SE …, z …, p …", with p formatted by the p-value rule.
std::string DifferenceNote(const LogitDifference& d) {
    return "SE " + FormatResultNumber(d.se) + ", z " + FormatResultNumber(d.z) + ", p " +
           FormatResultNumber(d.p, NumberRule::PValue);
}

// Adds the rows of one margin for one level: a relative estimate and a logit difference, labelled
// for example "Relative sensitivity, B vs A".
void AddComparisonRows(ResultTable& t, const CovariateComparison& c, const std::string& baseline,
                       bool sensitivity) {
    const std::string what = sensitivity ? "sensitivity" : "specificity";
    const std::string& notDefined =
        sensitivity ? c.sensitivityNotDefined : c.specificityNotDefined;
    const std::string versus = ", " + c.level + " vs " + baseline;
    const PoolEstimate& ratio = sensitivity ? c.relativeSensitivity : c.relativeSpecificity;
    const LogitDifference& d =
        sensitivity ? c.logitSensitivityDifference : c.logitSpecificityDifference;
    // A reason for the margin replaces both rows with a single labelled row carrying it in the
    // note, and the return skips the estimate rows.
    if (!notDefined.empty()) {
        ResultRow row;
        row.label = "Relative " + what + versus;
        row.note = "not defined: " + notDefined;
        t.rows.push_back(row);
        return;
    }
    t.rows.push_back(PoolEstimateRow("Relative " + what + versus, ratio, "delta method, log scale"));
    t.rows.push_back(PoolValueRow("Logit " + what + " difference" + versus, d.estimate, "Wald",
                                  DifferenceNote(d)));
}

// A reason, when present, replaces the degrees of freedom and p in the note.
std::string TestNote(const CovariateTest& t) {
    if (!t.notDefined.empty()) {
        return "not defined: " + t.notDefined;
    }
    return "df " + FormatResultNumber(t.df, NumberRule::Whole) + ", p " +
           FormatResultNumber(t.p, NumberRule::PValue);
}

// A pooled level gives five rows in a fixed order; a level that failed gives one "not pooled" row
// with its error as the note.
void AddLevelRows(ResultTable& t, const CovariateLevel& l, const std::string& method) {
    const std::string head = l.level + ": ";
    if (!l.pooled.ok) {
        ResultRow row;
        row.label = head + "not pooled";
        row.note = l.pooled.error;
        t.rows.push_back(row);
        return;
    }
    // The study count goes only into the sensitivity row's note, once per level.
    const std::string count = std::to_string(l.studies.size()) + " studies";
    const std::string logit = method + ", logit +/- z SE";
    const std::string delta = method + ", delta method";
    const PooledSummary& s = l.pooled.summary;
    t.rows.push_back(PoolEstimateRow(head + "sensitivity", s.sensitivity, logit, count));
    t.rows.push_back(PoolEstimateRow(head + "specificity", s.specificity, logit));
    t.rows.push_back(PoolEstimateRow(head + "LR(+)", s.lrPositive, delta));
    t.rows.push_back(PoolEstimateRow(head + "LR(-)", s.lrNegative, delta));
    t.rows.push_back(PoolEstimateRow(head + "diagnostic odds ratio", s.dor, delta));
}

}  // namespace

// A failed result gives an object holding only its error; otherwise the covariate member is added
// to the overall pooling's own JSON object.
std::string CovariateJson(const CovariateResult& r) {
    if (!r.ok) {
        std::string out = "{";
        AppendJsonMember(out, "error", r.error);
        out += '}';
        return out;
    }
    std::string out = PoolJson(r.pooling);
    // The pooling's object is reopened here so that the comma and covariate member join it, and
    // the last brace closes it again.
    OpenObjectForMembers(out);
    out += ',';
    AppendCovariate(out, r);
    out += '}';
    return out;
}

// Gives no tables for a failed result; otherwise the levels table, the comparisons table only when
// there are comparisons, and the tests table always, in that order.
std::vector<ResultTable> CovariateTables(const CovariateResult& r) {
    std::vector<ResultTable> tables;
    if (!r.ok) {
        return tables;
    }
    // Any model other than Reitsma is labelled "GLMM ML", and the label is reused in every row's
    // method.
    const std::string model = r.pooling.model == PoolModel::Reitsma ? "Reitsma REML" : "GLMM ML";
    ResultTable levels;
    levels.key = "covariateLevels";
    levels.heading = r.kind == CovariateKind::Continuous ? "Meta-Regression on " + r.name
                                                         : "Pooled Estimates by " + r.name;
    levels.conditions = r.separate ? "each level pooled on its own"
                                   : "one between-study covariance shared by all levels";
    // The two slope rows come before the level rows, and only when both slopes exist; each row's
    // interval is the slope's lower and upper limits.
    if (r.slopeSensitivity && r.slopeSpecificity) {
        for (const auto& [what, s] : {std::pair{"Slope, logit sensitivity", *r.slopeSensitivity},
                                      std::pair{"Slope, logit specificity", *r.slopeSpecificity}}) {
            ResultRow row = PoolEstimateRow(what, {s.estimate, s.lower, s.upper}, model + ", Wald",
                                            "SE " + FormatResultNumber(s.se) + ", p " +
                                                FormatResultNumber(s.p, NumberRule::PValue));
            levels.rows.push_back(row);
        }
    }
    for (const CovariateLevel& l : r.levels) {
        // A copy, so that a continuous level's label can be rewritten without changing r; a level
        // named "mean" is shown as "at the mean " followed by its formatted value.
        CovariateLevel shown = l;
        if (r.kind == CovariateKind::Continuous) {
            shown.level = "at the " + l.level + " " + FormatResultNumber(l.value);
        }
        AddLevelRows(levels, shown, model);
    }
    tables.push_back(levels);
    if (!r.comparisons.empty()) {
        ResultTable comparisons;
        comparisons.key = "covariateComparisons";
        comparisons.heading = "Levels against the Baseline " + Quoted(r.baseline);
        comparisons.conditions = r.separate ? "from the levels' own fits"
                                            : "from the shared model's fit";
        // For each level the sensitivity rows come before the specificity rows.
        for (const CovariateComparison& c : r.comparisons) {
            AddComparisonRows(comparisons, c, r.baseline, true);
            AddComparisonRows(comparisons, c, r.baseline, false);
        }
        tables.push_back(comparisons);
    }
    ResultTable tests;
    tests.key = "covariateTests";
    tests.heading = "Tests of the Covariate and Heterogeneity";
    tests.limitColumns = false;
    // Without tests the conditions say why, and the heterogeneity rows below are still added.
    if (r.tests) {
        const std::string kind = r.tests->kind == CovariateTestKind::Wald
                                     ? "Wald chi-squared (REML)"
                                     : "likelihood-ratio chi-squared";
        tests.conditions = kind;
        tests.rows.push_back(
            PoolValueRow("Covariate on both logits", r.tests->both.statistic, kind,
                         TestNote(r.tests->both)));
        tests.rows.push_back(PoolValueRow("Covariate on logit sensitivity",
                                          r.tests->sensitivity.statistic, kind,
                                          TestNote(r.tests->sensitivity)));
        tests.rows.push_back(PoolValueRow("Covariate on logit specificity",
                                          r.tests->specificity.statistic, kind,
                                          TestNote(r.tests->specificity)));
    } else {
        tests.conditions = "no test of the covariate: each level is pooled on its own";
    }
    // Adds three rows for one fit: both between-study variances and the correlation.
    const auto heterogeneity = [&](const std::string& when, const BivariateFit& f) {
        tests.rows.push_back(PoolValueRow("Between-study variance, logit sensitivity, " + when,
                                          f.tau2Se, model));
        tests.rows.push_back(PoolValueRow("Between-study variance, logit specificity, " + when,
                                          f.tau2Sp, model));
        tests.rows.push_back(PoolValueRow("Correlation, " + when, f.rho, model));
    };
    // For a shared model the fit with the covariate comes first, then the fit without it.
    if (!r.separate) {
        heterogeneity("with the covariate", r.withCovariate);
    }
    heterogeneity("without the covariate", r.pooling.fit);
    tables.push_back(tests);
    return tables;
}

// Takes the pooling's table of studies and appends each study's covariate value to the notes of
// two consecutive rows.
ResultTable CovariateStudiesTable(const CovariateResult& r) {
    ResultTable t = PoolStudiesTable(r.pooling);
    t.conditions += "; " + r.name + " in the note";
    std::size_t row = 0;
    // The loop stops when the values run out or fewer than two rows remain: with 3 values and 6
    // rows, rows 0–1, 2–3 and 4–5 each get one value, and any further values are left out.
    for (std::size_t i = 0; i < r.values.size() && row + 1 < t.rows.size(); ++i, row += 2) {
        t.rows[row].note += "; " + r.name + " " + r.values[i];
        t.rows[row + 1].note += "; " + r.name + " " + r.values[i];
    }
    return t;
}

}  // namespace kelvara
