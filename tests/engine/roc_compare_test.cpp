/*
 * Checks the comparison of ROC areas against three references: a DeLong covariance computed
 * directly from every pair of patients, statistics written out here (Gaussian elimination for the
 * global chi-squared, closed-form chi-squared tails, Holm's rule by hand), and pROC's roc.test run
 * in R. RatingsTable makes tied, correlated ratings. Table::Tests hands them to the library,
 * BruteDeLong to the reference, and ExpectCovarianceMatchesBrute compares the two. The R path
 * writes a script to a temporary file, runs Rscript, and parses the printed lines into an RAnswer
 * for ExpectPairsMatchR. When the script does not finish by printing "done", the pROC tests skip.
 */
#include "kelvara/roc_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "command_output.h"
#include "kelvara/roc.h"

namespace kelvara {
namespace {

// ---------------------------------------------------------------------------
// A second computation of DeLong's covariance, straight from its definition:
// every placement value as a sum over the other group (O(n1 * n0)).

struct Table {
    std::vector<std::uint8_t> diseased;
    std::vector<std::vector<double>> values;  // per test, one per patient
    // values, directions and names must all have one entry per test: Tests indexes all three by
    // the same t.
    std::vector<RocDirection> directions;
    std::vector<std::string> names;

    std::vector<RocComparedTest> Tests() const {
        std::vector<RocComparedTest> tests;
        for (std::size_t t = 0; t < values.size(); ++t) {
            tests.push_back({names[t], values[t], directions[t]});
        }
        return tests;
    }
};

// Holds each test's area and the k by k covariance of the areas, indexed [r][s].
struct Brute {
    std::vector<double> auc;
    std::vector<std::vector<double>> cov;
};

// Splits the patients into the indices d (diseased) and h (the others) and uses every value, with
// none skipped; the group test drops its missing values before it calls this.
Brute BruteDeLong(const Table& table) {
    const std::size_t k = table.values.size();
    std::vector<std::size_t> d;
    std::vector<std::size_t> h;
    for (std::size_t i = 0; i < table.diseased.size(); ++i) {
        (table.diseased[i] ? d : h).push_back(i);
    }
    auto psi = [](double x, double y) { return x > y ? 1.0 : x == y ? 0.5 : 0.0; };
    std::vector<std::vector<double>> v10(k, std::vector<double>(d.size()));
    std::vector<std::vector<double>> v01(k, std::vector<double>(h.size()));
    Brute b;
    b.auc.assign(k, 0);
    for (std::size_t t = 0; t < k; ++t) {
        // Multiplying by -1 for the Lower direction lets psi treat a larger value as the more
        // suggestive one in every test.
        const double sign = table.directions[t] == RocDirection::Lower ? -1 : 1;
        const auto& x = table.values[t];
        for (std::size_t i = 0; i < d.size(); ++i) {
            for (std::size_t j = 0; j < h.size(); ++j) {
                const double s = psi(sign * x[d[i]], sign * x[h[j]]);
                v10[t][i] += s / static_cast<double>(h.size());
                v01[t][j] += s / static_cast<double>(d.size());
                b.auc[t] += s;
            }
        }
        // Dividing the pair sum by n1 n0 turns it into the area.
        b.auc[t] /= static_cast<double>(d.size() * h.size());
    }
    b.cov.assign(k, std::vector<double>(k, 0));
    const double n1 = static_cast<double>(d.size());
    const double n0 = static_cast<double>(h.size());
    for (std::size_t r = 0; r < k; ++r) {
        for (std::size_t s = 0; s < k; ++s) {
            double s10 = 0;
            double s01 = 0;
            for (std::size_t i = 0; i < d.size(); ++i) {
                // Cross-products over the same patients in tests r and s give the paired
                // covariance; when r == s this is each test's variance.
                s10 += (v10[r][i] - b.auc[r]) * (v10[s][i] - b.auc[s]);
            }
            for (std::size_t j = 0; j < h.size(); ++j) {
                s01 += (v01[r][j] - b.auc[r]) * (v01[s][j] - b.auc[s]);
            }
            // The same s^2 / n terms as the single-test variance, generalised to a pair of tests;
            // a group of one gives division by zero.
            b.cov[r][s] = s10 / (n1 - 1) / n1 + s01 / (n0 - 1) / n0;
        }
    }
    return b;
}

// k tests on n patients, each a rating on `levels` steps that leans with
// the disorder by `shift` steps (many ties when `levels` is small); the
// tests share part of the patients' severity, so their areas correlate.
Table RatingsTable(std::size_t n, std::size_t k, int levels, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> normal;
    Table table;
    table.diseased.resize(n);
    table.values.assign(k, std::vector<double>(n));
    std::vector<double> severity(n);
    for (std::size_t i = 0; i < n; ++i) {
        // About a third of the patients are diseased.
        table.diseased[i] = (random() % 3 == 0) ? 1 : 0;
        // Severity is drawn once per patient and added to every test, which is what makes the
        // tests' areas correlate.
        severity[i] = normal(random);
    }
    for (std::size_t t = 0; t < k; ++t) {
        // The shift grows with the test: 0.4, 0.7, 1.0, and so on.
        const double shift = 0.4 + 0.3 * static_cast<double>(t);
        for (std::size_t i = 0; i < n; ++i) {
            const double latent = severity[i] + normal(random) + (table.diseased[i] ? shift : 0);
            // Scaling by levels/3, rounding, and clamping to [-levels, levels] leaves at most 2 x
            // levels + 1 distinct values. With levels 2, a latent value of 1.2 becomes round(0.8)
            // = 1.
            table.values[t][i] = std::clamp(std::round(latent * levels / 3.0), -1.0 * levels, 1.0 * levels);
        }
        table.directions.push_back(RocDirection::Higher);
        // Names the tests t1, t2, and so on.
        table.names.push_back(std::string("t").append(std::to_string(t + 1)));
    }
    return table;
}

void ExpectCovarianceMatchesBrute(const Table& table) {
    const auto tests = table.Tests();
    const RocAreaCovariance fast = RocAreasCovariance(tests, table.diseased);
    const Brute brute = BruteDeLong(table);
    ASSERT_EQ(fast.auc.size(), brute.auc.size());
    // The covariance is stored flat, with k x k entries, and is read back through Covariance(r,
    // s).
    ASSERT_EQ(fast.covariance.size(), brute.auc.size() * brute.auc.size());
    for (std::size_t r = 0; r < brute.auc.size(); ++r) {
        EXPECT_NEAR(fast.auc[r], brute.auc[r], 1e-13) << r;
        for (std::size_t s = 0; s < brute.auc.size(); ++s) {
            EXPECT_NEAR(fast.Covariance(r, s), brute.cov[r][s], 1e-14) << r << "," << s;
        }
    }
}

TEST(RocCompareCovariance, MatchesTheSumOverEveryPairOfPatients) {
    struct Case {
        std::size_t n, k;
        int levels;
        std::uint32_t seed;
    };
    // Two to five levels: nearly every value tied across the groups.
    for (const Case c : {Case{40, 2, 2, 1}, Case{90, 3, 3, 2}, Case{150, 4, 5, 3},
                         Case{301, 5, 40, 4}, Case{7, 3, 2, 5}}) {
        // The seed tells a failing case apart.
        SCOPED_TRACE(c.seed);
        ExpectCovarianceMatchesBrute(RatingsTable(c.n, c.k, c.levels, c.seed));
    }
}

TEST(RocCompareCovariance, LowerDirectionNegativeZeroAndHugeValues) {
    Table table = RatingsTable(120, 3, 4, 11);
    // Values of every sign and size, -0 beside +0 (one and the same result).
    std::mt19937 random(12);
    for (double& v : table.values[1]) {
        const int pick = static_cast<int>(random() % 6);
        // Test 1 gets a mix of -0, +0, huge values, tiny values and negated values; a value that
        // was zero stays zero whatever the pick.
        v = pick == 0 ? -0.0 : pick == 1 ? 0.0 : pick == 2 ? -1e300 * v : pick == 3 ? 1e-300 * v : -v;
    }
    // Test 1 is negated and its direction turned as well, and test 2's direction alone is turned,
    // so both sign paths of the sort are covered.
    table.directions[1] = RocDirection::Lower;
    table.directions[2] = RocDirection::Lower;
    ExpectCovarianceMatchesBrute(table);
}

// ---------------------------------------------------------------------------
// The pairs and the global test on tables of ratings.

// chi2 = d' C^-1 d written out: the successive differences and their
// covariance from the covariance matrix of the areas, solved by Gaussian
// elimination (C of full rank).
double DirectGlobalChi2(const std::vector<double>& auc, const std::vector<std::vector<double>>& s) {
    // The m = k - 1 successive differences; a is an m by (m + 1) augmented matrix whose last
    // column holds them.
    const std::size_t m = auc.size() - 1;
    std::vector<std::vector<double>> a(m, std::vector<double>(m + 1));
    for (std::size_t r = 0; r < m; ++r) {
        for (std::size_t c = 0; c < m; ++c) {
            // The covariance of A[r+1] - A[r] with A[c+1] - A[c], expanded into four covariance
            // entries.
            a[r][c] = s[r + 1][c + 1] - s[r + 1][c] - s[r][c + 1] + s[r][c];
        }
        a[r][m] = auc[r + 1] - auc[r];
    }
    std::vector<double> d(m);
    // d is saved first because elimination overwrites the last column.
    for (std::size_t r = 0; r < m; ++r) d[r] = a[r][m];
    // Elimination without pivoting needs every pivot to be nonzero, which the full rank of C is
    // relied on to give for these tables.
    for (std::size_t c = 0; c < m; ++c) {
        for (std::size_t r = c + 1; r < m; ++r) {
            const double f = a[r][c] / a[c][c];
            for (std::size_t q = c; q <= m; ++q) a[r][q] -= f * a[c][q];
        }
    }
    std::vector<double> x(m);
    // The unsigned loop `r-- > 0` runs r from m - 1 down to 0.
    for (std::size_t r = m; r-- > 0;) {
        double v = a[r][m];
        for (std::size_t q = r + 1; q < m; ++q) v -= a[r][q] * x[q];
        x[r] = v / a[r][r];
    }
    double chi2 = 0;
    // With x = C^-1 d, the sum d . x is d' C^-1 d.
    for (std::size_t r = 0; r < m; ++r) chi2 += d[r] * x[r];
    return chi2;
}

TEST(RocCompareGlobal, EqualsTheContrastWrittenOut) {
    // Three and five tests give 2 and 4 degrees of freedom, the two even cases the tails below
    // cover.
    for (std::size_t k : {3, 5}) {
        const Table table = RatingsTable(200, k, 5, static_cast<std::uint32_t>(20 + k));
        const Brute brute = BruteDeLong(table);
        const auto tests = table.Tests();
        const RocPairedComparison result = CompareRocAreas(tests, table.diseased, 0.95);
        ASSERT_TRUE(result.global.has_value());
        ASSERT_TRUE(result.global->chi2.has_value()) << result.global->note;
        const double chi2 = DirectGlobalChi2(brute.auc, brute.cov);
        EXPECT_NEAR(*result.global->chi2, chi2, 1e-9 * chi2);
        EXPECT_EQ(result.global->df, static_cast<int>(k - 1));
        // Chi-squared tails with even degrees of freedom in closed form.
        const double half = chi2 / 2;
        // For example, chi2 = 6 on 4 df gives e^-3 x (1 + 3), about 0.199.
        const double tail = k == 3 ? std::exp(-half) : std::exp(-half) * (1 + half);  // 2 or 4 df
        EXPECT_NEAR(*result.global->p, tail, 1e-12 * tail);
    }
}

// With two tests the global chi-squared must be the pair's z squared, with the same p.
// CompareRocAreas itself gives no global test and no Holm p for a single pair.
TEST(RocCompareGlobal, TwoTestsGiveThePairsZSquared) {
    const Table table = RatingsTable(80, 2, 3, 31);
    const auto tests = table.Tests();
    const RocPairedComparison pair = CompareRocAreas(tests, table.diseased, 0.95);
    // RocGlobalAreaTest is called directly, because CompareRocAreas gives no global test for two
    // tests.
    const RocGlobalTest global = RocGlobalAreaTest(RocAreasCovariance(tests, table.diseased));
    ASSERT_TRUE(global.chi2 && pair.pairs.front().difference.z);
    const double z = *pair.pairs.front().difference.z;
    EXPECT_NEAR(*global.chi2, z * z, 1e-12);
    EXPECT_EQ(global.df, 1);
    EXPECT_NEAR(*global.p, *pair.pairs.front().difference.p, 1e-12);
    EXPECT_FALSE(pair.global.has_value());
    EXPECT_FALSE(pair.pairs.front().difference.pHolm.has_value());
}

TEST(RocCompareGlobal, ASingularCovarianceLosesADegreeOfFreedom) {
    // A third test that ranks the patients exactly as the first (a monotone
    // transform of it): all three areas are equal when the first two are,
    // so the test is the first pair's, on one degree of freedom.
    Table table = RatingsTable(150, 2, 5, 41);
    table.values.push_back(table.values[0]);
    // exp(v/3) is increasing, so the third test ranks the patients exactly as the first does.
    for (double& v : table.values.back()) v = std::exp(v / 3);
    table.directions.push_back(RocDirection::Higher);
    table.names.push_back("t3");
    const auto tests = table.Tests();
    const RocPairedComparison result = CompareRocAreas(tests, table.diseased, 0.95);
    ASSERT_TRUE(result.global && result.global->chi2) << result.global->note;
    EXPECT_EQ(result.global->df, 1);
    const double z = *result.pairs[0].difference.z;
    EXPECT_NEAR(*result.global->chi2, z * z, 1e-9);
    // The pair of the two alike tests: no variance, said in words.
    const RocPairComparison& alike = result.pairs[1];
    ASSERT_EQ(alike.test1, 0u);
    ASSERT_EQ(alike.test2, 2u);
    EXPECT_EQ(alike.difference.estimate, 0);
    EXPECT_EQ(alike.difference.se, 0);
    EXPECT_FALSE(alike.difference.z || alike.difference.p || alike.difference.pHolm);
    EXPECT_FALSE(alike.note.empty());
    EXPECT_NEAR(*alike.correlation, 1, 1e-12);
}

TEST(RocCompareGlobal, AreasThatDifferWithoutVarianceAreSaidInWords) {
    // A test with one value for everybody (area 1/2) and one that separates
    // the groups perfectly (area 1): neither area varies, yet they differ.
    Table table = RatingsTable(60, 1, 5, 51);
    // One value for every patient gives an area of 1/2 with zero variance.
    table.values.push_back(std::vector<double>(60, 7));
    table.values.push_back({});
    // 2 for the diseased and 1 for the others separates the groups perfectly, for an area of 1.
    for (std::uint8_t d : table.diseased) table.values.back().push_back(d ? 2 : 1);
    table.directions.assign(3, RocDirection::Higher);
    table.names = {"a", "b", "c"};
    const auto tests = table.Tests();
    const RocPairedComparison result = CompareRocAreas(tests, table.diseased, 0.95);
    ASSERT_TRUE(result.global.has_value());
    EXPECT_FALSE(result.global->chi2 || result.global->p);
    EXPECT_FALSE(result.global->note.empty());
    const RocPairComparison& bc = result.pairs[2];
    // The difference is the later test minus the earlier one: 1 - 1/2 = 0.5.
    EXPECT_EQ(bc.difference.estimate, 0.5);
    // Both variances are zero, so there can be neither a z nor a correlation.
    EXPECT_FALSE(bc.difference.z || bc.correlation);
    EXPECT_FALSE(bc.note.empty());
}

TEST(RocComparePairs, SwappingTwoTestsTurnsTheirDifferenceRound) {
    const Table table = RatingsTable(250, 4, 6, 61);
    Table swapped = table;
    std::swap(swapped.values[0], swapped.values[2]);
    std::swap(swapped.names[0], swapped.names[2]);
    // Tests 0 and 2 trade places, and was maps each index in the swapped table back to the
    // original index.
    const std::vector<std::size_t> was = {2, 1, 0, 3};  // swapped test -> original test
    const auto a = table.Tests();
    const auto b = swapped.Tests();
    const RocPairedComparison one = CompareRocAreas(a, table.diseased, 0.9);
    const RocPairedComparison two = CompareRocAreas(b, swapped.diseased, 0.9);
    // Looks up a pair in the original result by its two indices in either order; a missing pair
    // throws, which fails the test.
    auto find = [&](std::size_t i, std::size_t j) -> const RocPairComparison& {
        for (const auto& p : one.pairs) {
            if (p.test1 == std::min(i, j) && p.test2 == std::max(i, j)) return p;
        }
        throw std::logic_error("no pair");
    };
    for (const RocPairComparison& p : two.pairs) {
        const RocPairComparison& q = find(was[p.test1], was[p.test2]);
        // When the original order of the pair is reversed, the difference and z change sign and
        // the limits swap, while p, Holm's p and the correlation stay the same.
        const bool turned = was[p.test1] > was[p.test2];
        const double sign = turned ? -1 : 1;
        EXPECT_NEAR(p.difference.estimate, sign * q.difference.estimate, 1e-15);
        EXPECT_NEAR(*p.difference.lower, sign * *(turned ? q.difference.upper : q.difference.lower), 1e-15);
        EXPECT_NEAR(*p.difference.upper, sign * *(turned ? q.difference.lower : q.difference.upper), 1e-15);
        EXPECT_NEAR(*p.difference.z, sign * *q.difference.z, 1e-12);
        EXPECT_NEAR(*p.difference.p, *q.difference.p, 1e-15);
        EXPECT_NEAR(*p.difference.pHolm, *q.difference.pHolm, 1e-15);
        EXPECT_NEAR(*p.correlation, *q.correlation, 1e-12);
    }
    EXPECT_NEAR(*one.global->chi2, *two.global->chi2, 1e-9 * *one.global->chi2);
    EXPECT_EQ(one.global->df, two.global->df);
}

TEST(RocComparePairs, EachPairFromTheBruteCovariance) {
    const Table table = RatingsTable(120, 3, 4, 71);
    const Brute brute = BruteDeLong(table);
    const auto tests = table.Tests();
    const double level = 0.9;
    const double z = 1.6448536269514722;  // the 0.95 quantile of the standard normal
    const RocPairedComparison result = CompareRocAreas(tests, table.diseased, level);
    ASSERT_EQ(result.pairs.size(), 3u);
    for (const RocPairComparison& p : result.pairs) {
        const std::size_t i = p.test1;
        const std::size_t j = p.test2;
        // The difference is test2 minus test1, the orientation the library uses.
        const double d = brute.auc[j] - brute.auc[i];
        // The variance of the difference of two paired areas: var_i + var_j - 2 cov_ij.
        const double se = std::sqrt(brute.cov[i][i] + brute.cov[j][j] - 2 * brute.cov[i][j]);
        EXPECT_NEAR(p.difference.estimate, d, 1e-13);
        EXPECT_NEAR(*p.difference.se, se, 1e-12);
        EXPECT_NEAR(*p.difference.lower, d - z * se, 1e-12);
        EXPECT_NEAR(*p.difference.upper, d + z * se, 1e-12);
        // The two-sided normal p, erfc(|z| / sqrt 2); z = 1.96, for example, gives about 0.05.
        EXPECT_NEAR(*p.difference.p, std::erfc(std::abs(d / se) / std::sqrt(2.0)), 1e-12);
        EXPECT_NEAR(*p.correlation, brute.cov[i][j] / std::sqrt(brute.cov[i][i] * brute.cov[j][j]), 1e-12);
    }
}

TEST(RocComparePairs, HolmsWorkedExample) {
    // 0.01, 0.04, 0.03 of three: 0.01 x 3 = 0.03, 0.03 x 2 = 0.06, then 0.04
    // x 1 stays at the 0.06 before it.
    const std::vector<double> p = {0.01, 0.04, 0.03};
    const std::vector<double> adjusted = HolmAdjust(p);
    EXPECT_NEAR(adjusted[0], 0.03, 1e-15);
    EXPECT_NEAR(adjusted[1], 0.06, 1e-15);
    EXPECT_NEAR(adjusted[2], 0.06, 1e-15);
    // Sorted, 0.4 x 2 = 0.8 and 0.5 x 1 = 0.5; the second is raised to the 0.8 before it.
    EXPECT_EQ(HolmAdjust(std::vector<double>{0.4, 0.5})[1], 0.8);
    // 0.7 x 2 = 1.4 is capped at 1.
    EXPECT_EQ(HolmAdjust(std::vector<double>{0.7, 0.9})[0], 1);
}

TEST(RocComparePairs, TooFewPatientsAreSaidInWords) {
    // One patient with the disorder: areas, but no covariance.
    Table table = RatingsTable(30, 3, 5, 81);
    for (auto& d : table.diseased) d = 0;
    // Only patient 4 is diseased, so n1 = 1 and the n1 - 1 divisor is zero.
    table.diseased[4] = 1;
    const auto tests = table.Tests();
    const RocPairedComparison one = CompareRocAreas(tests, table.diseased, 0.95);
    ASSERT_EQ(one.pairs.size(), 3u);
    for (const auto& p : one.pairs) {
        EXPECT_FALSE(p.difference.se || p.difference.z || p.difference.pHolm || p.correlation);
        EXPECT_FALSE(p.note.empty());
    }
    EXPECT_FALSE(one.global->chi2);
    EXPECT_FALSE(one.global->note.empty());
    // Nobody with the disorder: no areas at all.
    table.diseased[4] = 0;
    const RocPairedComparison none = CompareRocAreas(tests, table.diseased, 0.95);
    EXPECT_TRUE(none.pairs.empty() && none.auc.empty());
    ASSERT_EQ(none.notes.size(), 1u);
}

// ---------------------------------------------------------------------------
// Between groups.

TEST(RocCompareGroups, EachGroupFromItsOwnPatients) {
    Table table = RatingsTable(180, 1, 4, 91);
    std::vector<std::uint32_t> group(180);
    std::mt19937 random(92);
    // Each patient lands in group 0, 1 or 2 at random.
    for (auto& g : group) g = random() % 3;
    // The reference part tables below skip this patient, so the library must drop it from its
    // group as well.
    table.values[0][5] = std::nan("");  // missing: left out of its group
    const std::vector<std::string> names = {"north", "south", "east"};
    const auto tests = table.Tests();
    const RocGroupComparison result = CompareRocGroups(tests[0], table.diseased, group, names, 0.95);
    ASSERT_EQ(result.areas.size(), 3u);
    std::vector<Brute> brute;
    for (std::uint32_t g = 0; g < 3; ++g) {
        Table part;
        part.values.resize(1);
        part.directions = table.directions;
        part.names = table.names;
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (group[i] != g || std::isnan(table.values[0][i])) continue;
            part.values[0].push_back(table.values[0][i]);
            part.diseased.push_back(table.diseased[i]);
        }
        brute.push_back(BruteDeLong(part));
        const RocGroupArea& area = result.areas[g];
        EXPECT_EQ(area.group, names[g]);
        // Each group's area and SE must equal DeLong's computed on that group's patients alone.
        EXPECT_NEAR(*area.auc, brute[g].auc[0], 1e-13);
        EXPECT_NEAR(*area.se, std::sqrt(brute[g].cov[0][0]), 1e-13);
        EXPECT_EQ(area.diseased + area.nonDiseased, static_cast<std::int64_t>(part.diseased.size()));
    }
    ASSERT_EQ(result.comparisons.size(), 3u);
    for (const RocGroupDifference& d : result.comparisons) {
        // The difference is group2 minus group1. The groups share no patients, so the variance of
        // the difference is the sum of the two variances with no covariance term.
        const double diff = brute[d.group2].auc[0] - brute[d.group1].auc[0];
        const double se = std::sqrt(brute[d.group1].cov[0][0] + brute[d.group2].cov[0][0]);
        EXPECT_LT(d.group1, d.group2);
        EXPECT_NEAR(*d.estimate, diff, 1e-13);
        EXPECT_NEAR(*d.se, se, 1e-13);
        EXPECT_NEAR(*d.z, diff / se, 1e-11);
        EXPECT_NEAR(*d.p, std::erfc(std::abs(diff / se) / std::sqrt(2.0)), 1e-12);
    }
}

TEST(RocCompareGroups, AGroupWithoutBothKindsHasNoArea) {
    const Table table = RatingsTable(50, 1, 4, 95);
    std::vector<std::uint32_t> group(50, 0);
    // Even-indexed diseased patients go to group 1 and everyone else stays in group 0; then
    // patient 0 alone is moved to group 2.
    for (std::size_t i = 0; i < 50; i += 2) {
        if (table.diseased[i]) group[i] = 1;  // group 1: diseased only
    }
    group[0] = 2;  // group 2: one patient
    const std::vector<std::string> names = {"a", "b", "c"};
    const auto tests = table.Tests();
    const RocGroupComparison result = CompareRocGroups(tests[0], table.diseased, group, names, 0.95);
    EXPECT_TRUE(result.areas[0].auc.has_value());
    EXPECT_FALSE(result.areas[1].auc || result.areas[1].se);
    EXPECT_FALSE(result.areas[1].note.empty());
    EXPECT_FALSE(result.areas[2].auc);
    // Each of the three comparisons involves group 1 or group 2, neither of which has an area, so
    // none has an estimate.
    for (const RocGroupDifference& d : result.comparisons) {
        EXPECT_FALSE(d.estimate || d.se || d.p);
        EXPECT_FALSE(d.note.empty());
    }
}

// ---------------------------------------------------------------------------
// pROC (R) as the oracle: its roc.test with DeLong's method, paired and not.

// Runs an R script and gives what it prints; nothing when R or pROC is not
// there (or the script fails before its end).
std::optional<std::string> RunR(const std::string& script) {
    // One file a test: ctest may run the tests side by side.
    const std::string path = testing::TempDir() + "kelvara_roc_compare_" +
                             testing::UnitTest::GetInstance()->current_test_info()->name() + ".R";
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // Rscript reads it. The script exits with status 3 when pROC cannot be loaded, and prints
    // "done" only if it runs to its end.
    std::ofstream(path) << "if (!suppressMessages(requireNamespace('pROC', quietly = TRUE))) "
                           "quit(status = 3)\nsuppressMessages(library(pROC))\n"
                        << script << "\ncat('done\\n')\n";
    // The standard error stream is discarded through the shell redirection.
    std::string out = reference::CommandOutput("Rscript --vanilla " + path + " 2>/dev/null");
    std::remove(path.c_str());
    // Output counts only when it ends with "done", so a failed or partial run is treated as no
    // answer.
    if (!out.ends_with("done\n")) return std::nullopt;
    return out;
}

// R's side: every pair (later against earlier, as Kelvara orients them)
// by roc.test(paired = TRUE), with the correlation of the two areas from
// pROC's cov and var and Holm's p from p.adjust; and with `g` each test's
// groups by roc.test(paired = FALSE).
constexpr const char* kRCompare = R"(
compare <- function(y, cols, g = NULL) {
  rocs <- lapply(cols, function(v) roc(y, v, levels = c(0, 1), direction = "<", quiet = TRUE))
  k <- length(cols); ps <- c()
  for (i in 1:(k - 1)) for (j in (i + 1):k) {
    t <- roc.test(rocs[[j]], rocs[[i]], method = "delong", paired = TRUE)
    r <- cov(rocs[[j]], rocs[[i]]) / sqrt(var(rocs[[j]]) * var(rocs[[i]]))
    cat("pair", i - 1, j - 1, sprintf("%.17g", c(t$estimate[1] - t$estimate[2], t$conf.int,
        t$statistic, t$p.value, r)), "\n")
    ps <- c(ps, t$p.value)
  }
  cat("holm", sprintf("%.17g", p.adjust(ps, "holm")), "\n")
  if (is.null(g)) return()
  for (i in 1:k) {
    r1 <- roc(y[g == 0], cols[[i]][g == 0], levels = c(0, 1), direction = "<", quiet = TRUE)
    r2 <- roc(y[g == 1], cols[[i]][g == 1], levels = c(0, 1), direction = "<", quiet = TRUE)
    t <- roc.test(r2, r1, method = "delong", paired = FALSE)
    cat("group", i - 1, sprintf("%.17g", c(auc(r1), auc(r2), sqrt(var(r1) + var(r2)),
        t$statistic)), "\n")
  }
}
)";

