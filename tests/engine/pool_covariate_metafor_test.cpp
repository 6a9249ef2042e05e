// The bivariate normal model with a covariate beside R metafor's rma.mv with
// moderators (REML, an unstructured between-study covariance of the two
// logits), run here through Rscript; skipped when R or metafor is missing.
// metafor's default optimiser stops about 2e-6 short of the optimum, so it
// is run with bobyqa to a tight end.
//
// The data: the ultrasound studies for deep vein thrombosis of Kearon et al.
// (1998), R metadat's dat.kearon1998, the 30 studies with both a diseased
// and a non-diseased; the covariate is the patients (symptomatic or not),
// and, as a continuous example, each study's prevalence.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "command_output.h"
#include "kelvara/pool_covariate.h"

namespace kelvara {
namespace {

// One study's counts and patient group. RData writes a, b, c, d as R's tp, fp, fn, tn.
// PatientsAsSubgroups codes symptomatic as 0 and asymptomatic as 1.
struct KearonStudy {
    const char* id;
    bool symptomatic;
    double a, b, c, d;
};

// The x vectors and Studies() both follow this table's order, so reordering rows here keeps the
// two sides aligned. One id appears twice, in different groups; Studies() tells them apart by line
// number.
const KearonStudy kKearon[] = {
    {"Elias 1987", true, 325, 22, 8, 483},
    {"Vogel 1987", true, 20, 0, 5, 29},
    {"Cronan 1987", true, 25, 0, 3, 23},
    {"O'Leary 1988", true, 22, 1, 3, 24},
    {"Lensing 1989", true, 70, 1, 7, 142},
    {"Monreal 1989", true, 40, 1, 6, 18},
    {"Rose 1990", true, 27, 5, 7, 36},
    {"Mitchell 1991", true, 25, 7, 4, 28},
    {"Schindler 1990", true, 40, 10, 0, 27},
    {"Mattos 1992", true, 39, 7, 2, 29},
    {"Heijboer 1992", true, 75, 1, 22, 59},
    {"Quintavalla 1992", true, 49, 0, 1, 50},
    {"Bradley 1993", true, 33, 0, 1, 75},
    {"Aronen 1994", true, 20, 0, 3, 64},
    {"Burke 1994", true, 94, 7, 27, 346},
    {"Wells 1995", true, 22, 2, 3, 45},
    {"Barnes 1989", false, 10, 6, 15, 47},
    {"Borris 1989", false, 15, 3, 9, 29},
    {"Borris 1990", false, 10, 3, 4, 44},
    {"Barnes 1991", false, 13, 0, 10, 123},
    {"Woolson 1990", false, 10, 1, 22, 55},
    {"Woolson and Pottorff 1991", false, 16, 2, 45, 184},
    {"Ginsberg 1991", false, 12, 1, 37, 137},
    {"Agnelli 1992", false, 13, 8, 13, 66},
    {"Davidson 1992", false, 24, 2, 18, 55},
    {"Mattos 1992", false, 17, 6, 10, 85},
    {"Elliot 1993", false, 5, 1, 17, 45},
    {"Crippa 1995", false, 18, 5, 13, 240},
    {"Magnusson 1996", false, 24, 0, 4, 104},
    {"Atri 1996", false, 26, 8, 29, 81},
};

// The studies as R reads them, with the covariate x of each.
std::string RData(const std::vector<double>& x) {
    // Seventeen significant digits let each double reach R unchanged, so a centred prevalence has
    // the same value in R as in the C++ fit.
    std::ostringstream text;
    text.precision(17);
    text << "d <- data.frame(tp = c(";
    const std::size_t k = std::size(kKearon);
    // Writes one column as k comma-separated values. x is indexed without a bounds check, so it
    // must hold one entry per study, in table order.
    const auto column = [&](auto get) {
        for (std::size_t i = 0; i < k; ++i) {
            text << (i > 0 ? ", " : "") << get(i);
        }
    };
    column([](std::size_t i) { return kKearon[i].a; });
    text << "), fp = c(";
    column([](std::size_t i) { return kKearon[i].b; });
    text << "), fn = c(";
    column([](std::size_t i) { return kKearon[i].c; });
    text << "), tn = c(";
    column([](std::size_t i) { return kKearon[i].d; });
    text << "), x = c(";
    column([&](std::size_t i) { return x[i]; });
    // Closes the data.frame and ends the line, so kScript's statements follow as separate R code.
    text << "))\n";
    return text.str();
}

// metafor's fit of the model with x on both logits: the coefficients
// (logit Se, logit Sp, slope on each), their SEs, the two variances and the
// correlation, the Wald statistics of both slopes, of each, and the REML
// log-likelihood.
constexpr const char* kScript = R"(
suppressMessages(library(metafor))
add <- if (any(d[, c("tp", "fp", "fn", "tn")] == 0)) 0.5 else 0
k <- nrow(d)
long <- data.frame(study = rep(seq_len(k), 2), outcome = factor(rep(c("se", "sp"), each = k)),
                   yi = c(log((d$tp + add) / (d$fn + add)), log((d$tn + add) / (d$fp + add))),
                   vi = c(1 / (d$tp + add) + 1 / (d$fn + add), 1 / (d$tn + add) + 1 / (d$fp + add)),
                   x = rep(d$x, 2))
long$se <- as.numeric(long$outcome == "se")
long$sp <- as.numeric(long$outcome == "sp")
fit <- rma.mv(yi, vi, mods = ~ 0 + se + sp + I(se * x) + I(sp * x), random = ~ outcome | study,
              struct = "UN", data = long, method = "REML",
              control = list(optimizer = "bobyqa", rhoend = 1e-12))
out <- c(coef(fit), sqrt(diag(vcov(fit))), fit$tau2, fit$rho,
         anova(fit, btt = 3:4)$QM, anova(fit, btt = 3)$QM, anova(fit, btt = 4)$QM,
         as.numeric(logLik(fit)))
cat(sprintf("%.15g", out), sep = "\n")
)";

// The fields are listed in the order the script prints them. The pointer list in RunMetafor must
// follow the same order, or values land in the wrong fields.
struct MetaforFit {
    double mu1, mu2, b1, b2, seMu1, seMu2, seB1, seB2, tau2Se, tau2Sp, rho, both, sens, spec,
        logLik;
};

// Writes data and script to a scratch file, runs Rscript with stderr discarded, deletes the file,
// then reads fifteen numbers. Any shortfall returns nullopt, and both tests skip on that.
std::optional<MetaforFit> RunMetafor(const std::vector<double>& x) {
    const std::string path = reference::ScratchPath("metafor.R");
    std::ofstream(path) << RData(x) << kScript;
    std::istringstream out(reference::CommandOutput("Rscript " + path + " 2>/dev/null"));
    std::remove(path.c_str());
    MetaforFit f{};
    for (double* v : {&f.mu1, &f.mu2, &f.b1, &f.b2, &f.seMu1, &f.seMu2, &f.seB1, &f.seB2,
                      &f.tau2Se, &f.tau2Sp, &f.rho, &f.both, &f.sens, &f.spec, &f.logLik}) {
        // Extraction fails on missing or non-numeric text. So partial output, such as an R error
        // after a few lines, yields nullopt rather than a half-filled fit.
        if (!(out >> *v)) {
            return std::nullopt;
        }
    }
    return f;
}

std::vector<PoolStudy> Studies() {
    std::vector<PoolStudy> out;
    // Line numbers start at 2 and rise by one per study, giving each study, including the repeated
    // id, its own number.
    int line = 2;
    for (const KearonStudy& s : kKearon) {
        out.push_back({line++, s.id, s.a, s.b, s.c, s.d});
    }
    return out;
}

// Selects the bivariate normal model, the one compared with rma.mv's REML fit, and turns
// leave-one-out off.
PoolOptions Reitsma() {
    PoolOptions o;
    o.model = PoolModel::Reitsma;
    o.leaveOneOut = false;
    return o;
}

// Checks common to both tests: variances, correlation and log-likelihood to 1e-5 absolute. The
// statistics must be Wald, as metafor's QM is, with 2 df for both slopes together and 1 for each.
void ExpectHeterogeneityAndTests(const CovariateResult& r, const MetaforFit& m) {
    EXPECT_NEAR(r.withCovariate.tau2Se, m.tau2Se, 1e-5);
    EXPECT_NEAR(r.withCovariate.tau2Sp, m.tau2Sp, 1e-5);
    EXPECT_NEAR(r.withCovariate.rho, m.rho, 1e-5);
    EXPECT_NEAR(r.withCovariate.logLikelihood, m.logLik, 1e-5);
    ASSERT_TRUE(r.tests);
    EXPECT_EQ(r.tests->kind, CovariateTestKind::Wald);
    // The tolerance is relative once a statistic exceeds 1. For example, a statistic of 40 may
    // differ by 4e-4, while one of 0.3 may differ by 1e-5.
    EXPECT_NEAR(r.tests->both.statistic, m.both, 1e-5 * std::max(1.0, m.both));
    EXPECT_NEAR(r.tests->sensitivity.statistic, m.sens, 1e-5 * std::max(1.0, m.sens));
    EXPECT_NEAR(r.tests->specificity.statistic, m.spec, 1e-5 * std::max(1.0, m.spec));
    EXPECT_EQ(r.tests->both.df, 2);
    EXPECT_EQ(r.tests->sensitivity.df, 1);
}

TEST(CovariateBesideMetafor, PatientsAsSubgroups) {
    std::vector<double> x;
    std::vector<std::string> values;
    for (const KearonStudy& s : kKearon) {
        // Coding symptomatic as 0 makes R's intercepts the symptomatic logits and its slopes the
        // differences, matching the baseline asserted below.
        x.push_back(s.symptomatic ? 0 : 1);
        values.emplace_back(s.symptomatic ? "symptomatic" : "asymptomatic");
    }
    const std::optional<MetaforFit> m = RunMetafor(x);
    if (!m) {
        GTEST_SKIP() << "R with metafor is not installed";
    }
    const std::vector<PoolStudy> studies = Studies();
    const CovariateResult r = PoolWithCovariate(studies, values, Reitsma(), {"patients"});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.baseline, "symptomatic");
    ASSERT_EQ(r.levels.size(), 2u);
    // levels[0] is the baseline level, so its pooled logits are compared with R's intercepts.
    const BivariateFit& base = r.levels[0].pooled.fit;
    EXPECT_NEAR(base.mu1, m->mu1, 1e-5);
    EXPECT_NEAR(base.mu2, m->mu2, 1e-5);
    // var1 and var2 are the variances of the pooled logits; their square roots are compared with
    // metafor's standard errors.
    EXPECT_NEAR(std::sqrt(base.var1), m->seMu1, 1e-5);
    EXPECT_NEAR(std::sqrt(base.var2), m->seMu2, 1e-5);
    ASSERT_EQ(r.comparisons.size(), 1u);
    const CovariateComparison& c = r.comparisons[0];
    EXPECT_NEAR(c.logitSensitivityDifference.estimate, m->b1, 1e-5);
    EXPECT_NEAR(c.logitSpecificityDifference.estimate, m->b2, 1e-5);
    EXPECT_NEAR(c.logitSensitivityDifference.se, m->seB1, 1e-5);
    EXPECT_NEAR(c.logitSpecificityDifference.se, m->seB2, 1e-5);
    // The other level's logits are the sums.
    EXPECT_NEAR(r.levels[1].pooled.fit.mu1, m->mu1 + m->b1, 1e-5);
    // The non-baseline level's logit is the intercept plus the slope, for example mu2 + b2 for
    // specificity.
    EXPECT_NEAR(r.levels[1].pooled.fit.mu2, m->mu2 + m->b2, 1e-5);
    ExpectHeterogeneityAndTests(r, *m);
}

