// Pooling studies on awkward data: zero cells, perfect specificity,
// identical studies, two studies, a huge study, correlations on both bounds;
// who is left out; the tables and the JSON.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "kelvara/pool.h"
#include "pool_data.h"

namespace {

using kelvara::BivariateFit;
using kelvara::PoolEstimate;
using kelvara::PoolModel;
using kelvara::PoolResult;
using kelvara::PoolStudy;
using kelvara::StudyCounts;
using kelvara::reference::kTelomerase;
using kelvara::reference::StudiesOf;

bool Contains(const std::vector<std::string>& notes, const std::string& part) {
    for (const std::string& n : notes) {
        if (n.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// An estimate that is defined lies within its limits, which are finite.
void ExpectWellFormed(const PoolEstimate& e, const char* what) {
    // SCOPED_TRACE attaches `what` to every failure inside this call, so the caller can tell which
    // of the five estimates failed.
    SCOPED_TRACE(what);
    // An estimate counts as undefined only when both limits are NaN, and then nothing else is
    // checked. A single NaN limit falls through and fails the finiteness assertions below.
    if (std::isnan(e.lower) && std::isnan(e.upper)) {
        return;
    }
    // In this void helper an ASSERT returns from the helper only, so the remaining checks on this
    // estimate are skipped but the calling test goes on.
    ASSERT_TRUE(std::isfinite(e.estimate));
    ASSERT_TRUE(std::isfinite(e.lower));
    ASSERT_TRUE(std::isfinite(e.upper));
    // Together these two checks require lower <= estimate <= upper.
    EXPECT_LE(e.lower, e.estimate);
    EXPECT_LE(e.estimate, e.upper);
}

// Each case runs through both models. `name` becomes the test name after its non-alphanumeric
// characters are dropped, and `note` is a substring looked for in the GLMM notes.
struct Case {
    const char* name;
    std::vector<StudyCounts> data;
    const char* note;  // a note the GLMM fit must carry, "" for none
};

// Sensitivity and specificity rising together from study to study.
const std::vector<StudyCounts> kPositivelyCorrelated = {
    {10, 30, 40, 20}, {20, 25, 30, 25}, {30, 20, 20, 30}, {40, 15, 10, 35},
    {45, 8, 5, 42},   {48, 3, 2, 47},   {15, 28, 35, 22}, {35, 12, 15, 38},
};

// The data sets that stress the fit. In "zero cells" the last study has d = 0, and "a huge study"
// puts one study in the millions next to studies in the tens.
const Case kCases[] = {
    {"telomerase, correlation at -1", kTelomerase, "at its bound of -1"},
    {"correlation at +1", kPositivelyCorrelated, "at its bound of +1"},
    {"zero cells",
     {{10, 0, 0, 20}, {12, 2, 3, 30}, {8, 1, 0, 15}, {20, 0, 5, 40}, {15, 3, 2, 0}},
     ""},
    {"every specificity 1",
     {{20, 0, 5, 30}, {15, 0, 10, 25}, {30, 0, 3, 50}, {12, 0, 8, 40}},
     "every study has specificity 1"},
    {"identical studies",
     {{30, 10, 10, 50}, {30, 10, 10, 50}, {30, 10, 10, 50}, {30, 10, 10, 50}, {30, 10, 10, 50}},
     "at their bound of 0"},
    {"two studies", {{30, 10, 10, 50}, {20, 5, 15, 60}}, "with 2 studies"},
    {"three studies", {{30, 10, 10, 50}, {20, 5, 15, 60}, {40, 20, 4, 30}}, "with 3 studies"},
    {"a huge study",
     {{3000000, 400000, 700000, 5000000},
      {30, 10, 10, 50},
      {20, 5, 15, 60},
      {40, 20, 4, 30},
      {25, 8, 9, 44}},
     ""},
};

class PoolCases : public testing::TestWithParam<Case> {};

// Each data set must pool without error under both models and give converged, well-formed
// estimates, including every leave-one-out entry.
TEST_P(PoolCases, EveryModelGivesAWellFormedResult) {
    const Case& c = GetParam();
    for (const PoolModel model : {PoolModel::Glmm, PoolModel::Reitsma}) {
        SCOPED_TRACE(model == PoolModel::Glmm ? "glmm" : "reitsma");
        kelvara::PoolOptions options;
        options.model = model;
        // Only the model is set, so the other options keep their defaults. Leave-one-out therefore
        // runs, and the size check below depends on that.
        const PoolResult r = kelvara::PoolStudies(StudiesOf(c.data), options);
        // If the pooling fails, the ASSERT ends this test and prints r.error.
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_TRUE(r.fit.converged);
        ExpectWellFormed(r.summary.sensitivity, "Se");
        ExpectWellFormed(r.summary.specificity, "Sp");
        ExpectWellFormed(r.summary.lrPositive, "LR+");
        ExpectWellFormed(r.summary.lrNegative, "LR-");
        ExpectWellFormed(r.summary.dor, "DOR");
        EXPECT_TRUE(std::isfinite(r.fit.logLikelihood));
        EXPECT_GE(r.fit.tau2Se, 0);
        EXPECT_GE(r.fit.tau2Sp, 0);
        // There is one leave-one-out entry per study. In "two studies" each entry pools a single
        // study and is undefined, so its NaN limits pass ExpectWellFormed.
        ASSERT_EQ(r.leaveOneOut.size(), c.data.size());
        for (const kelvara::LeaveOneOut& l : r.leaveOneOut) {
            ExpectWellFormed(l.sensitivity, "LOO Se");
            ExpectWellFormed(l.specificity, "LOO Sp");
        }
        // Notes are checked only for GLMM and only when the case names one. An empty note would
        // otherwise match any note string.
        if (model == PoolModel::Glmm && *c.note != '\0') {
            EXPECT_TRUE(Contains(r.notes, c.note)) << testing::PrintToString(r.notes);
        }
    }
}

// gtest needs unique alphanumeric test names, so only alphanumeric characters are kept. For
// example, "correlation at +1" becomes "correlationat1" and "telomerase, correlation at -1"
// becomes "telomerasecorrelationat1", which are still distinct.
INSTANTIATE_TEST_SUITE_P(Data, PoolCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p) {
                                 // The cast to unsigned char keeps std::isalnum defined for
                                 // characters with a negative char value.
                                 if (std::isalnum(static_cast<unsigned char>(*p)) != 0) {
                                     name += *p;
                                 }
                             }
                             return name;
                         });

// Random data sets from a fixed seed, of tiny, moderate and huge counts and
// with many zero cells: every fit of both models converges, and every
// defined estimate lies within its finite limits.
TEST(PoolEdges, RandomDataSetsAlwaysConverge) {
    // A fixed seed makes the 120 data sets the same on every run, so a failure can be reproduced.
    std::mt19937_64 engine(20261214u);
    const int highs[] = {3, 60, 200000, 25};
    int fitted = 0;
    for (int run = 0; run < 120; ++run) {
        const int high = highs[run % 4];
        std::uniform_int_distribution<int> count(0, high);
        // Each data set holds between 2 and 30 studies.
        const int k = std::uniform_int_distribution<int>(2, 30)(engine);
        std::vector<PoolStudy> studies;
        for (int i = 0; i < k; ++i) {
            // Line numbers start at 2 and ids are "R0", "R1", and so on. A count drawn as 0 can
            // leave a study with no diseased or no non-diseased.
            PoolStudy s{i + 2,
                        std::string("R").append(std::to_string(i)),
                        double(count(engine)),
                        double(count(engine)),
                        double(count(engine)),
                        double(count(engine))};
            // In every fourth run, each odd-indexed study gets b = 0.
            if (run % 4 == 3 && i % 2 == 1) {
                s.b = 0;  // many studies with specificity 1
            }
            studies.push_back(s);
        }
        for (const PoolModel model : {PoolModel::Glmm, PoolModel::Reitsma}) {
            kelvara::PoolOptions options;
            options.model = model;
            options.leaveOneOut = false;
            const PoolResult r = kelvara::PoolStudies(studies, options);
            // A failed pooling is accepted only when fewer than two studies survive exclusion.
            // r.studies holds the studies that were kept.
            if (!r.ok) {
                EXPECT_LT(r.studies.size(), 2u) << r.error;
                continue;
            }
            SCOPED_TRACE(testing::Message() << "run " << run << " model " << int(model));
            ++fitted;
            EXPECT_TRUE(r.fit.converged);
            ExpectWellFormed(r.summary.sensitivity, "Se");
            ExpectWellFormed(r.summary.specificity, "Sp");
            ExpectWellFormed(r.summary.lrPositive, "LR+");
            ExpectWellFormed(r.summary.lrNegative, "LR-");
            ExpectWellFormed(r.summary.dor, "DOR");
            EXPECT_TRUE(std::isfinite(r.fit.logLikelihood));
        }
    }
    // The loop makes at most 240 fits (120 runs by 2 models). Requiring more than 200 stops the
    // `continue` above from hiding a broad failure.
    EXPECT_GT(fitted, 200);
}

// Identical studies: no spread between them, so Sigma = 0 and the estimate is
// the pooled binomial one, logit(30 / 40) with variance 1 / (k n p (1 - p)).
TEST(PoolEdges, IdenticalStudiesGiveThePooledBinomial) {
    // Five copies of one study, with sensitivity 30 / 40 = 0.75 and specificity 50 / 60 = 5/6.
    const std::vector<StudyCounts> data(5, StudyCounts{30, 10, 10, 50});
    const BivariateFit f = kelvara::FitGlmm(data);
    ASSERT_TRUE(f.ok);
    EXPECT_NEAR(f.tau2Se, 0, 1e-9);
    EXPECT_NEAR(f.tau2Sp, 0, 1e-9);
    // With both between-study variances at 0 the correlation has no value, so rho is NaN.
    EXPECT_TRUE(std::isnan(f.rho));
    // logit(0.75) = log(0.75 / 0.25) = log 3, and logit(5/6) = log 5.
    EXPECT_NEAR(f.mu1, std::log(3.0), 1e-9);
    EXPECT_NEAR(f.mu2, std::log(5.0), 1e-9);
    // 1 / (5 · 40 · 0.75 · 0.25) = 1 / 37.5, about 0.0267. For specificity, 1 / (5 · 60 · 5/6 ·
    // 1/6) = 0.024.
    EXPECT_NEAR(f.var1, 1 / (5 * 40 * 0.75 * 0.25), 1e-9);
    EXPECT_NEAR(f.var2, 1 / (5 * 60 * (5.0 / 6) * (1.0 / 6)), 1e-9);
    EXPECT_NEAR(f.cov12, 0, 1e-12);
}

// Every study with specificity 1: the summary specificity is 1 and logit
// specificity infinite; sensitivity is pooled alone, so it equals the fit of
// a data set whose specificity carries no information of its own.
TEST(PoolEdges, EverySpecificityOne) {
    const std::vector<StudyCounts> data = {
        {20, 0, 5, 30}, {15, 0, 10, 25}, {30, 0, 3, 50}, {12, 0, 8, 40}};
    // Default options are used. The JSON test below shows that the default model is glmm.
    const PoolResult r = kelvara::PoolStudies(StudiesOf(data));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.summary.specificity.estimate, 1.0);
    EXPECT_TRUE(std::isinf(r.fit.mu2));
    // With 1 − Sp = 0 the positive likelihood ratio has no value. The negative one, (1 − Se) / Sp,
    // reduces to 1 − Se.
    EXPECT_TRUE(std::isnan(r.summary.lrPositive.estimate));
    EXPECT_NEAR(r.summary.lrNegative.estimate, 1 - r.summary.sensitivity.estimate, 1e-15);
    // The sensitivities differ from study to study (20/25 = 0.8, 15/25 = 0.6, 30/33 ≈ 0.91, 12/20
    // = 0.6), so their variance must be positive.
    EXPECT_GT(r.fit.tau2Se, 0);
    const std::string json = kelvara::PoolJson(r);
    const auto parsed = nlohmann::json::parse(json);
    // The infinite logit specificity and the undefined rho must both appear in the JSON as null.
    EXPECT_TRUE(parsed["pooled"]["logitSpecificity"]["estimate"].is_null());
    EXPECT_TRUE(parsed["pooled"]["rho"].is_null());
}

// Two studies: the correlation is held at 0, both variances estimated.
TEST(PoolEdges, TwoStudiesHoldTheCorrelation) {
    const std::vector<StudyCounts> data = {{30, 10, 10, 50}, {20, 5, 15, 60}};
    const PoolResult r = kelvara::PoolStudies(StudiesOf(data));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.fit.rhoHeld);
    // Holding the correlation at 0 makes the covariance exactly 0.0, not just close to it.
    EXPECT_EQ(r.fit.tau12, 0.0);
    EXPECT_TRUE(Contains(r.notes, "with 2 studies the correlation"));
    // Left one out, a single study cannot be pooled.
    ASSERT_EQ(r.leaveOneOut.size(), 2u);
    // Each entry pools the single remaining study, which has no defined estimate.
    EXPECT_TRUE(std::isnan(r.leaveOneOut[0].sensitivity.estimate));
}

