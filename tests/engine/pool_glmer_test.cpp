// The bivariate GLMM of the telomerase data beside R lme4's glmer, a loose
// check only: glmer approximates each study's integral by the Laplace method
// (it takes no more for two random effects), a likelihood of its own, and
// on this data its optimiser stops at the bound of the correlation with a
// convergence warning. Its standard errors there (0.005) are not usable and
// are not compared.
//
// R 4.2.2 with lme4 1.1-31:
//   library(lme4)
//   d <- data.frame(tp = c(25, 17, 88, 16, 40, 38, 23, 27, 14, 37),
//                   fp = c(1, 3, 16, 3, 1, 6, 0, 2, 3, 22),
//                   fn = c(8, 4, 16, 10, 17, 9, 19, 6, 3, 7),
//                   tn = c(25, 11, 31, 80, 137, 24, 12, 18, 29, 7))
//   n <- nrow(d)
//   long <- data.frame(study = factor(rep(seq_len(n), 2)),
//                      sens = rep(c(1, 0), each = n), spec = rep(c(0, 1), each = n),
//                      events = c(d$tp, d$tn), total = c(d$tp + d$fn, d$tn + d$fp))
//   fit <- glmer(cbind(events, total - events) ~ 0 + sens + spec +
//                  (0 + sens + spec | study), data = long, family = binomial)
//   fixef(fit)                   # sens 1.192229169, spec 2.342456943
//   as.data.frame(VarCorr(fit))  # variances 0.1835414447, 3.2889276481;
//                                # correlation -0.9999999910
//   logLik(fit)                  # -50.45618313 (Laplace)
#include <gtest/gtest.h>

#include "kelvara/pool.h"
#include "pool_data.h"

namespace kelvara {
namespace {

TEST(GlmmBesideGlmer, TelomeraseLoosely) {
    const BivariateFit fit = FitGlmm(reference::kTelomerase);
    ASSERT_TRUE(fit.ok);
    EXPECT_NEAR(fit.mu1, 1.192229169, 0.01);
    EXPECT_NEAR(fit.mu2, 2.342456943, 0.01);
    EXPECT_NEAR(fit.tau2Se, 0.1835414447, 0.02);
    EXPECT_NEAR(fit.tau2Sp, 3.2889276481, 0.1);
    EXPECT_NEAR(fit.rho, -0.9999999910, 1e-6);
    // The Laplace log-likelihood is not the same function; it lies within
    // a few tenths of the exact one here.
    EXPECT_NEAR(fit.logLikelihood, -50.45618313, 0.2);
}

}  // namespace
}  // namespace kelvara
