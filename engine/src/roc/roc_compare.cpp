// Several tests on the same patients: every pair's difference of areas with
// DeLong's standard error, and DeLong's global test that all areas are equal.
#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "../common/portable_math.h"
#include "kelvara/interval_methods.h"
#include "kelvara/roc.h"
#include "kelvara/roc_compare.h"

namespace kelvara {

namespace {

// A variance this small beside the areas' own is rounding, not information.
constexpr double kRelativeZero = 1e-12;

// Equals 2(1 - Phi(|z|)), which is 0.05 at |z| = 1.96.
double TwoSidedNormalP(double z) {
    return Erfc(std::abs(z) / std::numbers::sqrt2);
}

// The difference is the second area minus the first, with variance vi + vj - 2 cij. vi = 0.0016,
// vj = 0.0009 and cij = 0.0006 give 0.0013 and se 0.0361, so a difference of 0.05 gives z = 1.39.
RocPairComparison ComparePair(const RocAreaCovariance& areas, std::size_t i, std::size_t j,
                              double z) {
    RocPairComparison pair;
    pair.test1 = i;
    pair.test2 = j;
    pair.auc1 = areas.auc[i];
    pair.auc2 = areas.auc[j];
    RocAreaDifference& d = pair.difference;
    d.estimate = pair.auc2 - pair.auc1;
    // Without the covariance only the estimate is set.
    if (areas.covariance.empty()) {
        pair.note = "DeLong's covariance needs two patients with and two without the disorder: "
                    "the difference has no standard error.";
        return pair;
    }
    const double vi = areas.Covariance(i, i);
    const double vj = areas.Covariance(j, j);
    const double cij = areas.Covariance(i, j);
    const double variance = vi + vj - 2 * cij;
    // The correlation needs both variances positive and is clamped so that rounding cannot push it
    // outside [-1, 1].
    if (vi > 0 && vj > 0) pair.correlation = std::clamp(cij / std::sqrt(vi * vj), -1.0, 1.0);
    // The negated test also catches a NaN variance. A variance at or below this share of vi + vj
    // counts as 0, and z and p are left unset.
    if (!(variance > kRelativeZero * (vi + vj))) {
        d.se = 0;
        d.lower = d.estimate;
        d.upper = d.estimate;
        pair.note = vi + vj > 0
                        ? "The difference has a variance of 0 (the two tests place the patients "
                          "alike): z and p are not defined."
                        : "Both areas have a variance of 0: the difference cannot be tested.";
        return pair;
    }
    const double se = std::sqrt(variance);
    d.se = se;
    // The limits are clipped to [-1, 1], the range a difference of two areas can take.
    d.lower = std::max(d.estimate - z * se, -1.0);
    d.upper = std::min(d.estimate + z * se, 1.0);
    d.z = d.estimate / se;
    d.p = TwoSidedNormalP(*d.z);
    if (!pair.correlation) {
        pair.note = "One area has a variance of 0: the correlation is not defined.";
    }
    return pair;
}

// Only pairs with a p take part, so Holm's multipliers count those alone; the adjusted values go
// back to their pairs by index.
void AddHolm(std::vector<RocPairComparison>& pairs) {
    std::vector<double> p;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].difference.p) {
            p.push_back(*pairs[i].difference.p);
            which.push_back(i);
        }
    }
    const std::vector<double> adjusted = HolmAdjust(p);
    for (std::size_t m = 0; m < which.size(); ++m) pairs[which[m]].difference.pHolm = adjusted[m];
}

}  // namespace

// Sorts the p-values ascending, with ties keeping their input order. It multiplies the r-th
// smallest (counting from 0) by m - r, caps the product at 1, and carries the running maximum so
// that the adjusted values never fall. p = 0.01, 0.04, 0.03 give 0.03, 0.06 and max(0.06, 0.04) =
// 0.06; an empty input gives an empty result.
std::vector<double> HolmAdjust(std::span<const double> p) {
    const std::size_t m = p.size();
    std::vector<std::size_t> order(m);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return p[a] < p[b]; });
    std::vector<double> adjusted(m);
    double running = 0;
    for (std::size_t rank = 0; rank < m; ++rank) {
        const double step = std::min(1.0, static_cast<double>(m - rank) * p[order[rank]]);
        running = std::max(running, step);
        adjusted[order[rank]] = running;
    }
    return adjusted;
}

