// Pooling with a covariate: the shared model's fit (or each level's own),
// the levels' summaries, the comparisons with the baseline, the slopes and
// the tests of the covariate.
#include <algorithm>
#include <cmath>
#include <limits>

#include "covariate_internal.h"
#include "kelvara/interval_methods.h"

namespace kelvara {

namespace {

using covariate_detail::Contrasts;
using covariate_detail::Plan;
using pool_detail::Matrix;
using pool_detail::RegressionDesign;
using pool_detail::RegressionFit;
using pool_detail::RegressionOptions;
using pool_detail::Vector;

// Fits a diagnostic-accuracy pooling with a covariate and builds each level's result from it.
// PoolWithCovariate builds a Plan and pools the kept studies without the covariate. It then takes
// one of three paths: a single categorical level copies that pooling; a separate analysis pools
// each level on its own with PoolStudies; and the shared path builds a Design, fits a Reitsma
// regression and, for GLMM, refits from that result. The shared fit's fixed effects fill
// Contrasts, which give each level's fit, the comparisons with the baseline, the slopes and the
// Wald or likelihood-ratio tests. AddNotes runs last, on the finished result.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The limit of the level's logit (pool_detail::MarginLimit), or 0.
double LevelLimit(const Plan& plan, std::size_t level, bool sensitivity) {
    // Gathers the counts of the pooled studies on this level. plan.counts and plan.levelOf run in
    // step, with one entry per pooled study.
    std::vector<StudyCounts> studies;
    for (std::size_t i = 0; i < plan.counts.size(); ++i) {
        if (plan.levelOf[i] == level) {
            studies.push_back(plan.counts[i]);
        }
    }
    return pool_detail::MarginLimit(studies, sensitivity);
}

// The shared model's design and what it holds: per margin, a reference level
// (the baseline unless its logit is infinite) and a column for each other
// level; a level whose logit is infinite (GLMM only) has its column held and
// its studies' margin left out.
struct Design {
    // Per pooled study there is one row for each margin. An empty row puts the study on the
    // reference level, so only the intercept applies to it.
    RegressionDesign design;
    // heldBeta has one flag per coefficient, sensitivity columns first and then specificity ones.
    // The drop lists have one flag per pooled study and margin.
    RegressionOptions options;
    Contrasts contrasts;  // the levels' contrasts; fixed effects filled in later
};

// Picks the level the intercept stands for. This is the baseline when its logit is finite,
// otherwise the first level with a finite logit, and the baseline again when every level is
// infinite. With infinite = {+inf, 0, 0} and baseline 0, it returns 1.
std::size_t ReferenceLevel(const std::vector<double>& infinite, std::size_t baseline) {
    if (infinite[baseline] == 0) {
        return baseline;
    }
    for (std::size_t i = 0; i < infinite.size(); ++i) {
        if (infinite[i] == 0) {
            return i;
        }
    }
    return baseline;
}

// Fixed effects are ordered mu1, mu2, then p sensitivity coefficients, then p specificity
// coefficients, so size is 2 + 2p. With 3 levels, p is 2 and size is 6.
Design CategoricalDesign(const Plan& plan, bool glmm) {
    const std::size_t k = plan.levels.size();
    const int p = static_cast<int>(k) - 1;
    Design d;
    d.design.columns = p;
    const Eigen::Index size = 2 + 2 * p;
    d.options.heldBeta.assign(static_cast<std::size_t>(2 * p), false);
    d.contrasts.levels.resize(k);
    // Each margin picks its own reference and columns, so one level can be the reference for
    // sensitivity but not for specificity.
    for (const bool sensitivity : {true, false}) {
        std::vector<double> infinite(k, 0.0);
        // Only GLMM looks for infinite logits. For the Reitsma model every entry stays 0, so the
        // reference is always the baseline.
        for (std::size_t l = 0; l < k && glmm; ++l) {
            infinite[l] = LevelLimit(plan, l, sensitivity);
        }
        const std::size_t reference = ReferenceLevel(infinite, plan.baseline);
        std::vector<int> column(k, -1);
        int next = 0;
        // Columns number the non-reference levels in order. With 3 levels and reference 1, levels
        // 0 and 2 get columns 0 and 1.
        for (std::size_t l = 0; l < k; ++l) {
            if (l != reference) {
                column[l] = next++;
            }
        }
        const int offset = sensitivity ? 0 : p;
        for (std::size_t l = 0; l < k; ++l) {
            Contrasts::Logits& logits = d.contrasts.levels[l];
            Vector c = Vector::Zero(size);
            // The margin's intercept (index 0 or 1) enters every level's contrast. A non-reference
            // level also adds its coefficient at 2 + offset + column.
            c(sensitivity ? 0 : 1) = 1;
            if (column[l] >= 0) {
                c(2 + offset + column[l]) = 1;
                // A column is held only when its level's logit is infinite and the reference's
                // logit is finite. When the reference itself is infinite, nothing is held or
                // dropped for that margin.
                d.options.heldBeta[static_cast<std::size_t>(offset + column[l])] =
                    infinite[l] != 0 && infinite[reference] == 0;
            }
            (sensitivity ? logits.c1 : logits.c2) = c;
            (sensitivity ? logits.infinite1 : logits.infinite2) = infinite[l];
        }
        auto& rows = sensitivity ? d.design.sensitivity : d.design.specificity;
        auto& drop = sensitivity ? d.options.dropSensitivity : d.options.dropSpecificity;
        // Adds one row and one drop flag per pooled study, in plan order, so the rows and drop
        // flags line up with plan.counts.
        for (const std::size_t l : plan.levelOf) {
            rows.push_back(column[l] >= 0 ? pool_detail::DesignRow{{column[l], 1.0}}
                                          : pool_detail::DesignRow{});
            drop.push_back(infinite[l] != 0 && infinite[reference] == 0);
        }
    }
    return d;
}

// A continuous covariate centred on its mean; the "levels" are its mean,
// lowest and highest values.
Design ContinuousDesign(const Plan& plan, double mean, std::span<const double> at) {
    Design d;
    d.design.columns = 1;
    // Each study's centred value fills the single column of both margins, so the intercepts are
    // the logits at the mean.
    for (const double x : plan.numbers) {
        d.design.sensitivity.push_back({{0, x - mean}});
        d.design.specificity.push_back({{0, x - mean}});
    }
    // Each point v gives logit Se = mu1 + (v - mean) * slope. With mean 10 and v = 14, c1 = (1, 0,
    // 4, 0) and c2 = (0, 1, 0, 4).
    for (const double v : at) {
        Contrasts::Logits logits;
        logits.c1 = Vector::Zero(4);
        logits.c2 = Vector::Zero(4);
        logits.c1(0) = 1;
        logits.c1(2) = v - mean;
        logits.c2(1) = 1;
        logits.c2(3) = v - mean;
        d.contrasts.levels.push_back(logits);
    }
    return d;
}

// The fixed effects and their covariance from a fit; an infinite intercept
// (every study alike) enters as 0, the levels marking it.
void SetFixedEffects(Contrasts& k, const RegressionFit& r) {
    // q counts the two intercepts plus every coefficient, which matches the index layout the
    // contrasts were built on.
    const Eigen::Index q = 2 + r.beta.size();
    k.fixed = Vector::Zero(q);
    k.fixed(0) = std::isfinite(r.fit.mu1) ? r.fit.mu1 : 0.0;
    k.fixed(1) = std::isfinite(r.fit.mu2) ? r.fit.mu2 : 0.0;
    k.fixed.tail(r.beta.size()) = r.beta;
    // A covariance of any other shape becomes an all-NaN matrix, so every variance read from it is
    // NaN.
    k.covariance = r.covariance.size() == q * q ? r.covariance : Matrix::Constant(q, q, kNaN);
    // An infinite intercept overrides each level's own marker for that margin. The 0 in fixed is
    // then never read for those logits.
    for (Contrasts::Logits& l : k.levels) {
        if (std::isinf(r.fit.mu1)) {
            l.infinite1 = r.fit.mu1;
        }
        if (std::isinf(r.fit.mu2)) {
            l.infinite2 = r.fit.mu2;
        }
    }
}

// The level's pooled result from the shared fit: the pooling's shape, with
// the level's studies.
PoolResult LevelResult(const CovariateResult& result, const BivariateFit& shared,
                       const Contrasts& k, std::size_t level, const std::vector<bool>& members) {
    PoolResult r;
    r.ok = true;
    r.model = result.pooling.model;
    r.level = result.pooling.level;
    r.method = result.pooling.method;
    // Keeps the pooled studies flagged in members, taken by their index in result.pooling.studies.
    // The continuous points pass all flags true.
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (members[i]) {
            r.studies.push_back(result.pooling.studies[i]);
        }
    }
    // The level's fit is the shared fit with its means and their (co)variances replaced by the
    // level's contrasts. The summary and HSROC are then derived from that fit.
    r.fit = covariate_detail::LevelFit(shared, k, level);
    r.summary = SummarizeFit(r.fit, r.level);
    r.hsroc = HsrocFromBivariate(r.fit);
    return r;
}

// Tests whether the chosen coefficients are all zero. The statistic is b' C^-1 b, where C is their
// block of the covariance, and it is referred to chi-squared with one degree of freedom per entry.
CovariateTest WaldTest(const RegressionFit& r, const std::vector<Eigen::Index>& entries) {
    CovariateTest t;
    const auto m = static_cast<Eigen::Index>(entries.size());
    Vector b(m);
    Matrix c(m, m);
    for (Eigen::Index i = 0; i < m; ++i) {
        b(i) = r.beta(entries[static_cast<std::size_t>(i)]);
        for (Eigen::Index j = 0; j < m; ++j) {
            // Coefficients come after the two intercepts in the covariance, hence the offset of 2.
            c(i, j) = r.covariance(2 + entries[static_cast<std::size_t>(i)],
                                   2 + entries[static_cast<std::size_t>(j)]);
        }
    }
    t.df = static_cast<double>(m);
    // The Cholesky factor both detects a covariance that is not positive definite and solves C x =
    // b. A failed factor or any non-finite entry leaves the statistic and p as NaN.
    const Eigen::LLT<Matrix> llt(c);
    if (llt.info() != Eigen::Success || !c.allFinite()) {
        t.statistic = t.p = kNaN;
        t.notDefined = "the covariance of the coefficients is not positive definite";
        return t;
    }
    t.statistic = b.dot(llt.solve(b));
    t.p = covariate_detail::ChiSquaredUpperP(t.statistic, t.df);
    return t;
}

// Uses twice the log-likelihood gain of the full fit over the null, referred to chi-squared with
// df degrees of freedom. If either fit failed, the result is NaN with a reason.
CovariateTest LikelihoodRatioTest(const BivariateFit& full, const BivariateFit& null,
                                  double df) {
    CovariateTest t;
    t.df = df;
    if (!full.ok || !null.ok) {
        t.statistic = t.p = kNaN;
        t.notDefined = "a fit failed";
        return t;
    }
    // Clamped at 0, since a null refit can end slightly above the full fit and the chi-squared p
    // needs a non-negative statistic.
    t.statistic = std::max(0.0, 2 * (full.logLikelihood - null.logLikelihood));
    t.p = covariate_detail::ChiSquaredUpperP(t.statistic, t.df);
    return t;
}

// The likelihood-ratio tests: the model without the covariate is the
// pooling's; the covariate held off one logit at a time, each refit started
// from the full fit's optimum and run on its own core.
CovariateTests GlmmTests(const Plan& plan, const Design& d, const RegressionFit& full,
                         const BivariateFit& without, int nodes) {
    const int p = d.design.columns;
    RegressionFit nulls[2];
    pool_detail::ForEachIndex(2, [&](std::size_t which) {
        // Each refit copies the full model's options, so the columns already held and the other
        // margin's drop flags stay as they were in the full fit.
        RegressionOptions o = d.options;
        o.nodes = nodes;
        o.start = &full.fit;
        o.startBeta = &full.beta;
        const bool sensitivity = which == 0;
        // Holding every coefficient of one margin removes the covariate from that margin. With p =
        // 2, the sensitivity refit holds entries 0 and 1, and the specificity refit holds entries
        // 2 and 3.
        for (int c = 0; c < p; ++c) {
            o.heldBeta[static_cast<std::size_t>(sensitivity ? c : p + c)] = true;
        }
        (sensitivity ? o.dropSensitivity : o.dropSpecificity).clear();
        nulls[which] = pool_detail::FitGlmmRegression(plan.counts, d.design, o);
    });
    CovariateTests t;
    t.kind = CovariateTestKind::LikelihoodRatio;
    // The joint test compares against the pooling without the covariate, with 2p degrees of
    // freedom. Each margin's test compares against its own refit, with p degrees of freedom.
    t.both = LikelihoodRatioTest(full.fit, without, 2.0 * p);
    t.sensitivity = LikelihoodRatioTest(full.fit, nulls[0].fit, p);
    t.specificity = LikelihoodRatioTest(full.fit, nulls[1].fit, p);
    return t;
}

// Wald tests on the full Reitsma fit. Coefficients 0 to p-1 are the sensitivity ones and p to 2p-1
// the specificity ones; the joint test uses all 2p.
CovariateTests ReitsmaTests(const RegressionFit& full, int p) {
    std::vector<Eigen::Index> sensitivity;
    std::vector<Eigen::Index> specificity;
    for (int c = 0; c < p; ++c) {
        sensitivity.push_back(c);
        specificity.push_back(p + c);
    }
    std::vector<Eigen::Index> both = sensitivity;
    both.insert(both.end(), specificity.begin(), specificity.end());
    CovariateTests t;
    t.kind = CovariateTestKind::Wald;
    t.both = WaldTest(full, both);
    t.sensitivity = WaldTest(full, sensitivity);
    t.specificity = WaldTest(full, specificity);
    return t;
}

// The slope is on the logit scale, per unit of the covariate, with interval estimate +/- z*se and
// Wald p. Entry 0 is the sensitivity slope and entry 1 the specificity slope.
CovariateSlope Slope(const RegressionFit& r, Eigen::Index entry, double z) {
    CovariateSlope s;
    s.estimate = r.beta(entry);
    s.se = std::sqrt(r.covariance(2 + entry, 2 + entry));
    s.lower = s.estimate - z * s.se;
    s.upper = s.estimate + z * s.se;
    s.p = covariate_detail::NormalTwoSidedP(s.estimate / s.se);
    return s;
}

// The shared model: one fit with the covariate, its tests and the levels'
// summaries.
void FitShared(const Plan& plan, const PoolOptions& options, CovariateResult& result) {
    const bool glmm = options.model == PoolModel::Glmm;
    // With fewer than four pooled studies, the between-study correlation is held in both the
    // Reitsma and the GLMM fits.
    const bool hold = plan.counts.size() < 4;
    double mean = 0;
    std::vector<double> at;
    Design d;
    if (plan.kind == CovariateKind::Categorical) {
        d = CategoricalDesign(plan, glmm);
    } else {
        // The continuous points are the mean, the lowest and the highest value. For example,
        // values 2, 4 and 9 give mean 5 and points 5, 2 and 9.
        for (const double x : plan.numbers) {
            mean += x;
        }
        mean /= static_cast<double>(plan.numbers.size());
        const auto [low, high] = std::minmax_element(plan.numbers.begin(), plan.numbers.end());
        at = {mean, *low, *high};
        d = ContinuousDesign(plan, mean, at);
    }
    d.options.holdCorrelation = hold;
    d.options.nodes = options.quadratureNodes;
    // Only the categorical design fills heldBeta. The continuous design gets 2 * columns entries
    // here, none of them held.
    if (d.options.heldBeta.empty()) {
        d.options.heldBeta.assign(static_cast<std::size_t>(2 * d.design.columns), false);
    }
    // The Reitsma regression is always fitted. It is the result for the Reitsma model, and it is
    // the GLMM's starting point when it succeeded.
    const RegressionFit start = pool_detail::FitReitsmaRegression(plan.counts, d.design, hold);
    RegressionFit full = start;
    if (glmm) {
        RegressionOptions o = d.options;
        o.start = start.fit.ok ? &start.fit : nullptr;
        o.startBeta = start.fit.ok ? &start.beta : nullptr;
        full = pool_detail::FitGlmmRegression(plan.counts, d.design, o);
    }
    // A failed fit returns with status 5 and no levels, and PoolWithCovariate then leaves
    // result.ok false.
    if (!full.fit.ok) {
        result.error = "the model with the covariate " + Quoted(result.name) +
                       " could not be fitted";
        result.errorStatus = 5;
        return;
    }
    // The fixed effects must be in the contrasts before any level fit or comparison reads them.
    SetFixedEffects(d.contrasts, full);
    result.withCovariate = full.fit;
    const int p = d.design.columns;
    // GLMM fits are tested by likelihood ratio, using the pooling's fit as the model without the
    // covariate. Reitsma fits are tested by Wald tests.
    result.tests = glmm ? GlmmTests(plan, d, full, result.pooling.fit, options.quadratureNodes)
                        : ReitsmaTests(full, p);
    const double z = NormalPointForLevel(result.pooling.level);
    if (plan.kind == CovariateKind::Continuous) {
        result.slopeSensitivity = Slope(full, 0, z);
        result.slopeSpecificity = Slope(full, 1, z);
        const char* names[] = {"mean", "lowest", "highest"};
        for (std::size_t i = 0; i < at.size(); ++i) {
            // Each continuous point describes every pooled study, so all studies are members and
            // all names are listed.
            const std::vector<bool> all(plan.counts.size(), true);
            result.levels.push_back({names[i], at[i], plan.names,
                                     LevelResult(result, full.fit, d.contrasts, i, all)});
        }
        return;
    }
    // Level l's members are the pooled studies whose levelOf is l. Its summary still comes from
    // the shared fit, with its between-study covariance, rather than from those studies alone.
    for (std::size_t l = 0; l < plan.levels.size(); ++l) {
        CovariateLevel level;
        level.level = plan.levels[l];
        std::vector<bool> members(plan.counts.size(), false);
        for (std::size_t i = 0; i < plan.counts.size(); ++i) {
            members[i] = plan.levelOf[i] == l;
            if (members[i]) {
                level.studies.push_back(plan.names[i]);
            }
        }
        level.pooled = LevelResult(result, full.fit, d.contrasts, l, members);
        result.levels.push_back(std::move(level));
    }
    result.comparisons =
        covariate_detail::CompareLevels(d.contrasts, plan, result.pooling.level);
}

// Each level pooled on its own; the comparisons from those independent fits.
void FitSeparate(const Plan& plan, const PoolOptions& options, CovariateResult& result) {
    // The per-level poolings run without leave-one-out.
    PoolOptions each = options;
    each.leaveOneOut = false;
    const std::size_t k = plan.levels.size();
    Contrasts contrasts;
    // Independent fits give a block-diagonal covariance. Level l owns entries 2l (logit Se) and
    // 2l+1 (logit Sp), so level 2 uses entries 4 and 5, and every cross-level entry stays 0.
    contrasts.fixed = Vector::Zero(static_cast<Eigen::Index>(2 * k));
    contrasts.covariance = Matrix::Zero(contrasts.fixed.size(), contrasts.fixed.size());
    for (std::size_t l = 0; l < k; ++l) {
        CovariateLevel level;
        level.level = plan.levels[l];
        std::vector<PoolStudy> studies;
        for (std::size_t i = 0; i < plan.counts.size(); ++i) {
            if (plan.levelOf[i] == l) {
                // PoolStudies receives the original study rows of this level's pooled studies, by
                // their index among the pooled studies.
                studies.push_back(result.pooling.studies[i].study);
                level.studies.push_back(plan.names[i]);
            }
        }
        level.pooled = PoolStudies(studies, each);
        Contrasts::Logits logits;
        const auto at = static_cast<Eigen::Index>(2 * l);
        logits.c1 = Vector::Unit(contrasts.fixed.size(), at);
        logits.c2 = Vector::Unit(contrasts.fixed.size(), at + 1);
        const BivariateFit& f = level.pooled.fit;
        // A level that fails to pool keeps zero entries and a notDefined text. CompareMargin
        // reports that text in place of the comparison.
        if (!level.pooled.ok) {
            logits.notDefined = "the level " + Quoted(level.level) + " is not pooled on its own: " +
                                level.pooled.error;
        } else {
            logits.infinite1 = std::isinf(f.mu1) ? f.mu1 : 0.0;
            logits.infinite2 = std::isinf(f.mu2) ? f.mu2 : 0.0;
            const auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
            contrasts.fixed(at) = finite(f.mu1);
            contrasts.fixed(at + 1) = finite(f.mu2);
            // An infinite logit is entered as 0, with zero variance and covariance; the infinite
            // marker carries its value.
            contrasts.covariance(at, at) = logits.infinite1 != 0 ? 0.0 : f.var1;
            contrasts.covariance(at + 1, at + 1) = logits.infinite2 != 0 ? 0.0 : f.var2;
            contrasts.covariance(at, at + 1) = contrasts.covariance(at + 1, at) =
                logits.infinite1 != 0 || logits.infinite2 != 0 ? 0.0 : f.cov12;
        }
        contrasts.levels.push_back(std::move(logits));
        result.levels.push_back(std::move(level));
    }
    result.comparisons = covariate_detail::CompareLevels(contrasts, plan, result.pooling.level);
}

// Builds the readable notes from the finished result. It reads r.tests, r.levels and
// r.withCovariate, so it must run after they are set.
void AddNotes(const Plan& plan, const PoolOptions& options, CovariateResult& r) {
    const std::string name = Quoted(r.name);
    if (r.kind == CovariateKind::Continuous) {
        r.notes.push_back("the covariate " + name +
                          " is continuous: a meta-regression on its value centred on the mean");
    } else {
        r.notes.push_back("the covariate " + name + " is categorical with " +
                          std::to_string(plan.levels.size()) + " levels; baseline " +
                          Quoted(r.baseline));
        r.notes.emplace_back(
            r.comparative
                ? "a direct comparison: only the studies that report every level are kept"
                : "an indirect comparison: every study is used, whichever levels it reports");
        r.notes.emplace_back(
            "the pairing of the levels within a study is not modelled (a meta-regression with "
            "the covariate on both logits)");
    }
    if (r.separate) {
        r.notes.emplace_back(
            "each level is pooled on its own, with its own between-study covariance; no test of "
            "the covariate is made: it needs the covariance shared by all levels");
    } else {
        r.notes.emplace_back("one between-study covariance is shared by all levels");
    }
    // r.tests is empty on the separate and one-level paths, so no test note is added there.
    if (r.tests && r.tests->kind == CovariateTestKind::Wald) {
        r.notes.emplace_back(
            "the tests are Wald tests: the Reitsma model is fitted by REML, under which a "
            "likelihood-ratio test of the fixed effects is not valid");
    } else if (r.tests) {
        r.notes.emplace_back(
            "the tests are likelihood-ratio tests of the model with the covariate against the "
            "model without it (maximum likelihood)");
    }
    for (const CovariateLevel& level : r.levels) {
        // Only categorical levels are checked, because each continuous point holds all the
        // studies.
        if (r.kind == CovariateKind::Categorical && level.studies.size() == 1) {
            r.notes.push_back("the level " + Quoted(level.level) +
                              " has one study: its summary rests on one study");
        }
        for (const bool sensitivity : {true, false}) {
            const double mu = sensitivity ? level.pooled.fit.mu1 : level.pooled.fit.mu2;
            if (level.pooled.ok && std::isinf(mu) && r.kind == CovariateKind::Categorical) {
                const std::string what = sensitivity ? "sensitivity" : "specificity";
                const std::string v = mu > 0 ? "1" : "0";
                r.notes.push_back("every study of the level " + Quoted(level.level) + " has " +
                                  what + " " + v + ": its summary " + what + " is " + v +
                                  ", without an interval");
            }
        }
    }
    for (const std::string& note : r.withCovariate.notes) {
        r.notes.push_back("with the covariate: " + note);
    }
    // Skipped in a separate analysis, which fits no model with the covariate.
    if (!r.separate && !r.withCovariate.converged) {
        r.notes.emplace_back(
            "the fit with the covariate did not meet its convergence test; the estimates are "
            "the best found");
    }
    (void)options;
}

}  // namespace

