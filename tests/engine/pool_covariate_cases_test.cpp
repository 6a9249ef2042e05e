// The covariate's cases: one level is the pooling itself, --separate pools
// each level as the pooling does, the edge cases (a level with one study, a
// level where every study has specificity 1, a constant covariate, 50
// levels) and what the covariate leaves out or refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kelvara/pool_covariate.h"
#include "pool_data.h"

namespace kelvara {
namespace {

struct Input {
    std::vector<PoolStudy> studies;
    std::vector<std::string> values;
    void Add(const std::string& id, const std::string& value, double a, double b, double c,
             double d) {
        studies.push_back({static_cast<int>(studies.size()) + 2, id, a, b, c, d});
        values.push_back(value);
    }
};

// The telomerase studies, the first five in level "x", the rest in "y".
Input Telomerase() {
    Input in;
    const std::vector<PoolStudy> studies = reference::StudiesOf(reference::kTelomerase);
    // Indexes 0–4 go to "x" and 5–9 go to "y", matching the ranges the separate test slices below.
    for (std::size_t i = 0; i < studies.size(); ++i) {
        in.Add(studies[i].id, i < 5 ? "x" : "y", studies[i].a, studies[i].b, studies[i].c,
               studies[i].d);
    }
    return in;
}

PoolOptions Options(PoolModel model) {
    PoolOptions o;
    o.model = model;
    // Leave-one-out is switched off, since none of these tests read it.
    o.leaveOneOut = false;
    return o;
}

// Exact equality: the same data through the same model must give bit-identical fits, not merely
// close ones.
void ExpectSameFit(const BivariateFit& a, const BivariateFit& b) {
    EXPECT_EQ(a.mu1, b.mu1);
    EXPECT_EQ(a.mu2, b.mu2);
    EXPECT_EQ(a.var1, b.var1);
    EXPECT_EQ(a.var2, b.var2);
    EXPECT_EQ(a.tau2Se, b.tau2Se);
    EXPECT_EQ(a.tau2Sp, b.tau2Sp);
    EXPECT_EQ(a.logLikelihood, b.logLikelihood);
}

class CovariateModels : public testing::TestWithParam<PoolModel> {};

TEST_P(CovariateModels, OneLevelIsThePooling) {
    Input in = Telomerase();
    for (std::string& v : in.values) {
        v = "all";
    }
    const CovariateResult r = PoolWithCovariate(in.studies, in.values, Options(GetParam()), {"g"});
    ASSERT_TRUE(r.ok) << r.error;
    const PoolResult plain = PoolStudies(in.studies, Options(GetParam()));
    ASSERT_EQ(r.levels.size(), 1u);
    ExpectSameFit(r.levels[0].pooled.fit, plain.fit);
    // A single level has nothing to compare against, so there are no comparisons.
    EXPECT_TRUE(r.comparisons.empty());
}

// With separate set, each level must match an independent pooling of its own studies under the
// same model.
TEST_P(CovariateModels, SeparateLevelsAreTheirOwnPoolings) {
    const Input in = Telomerase();
    CovariateOptions c{"g"};
    c.separate = true;
    const CovariateResult r = PoolWithCovariate(in.studies, in.values, Options(GetParam()), c);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.levels.size(), 2u);
    // `tests` is empty under separate, so no joint test of the levels is made.
    EXPECT_FALSE(r.tests);
    std::vector<BivariateFit> own;
    for (const auto& [from, to] : {std::pair{0, 5}, std::pair{5, 10}}) {
        const std::vector<PoolStudy> part(in.studies.begin() + from, in.studies.begin() + to);
        own.push_back(PoolStudies(part, Options(GetParam())).fit);
    }
    ExpectSameFit(r.levels[0].pooled.fit, own[0]);
    ExpectSameFit(r.levels[1].pooled.fit, own[1]);
    // The comparison of two independent fits: the difference of logits and
    // the variance of a difference of independent estimates.
    ASSERT_EQ(r.comparisons.size(), 1u);
    const LogitDifference& d = r.comparisons[0].logitSpecificityDifference;
    // The difference is taken as the second level minus the first, so the first level acts as the
    // baseline.
    EXPECT_NEAR(d.estimate, own[1].mu2 - own[0].mu2, 1e-12);
    EXPECT_NEAR(d.se, std::sqrt(own[1].var2 + own[0].var2), 1e-12);
    // Relative sensitivity is the ratio of the inverse logits of the two mu1 values. For example,
    // mu1 of log 3 against 0 gives 0.75 / 0.5 = 1.5.
    const double ratio = (1 / (1 + std::exp(-own[1].mu1))) / (1 / (1 + std::exp(-own[0].mu1)));
    EXPECT_NEAR(r.comparisons[0].relativeSensitivity.estimate, ratio, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(BothModels, CovariateModels,
                         testing::Values(PoolModel::Glmm, PoolModel::Reitsma));

// A level whose every study has specificity 1: its summary specificity is
// 1 without limits, the comparisons that need it are not defined, the rest
// are.
TEST(CovariateEdges, LevelWithSpecificityOne) {
    Input in = Telomerase();
    // Each of the three added studies has b = 0, so level "perfect" has specificity 1 in every
    // study.
    in.Add("P1", "perfect", 20, 0, 5, 30);
    in.Add("P2", "perfect", 15, 0, 8, 44);
    in.Add("P3", "perfect", 30, 0, 3, 12);
    const CovariateResult r = PoolWithCovariate(in.studies, in.values, Options(PoolModel::Glmm),
                                                {"g"});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.levels.size(), 3u);
    const PooledSummary& s = r.levels[2].pooled.summary;
    EXPECT_EQ(s.specificity.estimate, 1.0);
    EXPECT_TRUE(std::isnan(s.specificity.lower) && std::isnan(s.specificity.upper));
    EXPECT_TRUE(std::isfinite(s.sensitivity.lower));
    // There is one comparison per non-baseline level, so comparisons[1] sets "perfect" against the
    // baseline "x".
    ASSERT_EQ(r.comparisons.size(), 2u);
    const CovariateComparison& c = r.comparisons[1];
    EXPECT_EQ(c.level, "perfect");
    EXPECT_NE(c.specificityNotDefined.find("specificity 1"), std::string::npos);
    EXPECT_TRUE(c.sensitivityNotDefined.empty());
    EXPECT_TRUE(std::isfinite(c.logitSensitivityDifference.se));
    const std::string json = CovariateJson(r);
    // None of these spellings of NaN or infinity may appear in the JSON, even though undefined and
    // infinite values are present.
    for (const char* token : {":nan", ":-nan", ":inf", ":-inf", "NaN"}) {
        EXPECT_EQ(json.find(token), std::string::npos) << token;
    }
    bool noted = false;
    for (const std::string& note : r.notes) {
        noted = noted || note.find("\"perfect\" has specificity 1") != std::string::npos;
    }
    EXPECT_TRUE(noted);
}

TEST(CovariateEdges, LevelWithOneStudyHasANote) {
    Input in = Telomerase();
    in.Add("L1", "lonely", 30, 4, 6, 60);
    const CovariateResult r = PoolWithCovariate(in.studies, in.values, Options(PoolModel::Glmm),
                                                {"g"});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.levels.size(), 3u);
    // The level lists the ids of its studies.
    EXPECT_EQ(r.levels[2].studies, std::vector<std::string>{"L1"});
    // A level with one study still gets finite sensitivity limits.
    EXPECT_TRUE(std::isfinite(r.levels[2].pooled.summary.sensitivity.lower));
    bool noted = false;
    for (const std::string& note : r.notes) {
        noted = noted || note == "the level \"lonely\" has one study: its summary rests on one study";
    }
    EXPECT_TRUE(noted);
}

TEST(CovariateEdges, FiftyLevels) {
    Input in;
    // Fifty levels with two studies each, whose counts come from modular arithmetic. For example,
    // level 0, k = 1 gives a = 25, b = 4, c = 5, d = 43.
    for (int level = 0; level < 50; ++level) {
        for (int k = 0; k < 2; ++k) {
            const double a = 20 + (level * 7 + k * 5) % 23;
            const double d = 40 + (level * 11 + k * 3) % 37;
            in.Add("s" + std::to_string(level) + "-" + std::to_string(k), "L" + std::to_string(level),
                   a, 3 + (level + k) % 9, 4 + (level * 3 + k) % 11, d);
        }
    }
    for (const PoolModel model : {PoolModel::Reitsma, PoolModel::Glmm}) {
        const CovariateResult r = PoolWithCovariate(in.studies, in.values, Options(model), {"g"});
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.levels.size(), 50u);
        // 49 comparisons, one for each level other than the baseline.
        EXPECT_EQ(r.comparisons.size(), 49u);
        ASSERT_TRUE(r.tests);
        // 98 = 2 × 49, two degrees of freedom for each non-baseline level.
        EXPECT_EQ(r.tests->both.df, 98);
        EXPECT_TRUE(std::isfinite(r.tests->both.p));
        EXPECT_EQ(CovariateJson(r).find(":nan"), std::string::npos);
    }
}