TEST(PoolEdges, StudiesWithoutDiseasedOrHealthyAreLeftOutByName) {
    std::vector<PoolStudy> studies = StudiesOf(kTelomerase);
    studies.push_back({20, "no cases", 0, 4, 0, 30});
    studies.push_back({21, "no controls", 10, 0, 3, 0});
    const PoolResult r = kelvara::PoolStudies(studies);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.studies.size(), kTelomerase.size());
    ASSERT_EQ(r.excluded.size(), 2u);
    // Excluded studies keep the input order and carry their id, line and reason.
    EXPECT_EQ(r.excluded[0].id, "no cases");
    EXPECT_EQ(r.excluded[0].line, 20);
    EXPECT_NE(r.excluded[0].reason.find("no diseased"), std::string::npos);
    EXPECT_NE(r.excluded[1].reason.find("no non-diseased"), std::string::npos);
    // The same fit as without them.
    const PoolResult plain = kelvara::PoolStudies(StudiesOf(kTelomerase));
    // Excluded studies leave no trace in the fit, so mu1 matches the plain telomerase fit within
    // EXPECT_DOUBLE_EQ's few-ULP tolerance.
    EXPECT_DOUBLE_EQ(r.fit.mu1, plain.fit.mu1);
}

TEST(PoolEdges, FewerThanTwoUsableStudiesIsAnError) {
    // Study B has a = c = 0 and is excluded, which leaves A as the only usable study.
    const std::vector<PoolStudy> one = {{2, "A", 10, 2, 3, 20}, {3, "B", 0, 5, 0, 9}};
    const PoolResult r = kelvara::PoolStudies(one);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("fewer than two"), std::string::npos);
    // Even a failed result serialises, carrying an "error" key.
    const auto parsed = nlohmann::json::parse(kelvara::PoolJson(r));
    EXPECT_TRUE(parsed.contains("error"));

    // A single negative count fails the whole input, even though both studies would otherwise be
    // usable.
    const std::vector<PoolStudy> negative = {{2, "A", 10, 2, 3, 20}, {3, "B", -1, 5, 2, 9}};
    EXPECT_FALSE(kelvara::PoolStudies(negative).ok);
    EXPECT_FALSE(kelvara::PoolStudies({}).ok);
}