// Tests the k - 1 successive differences jointly, with their covariance written out entry by entry
// from the areas' covariance. The statistic is the quadratic form taken in the eigenbasis of that
// covariance, skipping directions without variance. Its degrees of freedom are the number of
// directions kept, and p is the chi-squared upper tail.
RocGlobalTest RocGlobalAreaTest(const RocAreaCovariance& areas) {
    RocGlobalTest test;
    const std::size_t k = areas.auc.size();
    if (k < 2 || areas.covariance.empty()) {
        test.note = "DeLong's covariance needs two patients with and two without the disorder: "
                    "the global test is not defined.";
        return test;
    }
    // The successive differences a(t+1) - a(t) and their covariance.
    const auto m = static_cast<Eigen::Index>(k - 1);
    Eigen::VectorXd d(m);
    Eigen::MatrixXd c(m, m);
    for (Eigen::Index r = 0; r < m; ++r) {
        const auto a = static_cast<std::size_t>(r);
        d(r) = areas.auc[a + 1] - areas.auc[a];
        for (Eigen::Index s = 0; s < m; ++s) {
            const auto b = static_cast<std::size_t>(s);
            c(r, s) = areas.Covariance(a + 1, b + 1) - areas.Covariance(a + 1, b) -
                      areas.Covariance(a, b + 1) + areas.Covariance(a, b);
        }
    }
    // chi2 from the eigenvectors of the covariance: those with a variance
    // count one degree of freedom each; along the others the areas must
    // not differ at all.
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(c);
    // Only the largest eigenvalue is needed, to scale the threshold below.
    const Eigen::VectorXd& values = eigen.eigenvalues();
    const double largest = values.maxCoeff();
    // These are the coordinates of the differences along each eigenvector.
    const Eigen::VectorXd along = eigen.eigenvectors().transpose() * d;
    double chi2 = 0;
    int rank = 0;
    for (Eigen::Index r = 0; r < m; ++r) {
        // A direction counts only if its eigenvalue exceeds kRelativeZero times the largest
        // eigenvalue times m.
        if (largest > 0 && values(r) > kRelativeZero * largest * static_cast<double>(m)) {
            chi2 += along(r) * along(r) / values(r);
            ++rank;
        } else if (std::abs(along(r)) > kRelativeZero) {
            test.note = "The areas differ where their differences have no variance: the global "
                        "test is not defined.";
            return test;
        }
    }
    if (rank == 0) {
        test.note = "The differences of the areas have no variance: the global test is not "
                    "defined.";
        return test;
    }
    test.chi2 = chi2;
    test.df = rank;
    // GammaQ(df/2, chi2/2) is the chi-squared upper tail with rank degrees of freedom.
    test.p = GammaQ(rank / 2.0, chi2 / 2);
    return test;
}

// Compares the areas of every pair of tests, using the areas and covariance from
// RocAreasCovariance. With three or more tests, the pairs' p-values also get Holm's adjustment and
// the global test is added.
RocPairedComparison CompareRocAreas(std::span<const RocComparedTest> tests,
                                    std::span<const std::uint8_t> diseased, double level) {
    RocPairedComparison result;
    for (const RocComparedTest& test : tests) result.names.push_back(test.name);
    const RocAreaCovariance areas = RocAreasCovariance(tests, diseased);
    result.patients = static_cast<std::int64_t>(diseased.size());
    result.diseased = areas.diseased;
    result.nonDiseased = areas.nonDiseased;
    // An empty area list means a group has no usable patient; the note is chosen by whether
    // areas.diseased is 0.
    if (areas.auc.empty()) {
        result.notes.push_back(areas.diseased == 0
                                   ? "No patient with the disorder has a value for every test: "
                                     "the areas cannot be compared."
                                   : "No patient without the disorder has a value for every "
                                     "test: the areas cannot be compared.");
        return result;
    }
    result.auc = areas.auc;
    const double z = ZForLevel(level);
    for (std::size_t i = 0; i < tests.size(); ++i) {
        for (std::size_t j = i + 1; j < tests.size(); ++j) {
            // k tests give k(k - 1)/2 pairs, each with i before j.
            result.pairs.push_back(ComparePair(areas, i, j, z));
        }
    }
    if (tests.size() >= 3) {
        AddHolm(result.pairs);
        result.global = RocGlobalAreaTest(areas);
    }
    return result;
}

}  // namespace kelvara