// Maps each printed line's leading words to the numbers that follow them.
struct RAnswer {
    std::map<std::string, std::vector<double>> rows;  // "pair 0 1" -> numbers
    std::map<std::string, std::vector<double>> data;  // column -> values
};

// Lines "data NAME values...", "pair I J numbers...", "group T numbers..."
// and "holm numbers...".
RAnswer ParseR(const std::string& out) {
    // Splits the output into lines; a repeated key keeps only its last line.
    RAnswer answer;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string key;
        std::string word;
        in >> key;
        // "pair" is followed by two index words, "holm" by none, and "data" and "group" by one
        // word each, all of which join the key.
        const int names = key == "pair" ? 2 : key == "holm" ? 0 : 1;
        for (int i = 0; i < names && in >> word; ++i) key += " " + word;
        std::vector<double> numbers;
        // Reads numbers until the first word that is not a number.
        for (double v; in >> v;) numbers.push_back(v);
        if (key.starts_with("data ")) {
            // substr(5) drops the "data " prefix, leaving the column name.
            answer.data[key.substr(5)] = numbers;
        } else {
            answer.rows[key] = numbers;
        }
    }
    return answer;
}

// R prints six numbers per pair: the difference, the two limits, z, p and the correlation.
// Indexing holm by m relies on ours.pairs following R's loop order, with i as the outer loop and j
// as the inner.
void ExpectPairsMatchR(const RocPairedComparison& ours, const RAnswer& r) {
    const std::size_t k = ours.auc.size();
    ASSERT_EQ(ours.pairs.size(), k * (k - 1) / 2);
    const std::vector<double>& holm = r.rows.at("holm");
    for (std::size_t m = 0; m < ours.pairs.size(); ++m) {
        const RocPairComparison& p = ours.pairs[m];
        std::string key = "pair ";
        key += std::to_string(p.test1);
        key += " ";
        key += std::to_string(p.test2);
        SCOPED_TRACE(key);
        const std::vector<double>& row = r.rows.at(key);
        ASSERT_EQ(row.size(), 6u);
        EXPECT_NEAR(p.difference.estimate, row[0], 1e-12);
        EXPECT_NEAR(*p.difference.lower, row[1], 1e-10);
        EXPECT_NEAR(*p.difference.upper, row[2], 1e-10);
        EXPECT_NEAR(*p.difference.z, row[3], 1e-9);
        EXPECT_NEAR(*p.difference.p, row[4], 1e-10);
        EXPECT_NEAR(*p.correlation, row[5], 1e-10);
        // A single pair has no Holm p, so that value is checked only from three tests on.
        if (k >= 3) {
            EXPECT_NEAR(*p.difference.pHolm, holm[m], 1e-10);
        }
    }
}