// Each leave-one-out entry is the pooling of the other studies.
TEST(PoolEdges, LeaveOneOutIsThePoolingOfTheRest) {
    const PoolResult r = kelvara::PoolStudies(StudiesOf(kTelomerase));
    ASSERT_EQ(r.leaveOneOut.size(), kTelomerase.size());
    // Index 0 is S1. Index 6 is S7, whose b is 0, as the JSON test shows.
    for (const std::size_t left : {std::size_t{0}, std::size_t{6}}) {
        std::vector<StudyCounts> rest = kTelomerase;
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(left));
        const PoolResult alone = kelvara::PoolStudies(StudiesOf(rest));
        // Leave-one-out ids follow StudiesOf's naming: "S" plus the 1-based position, so index 0
        // is "S1".
        EXPECT_EQ(r.leaveOneOut[left].id, std::string("S").append(std::to_string(left + 1)));
        EXPECT_NEAR(r.leaveOneOut[left].sensitivity.estimate, alone.summary.sensitivity.estimate,
                    1e-7);
        // The tolerance is 1e-7 rather than exact equality, because the pooling of the rest is a
        // separate fit.
        EXPECT_NEAR(r.leaveOneOut[left].specificity.upper, alone.summary.specificity.upper, 1e-7);
    }
}

// The JSON object carries the result's numbers under the names front ends
// read, unrounded.
TEST(PoolJson, CarriesTheResult) {
    const PoolResult r = kelvara::PoolStudies(StudiesOf(kTelomerase));
    const auto j = nlohmann::json::parse(kelvara::PoolJson(r));
    // With default options the model is glmm and the level is 0.95.
    EXPECT_EQ(j["model"], "glmm");
    EXPECT_EQ(j["level"], 0.95);
    ASSERT_EQ(j["studies"].size(), 10u);
    EXPECT_EQ(j["studies"][6]["id"], "S7");
    EXPECT_EQ(j["studies"][6]["line"], 8);
    EXPECT_EQ(j["studies"][6]["b"], 0);
    // With b = 0, S7's own specificity is exactly 1.
    EXPECT_EQ(j["studies"][6]["specificity"]["estimate"], 1.0);
    EXPECT_TRUE(j["excluded"].empty());
    const auto& p = j["pooled"];
    // Exact equality checks that the JSON carries the numbers unrounded.
    EXPECT_EQ(p["sensitivity"]["estimate"].get<double>(), r.summary.sensitivity.estimate);
    EXPECT_EQ(p["dor"]["upper"].get<double>(), r.summary.dor.upper);
    // The standard error written is the square root of the fit's variance of logit specificity.
    EXPECT_EQ(p["logitSpecificity"]["se"].get<double>(), std::sqrt(r.fit.var2));
    EXPECT_EQ(p["rho"].get<double>(), r.fit.rho);
    EXPECT_EQ(p["hsroc"]["sigma2alpha"].get<double>(), r.hsroc.sigma2alpha);
    EXPECT_TRUE(p["converged"].get<bool>());
    for (const char* key : {"dor", "lrPositive", "lrNegative"}) {
        // Every univariate summary of DOR, LR+ and LR− must carry all seven fields as numbers.
        for (const char* field : {"estimate", "lower", "upper", "tau2", "q", "qP", "i2"}) {
            EXPECT_TRUE(j["univariate"][key][field].is_number()) << key << " " << field;
        }
    }
    ASSERT_EQ(j["leaveOneOut"].size(), 10u);
    EXPECT_EQ(j["leaveOneOut"][3]["id"], "S4");
    // The first note reports the telomerase correlation at its bound of −1, as in kCases.
    EXPECT_TRUE(j["notes"][0].get<std::string>().find("-1") != std::string::npos);
}

