// Pooling the studies: who is left out and why, the chosen model's fit, its
// summaries, the univariate pooling and leave-one-out.
#include <cmath>
#include <limits>

#include "../common/portable_math.h"
#include "pool_internal.h"

namespace kelvara {

namespace {

// NaN marks a leave-one-out estimate whose refit was not made or did not succeed; the report's
// Number writes NaN as "-".
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string StudyName(const PoolStudy& s) {
    if (!s.id.empty()) {
        return "study \"" + s.id + "\"";
    }
    return s.line > 0 ? "the study on line " + std::to_string(s.line) : "a study";
}

// Why a study cannot be pooled, or "" when it can.
std::string ExclusionReason(const PoolStudy& s) {
    // PoolStudies checks the counts with ValidCount before this, so a sum of 0 here means both
    // cells are 0. When both sides are empty, the study gets one combined reason. The empty string
    // returned at the end means the study is kept.
    const bool noDiseased = s.a + s.c == 0;
    const bool noHealthy = s.b + s.d == 0;
    if (noDiseased && noHealthy) {
        return "no diseased and no non-diseased (all counts 0)";
    }
    if (noDiseased) {
        return "no diseased (a + c = 0): its sensitivity is not defined";
    }
    if (noHealthy) {
        return "no non-diseased (b + d = 0): its specificity is not defined";
    }
    return "";
}

// NaN and the infinities fail isfinite, and negatives fail the second test. Fractional counts
// pass.
bool ValidCount(double v) {
    return std::isfinite(v) && v >= 0;
}

// For either model, fewer than four studies holds the correlation at 0. `start` is the optimum to
// begin from (leave-one-out passes the full fit). With nullptr, the fitter chooses its own start.
BivariateFit Fit(std::span<const StudyCounts> counts, const PoolOptions& options,
                 const BivariateFit* start) {
    const bool hold = counts.size() < 4;
    if (options.model == PoolModel::Reitsma) {
        return FitReitsma(counts, hold, start);
    }
    GlmmOptions glmm;
    glmm.nodes = options.quadratureNodes;
    glmm.holdCorrelation = hold;
    glmm.start = start;
    return FitGlmm(counts, glmm);
}

// One study's log ratio and its variance, 0.5 added to each cell when one is 0.
struct LogRatios {
    // dor is the log diagnostic odds ratio, pos the log LR(+) and neg the log LR(-), each with its
    // variance.
    double dor, dorVar, pos, posVar, neg, negVar;
};
// The 0.5 goes into all four cells when any one of them is 0, so every log and reciprocal below is
// finite. Example: tp 10, fp 0, fn 2, tn 20 becomes 10.5, 0.5, 2.5, 20.5, so dor =
// log(10.5*20.5/(0.5*2.5)) = log 172.2. Excluded studies never get here, so a + cc and b + d are
// above 0.
LogRatios StudyLogRatios(const StudyCounts& c) {
    const bool zero = c.tp == 0 || c.fp == 0 || c.fn == 0 || c.tn == 0;
    const double add = zero ? 0.5 : 0.0;
    const double a = c.tp + add;
    const double b = c.fp + add;
    const double cc = c.fn + add;
    const double d = c.tn + add;
    LogRatios r;
    r.dor = Log(a * d / (b * cc));
    r.dorVar = 1 / a + 1 / b + 1 / cc + 1 / d;
    r.pos = Log((a / (a + cc)) / (b / (b + d)));
    r.posVar = 1 / a - 1 / (a + cc) + 1 / b - 1 / (b + d);
    r.neg = Log((cc / (a + cc)) / (d / (b + d)));
    r.negVar = 1 / cc - 1 / (a + cc) + 1 / d - 1 / (b + d);
    return r;
}

// Each study adds one entry to each of three parallel lists: index 0 for DOR, 1 for LR(+), 2 for
// LR(-). Each list is then pooled on its own by DerSimonian-Laird. result.level must already be
// set.
void PoolUnivariate(std::span<const StudyCounts> counts, PoolResult& result) {
    std::vector<double> y[3];
    std::vector<double> v[3];
    for (const StudyCounts& c : counts) {
        const LogRatios r = StudyLogRatios(c);
        y[0].push_back(r.dor);
        v[0].push_back(r.dorVar);
        y[1].push_back(r.pos);
        v[1].push_back(r.posVar);
        y[2].push_back(r.neg);
        v[2].push_back(r.negVar);
    }
    result.univariateDor = DerSimonianLaird(y[0], v[0], result.level);
    result.univariateLrPositive = DerSimonianLaird(y[1], v[1], result.level);
    result.univariateLrNegative = DerSimonianLaird(y[2], v[2], result.level);
}

// The entries follow result.studies, whose order matches counts because PoolStudies pushes to both
// together. result.fit and result.level must be set first. Each call writes only entry i and works
// on its own copy of the counts. Entries stay NaN when fewer than two studies remain or the refit
// fails. With two studies, for example, every entry stays NaN. With fewer than four remaining, Fit
// holds the correlation at 0.
void LeaveEachOut(std::span<const StudyCounts> counts, const PoolOptions& options,
                  PoolResult& result) {
    result.leaveOneOut.assign(counts.size(), LeaveOneOut{});
    // Each refit starts from the full fit's optimum, on a core of its own.
    pool_detail::ForEachIndex(counts.size(), [&](std::size_t i) {
        std::vector<StudyCounts> rest(counts.begin(), counts.end());
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
        LeaveOneOut& entry = result.leaveOneOut[i];
        entry.id = result.studies[i].study.id;
        entry.sensitivity = entry.specificity = {kNaN, kNaN, kNaN};
        if (rest.size() >= 2) {
            const BivariateFit fit = Fit(rest, options, &result.fit);
            if (fit.ok) {
                const PooledSummary s = SummarizeFit(fit, result.level);
                entry.sensitivity = s.sensitivity;
                entry.specificity = s.specificity;
            }
        }
    });
}

// The notes go in a fixed order: held correlation, a margin where every study agrees, the fitter's
// own notes, non-convergence, then the univariate caveat. result.fit must be set.
void AddModelNotes(const std::vector<StudyCounts>& counts, PoolResult& result) {
    if (counts.size() < 4) {
        result.notes.push_back("with " + std::to_string(counts.size()) +
                               " studies the correlation of logit sensitivity and logit "
                               "specificity is held at 0; it is estimated from four studies on");
    }
    // An infinite logit: every study has the proportion 1 (or 0).
    const auto allAlike = [&result](double logit, const std::string& name) {
        if (std::isinf(logit)) {
            const std::string value = logit > 0 ? "1" : "0";
            result.notes.push_back("every study has " + name + " " + value + ": the summary " +
                                   name + " is " + value + ", without an interval");
        }
    };
    allAlike(result.fit.mu1, "sensitivity");
    allAlike(result.fit.mu2, "specificity");
    for (const std::string& note : result.fit.notes) {
        result.notes.push_back(note);
    }
    if (!result.fit.converged) {
        result.notes.emplace_back(
            "the fit did not meet its convergence test; the estimates are the best found");
    }
    result.notes.emplace_back(
        "the univariate DerSimonian-Laird pooling of the ratios is secondary to the bivariate "
        "summary");
}

}  // namespace

// ReadPoolOptions compares a request's "model" against these same strings, so renaming one changes
// which requests are accepted.
std::string_view PoolModelName(PoolModel model) {
    return model == PoolModel::Reitsma ? "reitsma" : "glmm";
}

// The steps are: check the options, check and sort each study, require two usable studies, fit,
// then add summaries, notes, univariate pooling and leave-one-out. On any error, ok stays false
// and error is set. The studies and exclusions gathered so far are kept for the report.
PoolResult PoolStudies(std::span<const PoolStudy> studies, const PoolOptions& options) {
    PoolResult result;
    result.model = options.model;
    result.level = options.intervals.level;
    result.method = options.intervals.method;
    if (!IsValidLevel(options.intervals.level) || options.quadratureNodes < 1) {
        result.error = "the options are not valid";
        return result;
    }
    std::vector<StudyCounts> counts;
    for (const PoolStudy& s : studies) {
        // One bad count fails the whole pooling instead of excluding the study. Both lists are
        // cleared so no partial list is reported.
        if (!ValidCount(s.a) || !ValidCount(s.b) || !ValidCount(s.c) || !ValidCount(s.d)) {
            result.error = StudyName(s) + ": every count must be a finite number, not negative";
            result.studies.clear();
            result.excluded.clear();
            return result;
        }
        const std::string reason = ExclusionReason(s);
        if (!reason.empty()) {
            result.excluded.push_back({s.line, s.id, reason});
            continue;
        }
        PoolStudyResult row;
        row.study = s;
        // The denominators are non-zero because studies with a + c or b + d equal to 0 were
        // excluded above. For example, a 45 and c 5 give sensitivity 0.9.
        const Limits se = ProportionInterval(s.a, s.a + s.c, options.intervals);
        const Limits sp = ProportionInterval(s.d, s.b + s.d, options.intervals);
        row.sensitivity = {s.a / (s.a + s.c), se.lower, se.upper};
        row.specificity = {s.d / (s.b + s.d), sp.lower, sp.upper};
        result.studies.push_back(row);
        // counts and result.studies grow together, so index i names the same study in both;
        // LeaveEachOut relies on this.
        counts.push_back({s.a, s.b, s.c, s.d});
    }
    if (counts.size() < 2) {
        // For example, three rows with two excluded give "(1 usable of 3)".
        result.error = "fewer than two studies can be pooled (" + std::to_string(counts.size()) +
                       " usable of " + std::to_string(studies.size()) + ")";
        return result;
    }
    result.fit = Fit(counts, options, nullptr);
    if (!result.fit.ok) {
        result.error = "the model could not be fitted";
        return result;
    }
    // ok is set once the fit succeeds; the steps after it report through NaNs and notes, not
    // errors.
    result.ok = true;
    result.summary = SummarizeFit(result.fit, result.level);
    result.hsroc = HsrocFromBivariate(result.fit);
    AddModelNotes(counts, result);
    PoolUnivariate(counts, result);
    if (options.leaveOneOut) {
        LeaveEachOut(counts, options, result);
    }
    return result;
}

}  // namespace kelvara