TEST(RocCompareProc, ASAHPairedAndBetweenTheSexes) {
    // The aSAH data comes with pROC; values are printed with %.17g so that they read back as the
    // same doubles.
    const auto out = RunR(std::string(kRCompare) + R"(
data(aSAH)
y <- as.integer(aSAH$outcome == "Poor")
sex <- as.character(aSAH$gender)
g <- match(sex, unique(sex)) - 1
cols <- list(wfns = as.numeric(aSAH$wfns), s100b = aSAH$s100b, ndka = aSAH$ndka)
cat("data outcome", y, "\n")
cat("data group", g, "\n")
for (nm in names(cols)) cat("data", nm, sprintf("%.17g", cols[[nm]]), "\n")
compare(y, cols, g)
)");
    if (!out) GTEST_SKIP() << "R with pROC is not installed (r-base-core, r-cran-proc)";
    const RAnswer r = ParseR(*out);
    Table table;
    // The outcome is printed as 0 or 1; any nonzero value marks a diseased patient.
    for (double v : r.data.at("outcome")) table.diseased.push_back(v != 0 ? 1 : 0);
    for (const char* name : {"wfns", "s100b", "ndka"}) {
        table.values.push_back(r.data.at(name));
        table.names.emplace_back(name);
        table.directions.push_back(RocDirection::Higher);
    }
    // The dataset has 113 patients.
    ASSERT_EQ(table.diseased.size(), 113u);
    const auto tests = table.Tests();
    const RocPairedComparison ours = CompareRocAreas(tests, table.diseased, 0.95);
    ExpectPairsMatchR(ours, r);

    // As the help quotes it: s100b - wfns.
    const RocAreaDifference& d = ours.pairs[0].difference;
    EXPECT_NEAR(d.estimate, -0.0923, 0.00005);
    EXPECT_NEAR(*d.lower, -0.1742, 0.00005);
    EXPECT_NEAR(*d.upper, -0.0104, 0.00005);
    EXPECT_NEAR(*d.z, -2.209, 0.0005);
    EXPECT_NEAR(*d.p, 0.0272, 0.00005);

    // Between the sexes (female first in the file): pROC's statistic and
    // standard error; its p comes from a t distribution, ours from the normal.
    std::vector<std::uint32_t> group;
    // The groups are numbered in order of first appearance in the file, hence the order of the
    // names.
    for (double v : r.data.at("group")) group.push_back(static_cast<std::uint32_t>(v));
    const std::vector<std::string> sexes = {"Female", "Male"};
    for (std::size_t t = 0; t < tests.size(); ++t) {
        SCOPED_TRACE(tests[t].name);
        const RocGroupComparison g = CompareRocGroups(tests[t], table.diseased, group, sexes, 0.95);
        const std::vector<double>& row = r.rows.at(std::string("group ").append(std::to_string(t)));
        ASSERT_EQ(row.size(), 4u);
        ASSERT_EQ(g.comparisons.size(), 1u);
        EXPECT_NEAR(*g.areas[0].auc, row[0], 1e-12);
        EXPECT_NEAR(*g.areas[1].auc, row[1], 1e-12);
        EXPECT_NEAR(*g.comparisons[0].se, row[2], 1e-12);
        EXPECT_NEAR(*g.comparisons[0].z, row[3], 1e-9);
    }
}