CovariateResult PoolWithCovariate(std::span<const PoolStudy> studies,
                                  std::span<const std::string> values,
                                  const PoolOptions& options, const CovariateOptions& covariate) {
    CovariateResult result;
    result.name = covariate.name;
    result.separate = covariate.separate;
    result.comparative = covariate.comparative;
    // Plan errors keep their own status, and a failed pooling or fit gives status 5. result.ok is
    // set only after a path completes.
    const Plan plan = covariate_detail::MakePlan(studies, values, covariate);
    result.kind = plan.kind;
    if (!plan.error.empty()) {
        result.error = plan.error;
        result.errorStatus = plan.errorStatus;
        return result;
    }
    // The pooling without the covariate runs on every kept study. It supplies the studies, the
    // confidence level and, for GLMM, the null model of the joint test.
    result.pooling = PoolStudies(plan.kept, options);
    for (const PoolExclusion& e : plan.excluded) {
        result.pooling.excluded.push_back(e);
    }
    // Exclusions from the pooling and from the plan are merged by line. stable_sort keeps the
    // pooling's exclusions ahead of the plan's when the lines are equal.
    std::stable_sort(result.pooling.excluded.begin(), result.pooling.excluded.end(),
                     [](const PoolExclusion& a, const PoolExclusion& b) { return a.line < b.line; });
    if (!result.pooling.ok) {
        result.error = result.pooling.error;
        result.errorStatus = 5;
        return result;
    }
    result.values = plan.pooledValues;
    if (plan.kind == CovariateKind::Categorical) {
        result.baseline = plan.levels[plan.baseline];
    }
    if (plan.kind == CovariateKind::Categorical && plan.levels.size() == 1) {
        // Nothing to compare: the level's summary is the pooling's.
        PoolResult only = result.pooling;
        // The single level repeats the pooling's summary, without its leave-one-out results. No
        // tests or comparisons are made.
        only.leaveOneOut.clear();
        result.levels.push_back({plan.levels[0], 0, plan.names, std::move(only)});
        result.withCovariate = result.pooling.fit;
    } else if (covariate.separate) {
        FitSeparate(plan, options, result);
    } else {
        FitShared(plan, options, result);
        if (!result.error.empty()) {
            return result;
        }
    }
    result.ok = true;
    AddNotes(plan, options, result);
    return result;
}

}  // namespace kelvara