TEST(CovariateEdges, WhatIsLeftOutAndRefused) {
    Input in = Telomerase();
    // A study with an empty covariate value is excluded from the pooling.
    in.values[3] = "";
    CovariateOptions c{"g"};
    CovariateResult r = PoolWithCovariate(in.studies, in.values, Options(PoolModel::Reitsma), c);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.pooling.excluded.size(), 1u);
    EXPECT_EQ(r.pooling.excluded[0].id, in.studies[3].id);
    // The exclusion reason quotes the covariate's name.
    EXPECT_EQ(r.pooling.excluded[0].reason, "no value of \"g\"");
    EXPECT_EQ(r.pooling.studies.size(), 9u);

    // A baseline that names no level is refused with errorStatus 3, and the message quotes the bad
    // baseline.
    c.baseline = "z";
    r = PoolWithCovariate(in.studies, in.values, Options(PoolModel::Reitsma), c);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorStatus, 3);
    EXPECT_NE(r.error.find("\"z\""), std::string::npos);

    // A level whose only study has no diseased.
    Input empty = Telomerase();
    // Level "none" holds only a study with a = c = 0. Its exclusion empties the level, which is
    // refused with errorStatus 5 and named in the message.
    empty.Add("E", "none", 0, 3, 0, 40);
    r = PoolWithCovariate(empty.studies, empty.values, Options(PoolModel::Reitsma), {"g"});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorStatus, 5);
    EXPECT_NE(r.error.find("\"none\""), std::string::npos);

    // A continuous covariate with one value.
    Input constant = Telomerase();
    // Every study gets the same value "0.5", and the refusal names the covariate.
    for (std::string& v : constant.values) {
        v = "0.5";
    }
    r = PoolWithCovariate(constant.studies, constant.values, Options(PoolModel::Glmm),
                          {"prevalence"});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorStatus, 5);
    EXPECT_NE(r.error.find("\"prevalence\""), std::string::npos);
}