TEST(RocCompareProc, ManyTies) {
    // Ratings on two, three and four steps: nearly every value tied.
    Table table = RatingsTable(90, 3, 2, 101);
    // Scaling test 2 by 1.5 and test 3 by 2 before rounding gives the three tests different
    // numbers of steps.
    for (double& v : table.values[1]) v = std::round(v * 1.5);
    for (double& v : table.values[2]) v = std::round(v * 2);
    // Writes an R vector c(...) of whole numbers; the ratings are already whole, and the uint8
    // outcome becomes 0 or 1.
    auto vector = [](const auto& values) {
        std::string text = "c(";
        for (std::size_t i = 0; i < values.size(); ++i) {
            text += i ? "," : "";
            text += std::to_string(static_cast<int>(values[i]));
        }
        return text + ")";
    };
    // The outcome and the ratings are written into the script itself rather than read from a data
    // set.
    std::string script = std::string(kRCompare) + "y <- " + vector(table.diseased) + "\ncols <- list(";
    for (std::size_t t = 0; t < table.values.size(); ++t) {
        script += t ? "," : "";
        script += table.names[t];
        script += " = ";
        script += vector(table.values[t]);
    }
    script += ")\ncompare(y, cols)\n";
    const auto out = RunR(script);
    if (!out) GTEST_SKIP() << "R with pROC is not installed (r-base-core, r-cran-proc)";
    const auto tests = table.Tests();
    // No groups are passed to compare, so only the pairs and Holm's p are printed and checked.
    ExpectPairsMatchR(CompareRocAreas(tests, table.diseased, 0.95), ParseR(*out));
}

}  // namespace
}  // namespace kelvara
