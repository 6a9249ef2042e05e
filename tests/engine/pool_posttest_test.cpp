// The post-test section from pooled likelihood ratios, against the hand
// computation: post-test odds = pre-test odds x LR, probability = odds /
// (1 + odds), the limits likewise from the LR's limits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kelvara/pool_posttest.h"
#include "pool_data.h"

namespace kelvara {
namespace {

double Probability(double odds) {
    return odds / (1 + odds);
}

// A pooling result with the given likelihood ratios alone.
PoolResult WithRatios(PoolEstimate positive, PoolEstimate negative, double level) {
    PoolResult result;
    result.ok = true;
    result.level = level;
    result.summary.lrPositive = positive;
    result.summary.lrNegative = negative;
    return result;
}

TEST(PooledPostTest, PretestOddsTimesTheRatios) {
    // Stata metandi's pooled ratios of the telomerase data: LR+ 8.74
    // (2.97-25.73), LR- 0.2553 (0.2063-0.3158); pre-test probability 0.2,
    // odds 0.25.
    const PostTest post =
        ComputePooledPostTest(WithRatios({8.74, 2.97, 25.73}, {0.2553, 0.2063, 0.3158}, 0.9), 0.2);
    EXPECT_DOUBLE_EQ(post.pretestOdds, 0.25);
    EXPECT_EQ(post.level, 0.9);
    // 0.25 x 8.74 = 2.185: 2.185 / 3.185.
    EXPECT_NEAR(post.positive.probability, 2.185 / 3.185, 1e-15);
    EXPECT_NEAR(post.positive.lower, 0.7425 / 1.7425, 1e-15);
    EXPECT_NEAR(post.positive.upper, 6.4325 / 7.4325, 1e-15);
    // 0.25 x 0.2553 = 0.063825.
    EXPECT_NEAR(post.negative.probability, 0.063825 / 1.063825, 1e-15);
    EXPECT_NEAR(post.negative.lower, 0.051575 / 1.051575, 1e-15);
    EXPECT_NEAR(post.negative.upper, 0.07895 / 1.07895, 1e-15);
    EXPECT_NEAR(post.ppv, 2.185 / 3.185, 1e-15);
    // NPV = 1 / (1 + odds after a negative result); a higher LR- lowers it.
    EXPECT_NEAR(post.npv, 1 / 1.063825, 1e-15);
    EXPECT_NEAR(post.npvLower, 1 / 1.07895, 1e-15);
    EXPECT_NEAR(post.npvUpper, 1 / 1.051575, 1e-15);
    EXPECT_TRUE(post.positive.defined && post.negative.defined && post.npvDefined);
}

TEST(PooledPostTest, RatioWithoutFiniteLimits) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const PostTest post =
        ComputePooledPostTest(WithRatios({inf, nan, nan}, {0.5, 0.25, 1}, 0.95), 0.5);
    EXPECT_EQ(post.positive.probability, 1);
    EXPECT_FALSE(post.positive.defined);
    EXPECT_FALSE(post.positive.reason.empty());
    EXPECT_TRUE(std::isnan(post.positive.lower));
    EXPECT_NEAR(post.negative.probability, 1.0 / 3, 1e-15);
    EXPECT_NEAR(post.negative.lower, 0.2, 1e-15);
    EXPECT_NEAR(post.negative.upper, 0.5, 1e-15);
    const ResultTable table = PooledPostTestTable(post);
    EXPECT_EQ(table.heading, kPostTestHeading);
    EXPECT_EQ(table.conditions,
              "95% limits: pre-test odds x limits of the pooled likelihood ratios");
}

// The telomerase data pooled by the GLMM: the post-test probabilities agree
// with metandi's ratios to their rounding.
TEST(PooledPostTest, TelomeraseAgreesWithPublishedRatios) {
    const PoolResult result = PoolStudies(reference::StudiesOf(reference::kTelomerase));
    ASSERT_TRUE(result.ok) << result.error;
    const PostTest post = ComputePooledPostTest(result, 0.3);
    const double odds = 0.3 / 0.7;
    EXPECT_NEAR(post.positive.probability, Probability(odds * 8.74), 2e-3);
    EXPECT_NEAR(post.positive.lower, Probability(odds * 2.97), 2e-3);
    EXPECT_NEAR(post.positive.upper, Probability(odds * 25.73), 2e-3);
    EXPECT_NEAR(post.negative.probability, Probability(odds * 0.2553), 2e-3);
    EXPECT_NEAR(post.negative.lower, Probability(odds * 0.2063), 2e-3);
    EXPECT_NEAR(post.negative.upper, Probability(odds * 0.3158), 2e-3);
    // PoolJson's members, then "posttest" as the last.
    const std::string json = PoolJsonWithPostTest(result, post);
    const std::string pool = PoolJson(result);
    EXPECT_EQ(json.substr(0, pool.size() - 1), pool.substr(0, pool.size() - 1));
    EXPECT_EQ(json.substr(pool.size() - 1, 27), ",\"posttest\":{\"pretest\":0.3,");
    EXPECT_TRUE(json.ends_with("}}"));
}

}  // namespace
}  // namespace kelvara