// A direct comparison keeps the ids that report both tests.
TEST(CovariateEdges, ComparativeKeepsTheStudiesWithEveryLevel) {
    // S1, S2 and S5 report both levels A and B. S3 reports only A, and S4 only B.
    Input in;
    in.Add("S1", "A", 20, 4, 5, 50);
    in.Add("S1", "B", 25, 6, 3, 45);
    in.Add("S2", "A", 18, 2, 7, 60);
    in.Add("S2", "B", 30, 9, 2, 40);
    in.Add("S3", "A", 22, 5, 6, 52);
    in.Add("S4", "B", 27, 3, 4, 48);
    in.Add("S5", "A", 21, 4, 4, 55);
    in.Add("S5", "B", 26, 7, 3, 47);
    CovariateOptions c{"test"};
    c.comparative = true;
    const CovariateResult r = PoolWithCovariate(in.studies, in.values, Options(PoolModel::Reitsma), c);
    ASSERT_TRUE(r.ok) << r.error;
    // The comparative option keeps the 6 rows of the studies reporting both levels and excludes S3
    // and S4 in input order. Without it, all 8 rows are pooled.
    EXPECT_EQ(r.pooling.studies.size(), 6u);
    ASSERT_EQ(r.pooling.excluded.size(), 2u);
    EXPECT_EQ(r.pooling.excluded[0].id, "S3");
    EXPECT_EQ(r.pooling.excluded[1].id, "S4");
    c.comparative = false;
    const CovariateResult all =
        PoolWithCovariate(in.studies, in.values, Options(PoolModel::Reitsma), c);
    EXPECT_EQ(all.pooling.studies.size(), 8u);
}

}  // namespace
}  // namespace kelvara