TEST(CovariateBesideMetafor, PrevalenceAsMetaRegression) {
    std::vector<double> x;
    std::vector<std::string> values;
    double mean = 0;
    for (const KearonStudy& s : kKearon) {
        // Prevalence is diseased over all, (a + c) / (a + b + c + d). For the first row that is
        // 333 / 838.
        const double prevalence = (s.a + s.c) / (s.a + s.b + s.c + s.d);
        // Each term is divided by the study count as it is added, so the loop ends with the mean.
        mean += prevalence / static_cast<double>(std::size(kKearon));
        std::ostringstream text;
        text.precision(17);
        // The covariate goes to the pooling as text. x is parsed back from that same text, so R
        // and the pooling see the identical number.
        text << prevalence;
        values.push_back(text.str());
        x.push_back(std::stod(text.str()));
    }
    // Our covariate is centred on its mean: so is R's.
    for (double& v : x) {
        // Centring makes R's intercepts the logits at the mean prevalence, which the pooling
        // reports as its level "mean".
        v -= mean;
    }
    const std::optional<MetaforFit> m = RunMetafor(x);
    if (!m) {
        GTEST_SKIP() << "R with metafor is not installed";
    }
    const std::vector<PoolStudy> studies = Studies();
    const CovariateResult r = PoolWithCovariate(studies, values, Reitsma(), {"prevalence"});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.kind, CovariateKind::Continuous);
    // A continuous covariate reports slopes. Both must be present before they are dereferenced
    // below.
    ASSERT_TRUE(r.slopeSensitivity && r.slopeSpecificity);
    EXPECT_NEAR(r.slopeSensitivity->estimate, m->b1, 1e-5 * std::max(1.0, std::abs(m->b1)));
    EXPECT_NEAR(r.slopeSpecificity->estimate, m->b2, 1e-5 * std::max(1.0, std::abs(m->b2)));
    EXPECT_NEAR(r.slopeSensitivity->se, m->seB1, 1e-5 * std::max(1.0, m->seB1));
    EXPECT_NEAR(r.slopeSpecificity->se, m->seB2, 1e-5 * std::max(1.0, m->seB2));
    // Three levels are reported; only the first, "mean", is checked, against R's intercepts at the
    // centred zero.
    ASSERT_EQ(r.levels.size(), 3u);
    EXPECT_EQ(r.levels[0].level, "mean");
    EXPECT_NEAR(r.levels[0].pooled.fit.mu1, m->mu1, 1e-5);
    EXPECT_NEAR(r.levels[0].pooled.fit.mu2, m->mu2, 1e-5);
    EXPECT_NEAR(std::sqrt(r.levels[0].pooled.fit.var1), m->seMu1, 1e-5);
    ExpectHeterogeneityAndTests(r, *m);
}

}  // namespace
}  // namespace kelvara
