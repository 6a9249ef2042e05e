// The pooling's result tables and its JSON object.
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "kelvara/pool.h"
#include "kelvara/report_json.h"
#include "pool_report_parts.h"

namespace kelvara {

namespace {

std::string ModelText(PoolModel model) {
    return model == PoolModel::Reitsma
               ? "bivariate normal model (Reitsma et al. 2005), REML"
               : "bivariate binomial GLMM (Chu & Cole 2006), maximum likelihood";
}

// Only NaN becomes "-"; infinities stay numbers.
ResultCell Number(double v) {
    if (std::isnan(v)) {
        return ResultCell::Text("-");
    }
    return ResultCell::Number(v);
}

ResultRow EstimateRow(std::string label, const PoolEstimate& e, std::string method,
                      std::string note = "") {
    ResultRow row;
    row.label = std::move(label);
    row.estimate = Number(e.estimate);
    // Limits are written when at least one is defined. When both are NaN, the limit cells are left
    // as the row's defaults.
    if (!std::isnan(e.lower) || !std::isnan(e.upper)) {
        row.lower = Number(e.lower);
        row.upper = Number(e.upper);
    }
    row.method = std::move(method);
    row.note = std::move(note);
    return row;
}

ResultRow ValueRow(std::string label, double v, std::string method, std::string note = "") {
    ResultRow row;
    row.label = std::move(label);
    row.estimate = Number(v);
    row.method = std::move(method);
    row.note = std::move(note);
    return row;
}

std::string Count(double v) {
    return FormatResultNumber(v, NumberRule::Whole);
}

// The SE is the square root of the variance; a NaN variance gives "SE -".
std::string SeNote(double variance) {
    return "SE " +
           (std::isnan(variance) ? std::string("-") : FormatResultNumber(std::sqrt(variance)));
}

// Gives heterogeneity as text, e.g. "tau^2 = ..., Q = ..., p = ..., I^2 = ...%", with p in the
// p-value format.
std::string UnivariateNote(const UnivariatePool& u) {
    return "tau^2 = " + FormatResultNumber(u.tau2) + ", Q = " + FormatResultNumber(u.q) +
           ", p = " + FormatResultNumber(u.qP, NumberRule::PValue) +
           ", I^2 = " + FormatResultNumber(u.i2) + "%";
}

void AppendEstimate(std::string& out, const PoolEstimate& e) {
    out += '{';
    AppendJsonNumberMembers(out, {{"estimate", e.estimate}, {"lower", e.lower}, {"upper", e.upper}});
    out += '}';
}

void AppendUnivariate(std::string& out, const UnivariatePool& u) {
    out += '{';
    AppendJsonNumberMembers(out, {{"estimate", u.ratio.estimate},
                              {"lower", u.ratio.lower},
                              {"upper", u.ratio.upper},
                              {"tau2", u.tau2},
                              {"q", u.q},
                              {"qP", u.qP},
                              {"i2", u.i2}});
    out += '}';
}

// Writes the members "studies", "excluded" and "notes" with no enclosing braces and no trailing
// comma. The caller supplies both, in the error and success objects alike.
void AppendStudies(std::string& out, const PoolResult& r) {
    out += "\"studies\":[";
    for (std::size_t i = 0; i < r.studies.size(); ++i) {
        const PoolStudyResult& s = r.studies[i];
        // Only the first element goes without a leading comma; the same pattern is used for
        // excluded rows and notes.
        out += i == 0 ? "{" : ",{";
        out += "\"line\":" + std::to_string(s.study.line) + ",\"id\":";
        AppendJsonString(out, s.study.id);
        for (const auto& [name, v] : {std::pair<const char*, double>{"a", s.study.a},
                                      {"b", s.study.b},
                                      {"c", s.study.c},
                                      {"d", s.study.d}}) {
            out += ',';
            AppendJsonMember(out, name, v);
        }
        out += ",\"sensitivity\":";
        AppendEstimate(out, s.sensitivity);
        out += ",\"specificity\":";
        AppendEstimate(out, s.specificity);
        out += '}';
    }
    out += "],\"excluded\":[";
    for (std::size_t i = 0; i < r.excluded.size(); ++i) {
        out += i == 0 ? "{" : ",{";
        out += "\"line\":" + std::to_string(r.excluded[i].line) + ",\"id\":";
        AppendJsonString(out, r.excluded[i].id);
        out += ",\"reason\":";
        AppendJsonString(out, r.excluded[i].reason);
        out += '}';
    }
    out += "],\"notes\":[";
    for (std::size_t i = 0; i < r.notes.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        AppendJsonString(out, r.notes[i]);
    }
    out += "]";
}

// Writes the "pooled" member: the five summary estimates, both logits with their SEs, the
// covariance parameters, the HSROC values, the log-likelihood, the iteration count and the
// converged flag.
void AppendPooled(std::string& out, const PoolResult& r) {
    const BivariateFit& f = r.fit;
    const PooledSummary& s = r.summary;
    out += "\"pooled\":{\"sensitivity\":";
    AppendEstimate(out, s.sensitivity);
    out += ",\"specificity\":";
    AppendEstimate(out, s.specificity);
    out += ",\"lrPositive\":";
    AppendEstimate(out, s.lrPositive);
    out += ",\"lrNegative\":";
    AppendEstimate(out, s.lrNegative);
    out += ",\"dor\":";
    AppendEstimate(out, s.dor);
    out += ",\"logitSensitivity\":{";
    // The SE is sqrt of var1, so a NaN variance gives a NaN "se".
    AppendJsonNumberMembers(out, {{"estimate", f.mu1}, {"se", std::sqrt(f.var1)}});
    out += "},\"logitSpecificity\":{";
    AppendJsonNumberMembers(out, {{"estimate", f.mu2}, {"se", std::sqrt(f.var2)}});
    out += "},";
    AppendJsonNumberMembers(out, {{"covariance", f.cov12},
                              {"tau2Sensitivity", f.tau2Se},
                              {"tau2Specificity", f.tau2Sp},
                              {"rho", f.rho}});
    out += ",\"hsroc\":{";
    AppendJsonNumberMembers(out, {{"Lambda", r.hsroc.lambda},
                              {"Theta", r.hsroc.theta},
                              {"beta", r.hsroc.beta},
                              {"sigma2theta", r.hsroc.sigma2theta},
                              {"sigma2alpha", r.hsroc.sigma2alpha}});
    out += "},";
    AppendJsonMember(out, "logLikelihood", f.logLikelihood);
    out += ",\"iterations\":" + std::to_string(f.iterations);
    out += std::string(",\"converged\":") + (f.converged ? "true" : "false") + "}";
}

}  // namespace

namespace pool_detail {

// These pass calls straight through to the anonymous-namespace helpers, so the covariate's tables
// and JSON format numbers and rows exactly as the pooling's do.
std::string PoolModelText(PoolModel model) {
    return ModelText(model);
}
ResultCell PoolNumberCell(double v) {
    return Number(v);
}
ResultRow PoolEstimateRow(std::string label, const PoolEstimate& e, std::string method,
                          std::string note) {
    return EstimateRow(std::move(label), e, std::move(method), std::move(note));
}
ResultRow PoolValueRow(std::string label, double v, std::string method, std::string note) {
    return ValueRow(std::move(label), v, std::move(method), std::move(note));
}
void AppendPoolEstimate(std::string& out, const PoolEstimate& e) {
    AppendEstimate(out, e);
}
void AppendPooledMember(std::string& out, const PoolResult& r) {
    AppendPooled(out, r);
}

}  // namespace pool_detail

ResultTable PooledEstimatesTable(const PoolResult& r) {
    ResultTable t;
    t.key = "pooled";
    t.heading = "Pooled Estimates";
    // When the pooling failed, the table has its error as conditions and no rows.
    if (!r.ok) {
        t.conditions = r.error;
        return t;
    }
    // Example: "bivariate normal model (Reitsma et al. 2005), REML, 12 studies, level 95%".
    t.conditions = ModelText(r.model) + ", " + std::to_string(r.studies.size()) +
                   " studies, level " + LevelPercentText(r.level) + "%";
    // The short label fills the method column. Proportions use logit limits and the ratios use the
    // delta method.
    const std::string model = r.model == PoolModel::Reitsma ? "Reitsma REML" : "GLMM ML";
    const std::string logit = model + ", logit +/- z SE";
    const std::string delta = model + ", delta method";
    const BivariateFit& f = r.fit;
    t.rows.push_back(EstimateRow("Sensitivity", r.summary.sensitivity, logit));
    t.rows.push_back(EstimateRow("Specificity", r.summary.specificity, logit));
    t.rows.push_back(EstimateRow("LR(+)", r.summary.lrPositive, delta));
    t.rows.push_back(EstimateRow("LR(-)", r.summary.lrNegative, delta));
    t.rows.push_back(EstimateRow("Diagnostic odds ratio", r.summary.dor, delta));
    t.rows.push_back(ValueRow("logit sensitivity", f.mu1, model, SeNote(f.var1)));
    t.rows.push_back(ValueRow("logit specificity", f.mu2, model, SeNote(f.var2)));
    t.rows.push_back(ValueRow("Between-study variance, logit sensitivity", f.tau2Se, model));
    t.rows.push_back(ValueRow("Between-study variance, logit specificity", f.tau2Sp, model));
    // The note appears only when the fit held the correlation by design.
    t.rows.push_back(ValueRow("Correlation", f.rho, model, f.rhoHeld ? "held at 0" : ""));
    const std::string harbord = "from the bivariate fit (Harbord et al. 2007)";
    t.rows.push_back(ValueRow("HSROC Lambda", r.hsroc.lambda, harbord));
    t.rows.push_back(ValueRow("HSROC Theta", r.hsroc.theta, harbord));
    t.rows.push_back(ValueRow("HSROC beta", r.hsroc.beta, harbord));
    t.rows.push_back(ValueRow("HSROC sigma^2 theta", r.hsroc.sigma2theta, harbord));
    t.rows.push_back(ValueRow("HSROC sigma^2 alpha", r.hsroc.sigma2alpha, harbord));
    // The label depends on the model because Reitsma is fitted by REML. The note reads e.g. "37
    // iterations, not converged".
    t.rows.push_back(ValueRow(
        r.model == PoolModel::Reitsma ? "Restricted log-likelihood" : "Log-likelihood",
        f.logLikelihood, model,
        std::to_string(f.iterations) + " iterations" + (f.converged ? "" : ", not converged")));
    const std::string dl = "DerSimonian-Laird, univariate";
    t.rows.push_back(
        EstimateRow("DOR, univariate", r.univariateDor.ratio, dl, UnivariateNote(r.univariateDor)));
    t.rows.push_back(EstimateRow("LR(+), univariate", r.univariateLrPositive.ratio, dl,
                                 UnivariateNote(r.univariateLrPositive)));
    t.rows.push_back(EstimateRow("LR(-), univariate", r.univariateLrNegative.ratio, dl,
                                 UnivariateNote(r.univariateLrNegative)));
    return t;
}

// Each kept study gets two rows, labelled by id or "line N", and each excluded study then gets one
// row with only a label and a "left out:" note. The method column is turned off.
ResultTable PoolStudiesTable(const PoolResult& r) {
    ResultTable t;
    t.key = "studies";
    t.heading = "Studies";
    t.conditions = "sensitivity a / (a + c), specificity d / (b + d), " +
                   IntervalsSettingsLine({r.level, r.method});
    t.methodColumn = false;
    for (const PoolStudyResult& s : r.studies) {
        const std::string id =
            s.study.id.empty() ? "line " + std::to_string(s.study.line) : s.study.id;
        // The note gives the counts, e.g. "45 / 50" for a 45 and c 5.
        t.rows.push_back(EstimateRow(id + " sensitivity", s.sensitivity, "",
                                     Count(s.study.a) + " / " + Count(s.study.a + s.study.c)));
        t.rows.push_back(EstimateRow(id + " specificity", s.specificity, "",
                                     Count(s.study.d) + " / " + Count(s.study.b + s.study.d)));
    }
    for (const PoolExclusion& e : r.excluded) {
        ResultRow row;
        row.label = e.id.empty() ? "line " + std::to_string(e.line) : e.id;
        row.note = "left out: " + e.reason;
        t.rows.push_back(row);
    }
    return t;
}

// A failed pooling gives {"error", studies, excluded, notes} with no model, level or pooled
// members. A successful one gives model, level, the study lists, pooled, univariate and
// leaveOneOut. leaveOneOut is an empty array when it was not asked for. Both forms end with '}'
// and no newline.
void AppendPoolJson(std::string& out, const PoolResult& r) {
    if (!r.ok) {
        out += "{\"error\":";
        AppendJsonString(out, r.error);
        out += ',';
        AppendStudies(out, r);
        out += "}";
        return;
    }
    out += "{\"model\":";
    AppendJsonString(out, PoolModelName(r.model));
    out += ',';
    AppendJsonMember(out, "level", r.level);
    out += ',';
    AppendStudies(out, r);
    out += ',';
    AppendPooled(out, r);
    out += ",\"univariate\":{\"dor\":";
    AppendUnivariate(out, r.univariateDor);
    out += ",\"lrPositive\":";
    AppendUnivariate(out, r.univariateLrPositive);
    out += ",\"lrNegative\":";
    AppendUnivariate(out, r.univariateLrNegative);
    // Each leave-one-out entry has the id of the study left out. Its NaN limits come out however
    // AppendJsonNumberMembers writes NaN.
    out += "},\"leaveOneOut\":[";
    for (std::size_t i = 0; i < r.leaveOneOut.size(); ++i) {
        out += i == 0 ? "{\"id\":" : ",{\"id\":";
        AppendJsonString(out, r.leaveOneOut[i].id);
        out += ",\"sensitivity\":";
        AppendEstimate(out, r.leaveOneOut[i].sensitivity);
        out += ",\"specificity\":";
        AppendEstimate(out, r.leaveOneOut[i].specificity);
        out += '}';
    }
    out += "]}";
}

std::string PoolJson(const PoolResult& result) {
    std::string out;
    AppendPoolJson(out, result);
    return out;
}

}  // namespace kelvara
