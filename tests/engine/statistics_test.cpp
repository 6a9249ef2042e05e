/*
 * Checks two routines against expected values. ZtoProb returns a two-sided normal tail
 * probability: 1.96 gives about 0.05, and the sign is ignored. ComputeStatistics works on a 2×2
 * table that BuildTable makes from the strings a, b, c, d, where empty strings count as zero. The
 * table tests follow zero divisors into guard constants, NaN or infinity.
 */
#include "kelvara/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelvara {
namespace {

TEST(ZtoProb, KnownValues) {
    // At zero the result is exactly 0.9999, not 1.
    EXPECT_EQ(ZtoProb(0), 0.9999);
    EXPECT_NEAR(ZtoProb(1.96), 0.04999565, 5e-9);
    EXPECT_NEAR(ZtoProb(-1.96), 0.04999565, 5e-9);
    EXPECT_EQ(ZtoProb(1.96), ZtoProb(-1.96));
    EXPECT_NEAR(ZtoProb(1.0), 0.31731052, 5e-9);
    // 3.7175950 is the Z of the ExampleTable table, and 0.0000045 is roughly that of the all-fives
    // table.
    EXPECT_NEAR(ZtoProb(3.7175950), 0.00020119, 5e-9);
    EXPECT_NEAR(ZtoProb(0.000001), 0.9999992, 5e-8);
    EXPECT_NEAR(ZtoProb(0.0000045), 0.9999964, 5e-8);
}

TEST(ZtoProb, TailsAndNonFiniteInput) {
    // The tail reaches exactly zero between 8.0 and 8.3. Both infinities also give zero, while NaN
    // passes through.
    EXPECT_EQ(ZtoProb(8.3), 0.0);
    EXPECT_EQ(ZtoProb(-40), 0.0);
    EXPECT_GT(ZtoProb(8.0), 0.0);
    EXPECT_EQ(ZtoProb(std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(ZtoProb(-std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_TRUE(std::isnan(ZtoProb(std::numeric_limits<double>::quiet_NaN())));
}

TEST(ZtoProb, FallsAsZGrows) {
    double previous = 1.0;
    for (int step = 1; step <= 800; ++step) {
        const double z = step / 100.0;
        const double p = ZtoProb(z);
        // Far out in the tail 1 - f s is so close to 1 that neighbours can tie.
        if (z < 6) {
            EXPECT_LT(p, previous) << z;
        } else {
            EXPECT_LE(p, previous) << z;
        }
        previous = p;
    }
}

TEST(Statistics, ExampleTable) {
    const Statistics s = ComputeStatistics(BuildTable("45", "15", "20", "30"));
    // The column sums are a + c = 65 and b + d = 45, the row sums are 60 and 50, and N = 110.
    EXPECT_DOUBLE_EQ(s.Sensitivity, 45.0 / 65);
    EXPECT_DOUBLE_EQ(s.Specificity, 30.0 / 45);
    EXPECT_DOUBLE_EQ(s.Prevalence, 65.0 / 110);
    EXPECT_DOUBLE_EQ(s.ChanceAgreement, (60.0 * 65 + 50.0 * 45) / (110.0 * 110));
    EXPECT_NEAR(s.Z, 3.7175950, 5e-7);
    EXPECT_DOUBLE_EQ(s.OddsRatio, 4.5);
    // YoudenJ here is a/(a+b) − c/(c+d) = 45/60 − 20/50, not Se + Sp − 1. NNT rounds 1/0.35 ≈ 2.86
    // to 3, and ARR is −J.
    EXPECT_DOUBLE_EQ(s.YoudenJ, 0.35);
    EXPECT_EQ(s.NNT, 3);
    EXPECT_NEAR(s.ARR, -0.35, 1e-15);
}

TEST(Statistics, GuardsOnlyWhereTheyAreDefined) {
    // Only a is non-zero: column 2 and row 2 are empty.
    const Statistics s = ComputeStatistics(BuildTable("5", "", "", ""));
    EXPECT_EQ(s.Specificity, 0);  // 0 / 1e-8
    EXPECT_EQ(s.NPP, 0);          // 0 / 1e-7
    EXPECT_EQ(s.Sensitivity, 1);
    EXPECT_EQ(s.PPP, 1);
    EXPECT_TRUE(std::isnan(s.FalsePosRate));
    EXPECT_TRUE(std::isnan(s.QPPP));
    EXPECT_TRUE(std::isnan(s.PresentGivenNegative));
    EXPECT_TRUE(std::isnan(s.AbsentGivenNegative));
    EXPECT_TRUE(std::isnan(s.ARR));
}

TEST(Statistics, GuardDivisorsOfTheRatesAndNPP) {
    // c = -5 and d = 5: Row2Sum is 0 while d is not.
    const Statistics s = ComputeStatistics(BuildTable("10", "5", "-5", "5"));
    // The divisor guard turns 5/0 into 5/1e-7 = 5e7.
    EXPECT_DOUBLE_EQ(s.NPP, 50000000);
    EXPECT_DOUBLE_EQ(s.MisleadingNeg, 1 - 50000000.0);
    // b = -5, a = 5: Row1Sum is 0 while a is not.
    const Statistics p = ComputeStatistics(BuildTable("5", "-5", "5", "5"));
    EXPECT_DOUBLE_EQ(p.PPP, 5 / 1e-8);
}

TEST(Statistics, KappaSubstituteAndInfiniteNNT) {
    const Statistics s = ComputeStatistics(BuildTable("5", "5", "5", "5"));
    // Observed and chance agreement are both 0.5, so the zero kappa is replaced. J = 5/10 − 5/10 =
    // 0, so NNT is infinite.
    EXPECT_EQ(s.Kappa, 0.000001);
    EXPECT_NEAR(s.Z, 0.0000045, 1e-7);
    EXPECT_EQ(s.YoudenJ, 0);
    EXPECT_TRUE(std::isinf(s.NNT));
}

TEST(Statistics, OddsRatioZeroWhenCTimesBIsZero) {
    const Statistics s = ComputeStatistics(BuildTable("10", "0", "5", "5"));
    // With b = 0 the odds ratio comes out as 0, while the likelihood ratio and the diagnostic odds
    // ratio become infinite.
    EXPECT_EQ(s.OddsRatio, 0);
    EXPECT_TRUE(std::isinf(s.LRPos));
    EXPECT_TRUE(std::isinf(s.DiagOddsRatio));
    EXPECT_DOUBLE_EQ(s.ARR, -0.5);
    EXPECT_DOUBLE_EQ(s.YoudenJ, 0.5);
    EXPECT_EQ(s.NNT, 2);
}

TEST(Statistics, NNTHalfwayRoundsAwayFromZero) {
    // J = 0.4 gives 1 / J = 2.5 exactly in double precision.
    const Statistics s = ComputeStatistics(BuildTable("7", "3", "3", "7"));
    ASSERT_DOUBLE_EQ(1 / s.YoudenJ, 2.5);
    EXPECT_EQ(s.NNT, 3);
}

TEST(Statistics, HugeGrandTotalStaysDefined) {
    // N = 4e9 exceeds 3,037,000,499: N squared is formed in double precision.
    const Statistics s = ComputeStatistics(BuildTable("1e9", "1e9", "1e9", "1000000000"));
    // Every row and column sums to 2e9, so chance agreement is (4e18 + 4e18) / 16e18 = 0.5, which
    // equals the observed agreement.
    EXPECT_DOUBLE_EQ(s.ChanceAgreement, 0.5);
    EXPECT_NEAR(s.Kappa, 0.000001, 1e-12);
}

}  // namespace
}  // namespace kelvara