// The tables: the pooled rows in their order, and every study twice with
// its counts, the studies left out with their reason.
TEST(PoolTables, RowsAndExclusions) {
    std::vector<PoolStudy> studies = StudiesOf(kTelomerase);
    // An all-zero study has neither diseased nor non-diseased, so it is left out and gets its own
    // row.
    studies.push_back({20, "empty", 0, 0, 0, 0});
    const PoolResult r = kelvara::PoolStudies(studies);
    const kelvara::ResultTable pooled = kelvara::PooledEstimatesTable(r);
    EXPECT_EQ(pooled.heading, "Pooled Estimates");
    // The test reads rows 0 and 4, so at least 5 rows must exist, with sensitivity first and the
    // diagnostic odds ratio fifth.
    ASSERT_GE(pooled.rows.size(), 5u);
    EXPECT_EQ(pooled.rows[0].label, "Sensitivity");
    // Shown() gives the value to four decimal places.
    EXPECT_EQ(pooled.rows[0].estimate.Shown(), "0.7672");
    EXPECT_EQ(pooled.rows[4].label, "Diagnostic odds ratio");
    const kelvara::ResultTable table = kelvara::PoolStudiesTable(r);
    // 21 rows: 10 studies times 2 (sensitivity and specificity), plus one row for the excluded
    // study. S7 at index 6 therefore starts at row 12.
    ASSERT_EQ(table.rows.size(), 21u);
    EXPECT_EQ(table.rows[12].label, "S7 sensitivity");
    EXPECT_EQ(table.rows[12].note, "23 / 42");
    // S7's specificity row is 12 / 12, since its b is 0.
    EXPECT_EQ(table.rows[13].note, "12 / 12");
    EXPECT_NE(table.rows[20].note.find("left out"), std::string::npos);
    // Rendering the pooled table as text, with "\n" between lines, keeps its heading.
    const std::string text = kelvara::ResultTableText(pooled, "\n");
    EXPECT_NE(text.find("Pooled Estimates"), std::string::npos);
}

}  // namespace
