// Comparing the areas under ROC curves: several measured tests done on the
// same patients (paired, DeLong, DeLong & Clarke-Pearson 1988), and one test
// between independent groups of patients. Every covariance comes from the
// placement values (Sun & Xu 2014): one sort per test, O(n log n), never a
// sum over the n1 * n0 pairs of patients. Plain C++, no Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvara/result_table.h"

namespace kelvara {

// Declared in kelvara/roc.h and kelvara/paired.h.
enum class RocDirection : std::uint8_t;
struct RocData;
struct RocResult;
struct PairedTable;

// One test's values for the compared patients (one per patient, in the same
// order for every test; for the paired comparison no value is missing) and
// which results suggest the disorder.
struct RocComparedTest {
    std::string name;
    std::span<const double> values;
    RocDirection direction{};  // Higher unless set
};

// The areas of k tests on the same patients and DeLong's covariance of
// them, S10 / n1 + S01 / n0: S10 the covariance matrix of the diseased's
// placement values (each the share of the non-diseased with a lower result,
// a tie counting one half), S01 that of the non-diseased's (the share of the
// diseased with a higher result), each with the divisor n - 1.
struct RocAreaCovariance {
    std::int64_t diseased = 0;     // n1
    std::int64_t nonDiseased = 0;  // n0
    std::vector<double> auc;       // k areas, each the Mann-Whitney statistic
    // k * k, row after row; empty when not defined (n1 < 2 or n0 < 2) or when
    // a group has no patients (then `auc` is empty too).
    std::vector<double> covariance;

    double Covariance(std::size_t i, std::size_t j) const {
        return covariance[i * auc.size() + j];
    }
};

// The areas and their covariance; `diseased` has one entry per patient (1
// with the disorder, 0 without), each test's values as many.
RocAreaCovariance RocAreasCovariance(std::span<const RocComparedTest> tests,
                                     std::span<const std::uint8_t> diseased);

// A difference of two areas (the later minus the earlier) with its standard
// error, interval (within [-1, 1]), z and two-sided normal p. What is not
// defined is empty and the comparison's note says why.
struct RocAreaDifference {
    double estimate = 0;
    std::optional<double> se;
    std::optional<double> lower;
    std::optional<double> upper;
    std::optional<double> z;
    std::optional<double> p;
    std::optional<double> pHolm;  // paired, with three or more tests
};

// Test `test2` against `test1` (the later and the earlier of the tests as
// given) on the same patients.
struct RocPairComparison {
    std::size_t test1 = 0;
    std::size_t test2 = 0;
    double auc1 = 0;
    double auc2 = 0;
    RocAreaDifference difference;       // auc2 - auc1
    std::optional<double> correlation;  // of the two areas
    std::string note;                   // "" when every number is defined
};

// DeLong's test that all k areas are equal: the k - 1 successive differences
// L a with the covariance L S L', chi2 = (L a)' (L S L')^- (L a) on as many
// degrees of freedom as that covariance's rank.
struct RocGlobalTest {
    std::optional<double> chi2;
    int df = 0;
    std::optional<double> p;
    std::string note;  // "" when defined
};

// The global test of the areas and their covariance (k >= 2 tests; with two
// it is the pair's z squared). Not defined without a covariance, when the
// differences have no variance at all, or when the areas differ along a
// direction in which they have none.
RocGlobalTest RocGlobalAreaTest(const RocAreaCovariance& areas);

struct RocPairedComparison {
    std::vector<std::string> names;  // the tests, as given
    std::int64_t patients = 0;       // with a value for every test
    std::int64_t diseased = 0;
    std::int64_t nonDiseased = 0;
    std::vector<double> auc;                // each test's area on these patients
    std::vector<RocPairComparison> pairs;   // (0,1), (0,2), ..., (1,2), ...
    std::optional<RocGlobalTest> global;    // with three or more tests
    std::vector<std::string> notes;         // about the whole comparison
};

// Every pair of k >= 2 tests on the same patients (no value missing), at a
// valid `level`; with k >= 3 the global test and Holm's adjusted p of each
// pair (over the pairs whose p is defined).
RocPairedComparison CompareRocAreas(std::span<const RocComparedTest> tests,
                                    std::span<const std::uint8_t> diseased, double level);

// Holm's step-down adjustment of m p values: the i-th smallest times
// (m - i + 1), made non-decreasing, at most 1; in the given order.
std::vector<double> HolmAdjust(std::span<const double> p);

// One test between groups of independent patients.
struct RocGroupArea {
    std::string group;
    std::int64_t diseased = 0;
    std::int64_t nonDiseased = 0;
    std::optional<double> auc;    // with patients of both kinds
    std::optional<double> se;     // DeLong's, with two or more of each kind
    std::optional<double> lower;  // AUC -/+ z SE, within [0, 1]
    std::optional<double> upper;
    std::string note;             // "" when every number is defined
};

struct RocGroupDifference {
    std::size_t group1 = 0;  // the earlier group
    std::size_t group2 = 0;  // the later
    std::optional<double> estimate;  // auc of group2 - auc of group1
    std::optional<double> se;        // sqrt of the sum of the two DeLong variances
    std::optional<double> lower;
    std::optional<double> upper;
    std::optional<double> z;
    std::optional<double> p;  // two-sided, normal
    std::string note;
};

struct RocGroupComparison {
    std::string test;
    std::vector<RocGroupArea> areas;              // in the groups' order
    std::vector<RocGroupDifference> comparisons;  // (0,1), (0,2), ..., (1,2), ...
};

// The test's area in each group and every pair of groups compared. `group`
// gives each patient's group (an index into `groups`, the groups in the
// order they first appear); a missing value (not-a-number) leaves the
// patient out.
RocGroupComparison CompareRocGroups(const RocComparedTest& test,
                                    std::span<const std::uint8_t> diseased,
                                    std::span<const std::uint32_t> group,
                                    std::span<const std::string> groups, double level);

// ---------------------------------------------------------------------------
// The comparisons within the ROC analysis (kelvara/roc.h).

// A patient without a group (an empty or NA field in the group column).
inline constexpr std::uint32_t kRocNoGroup = 0xFFFFFFFF;
// The most groups a group column may have.
inline constexpr std::size_t kMaxRocGroups = 100;

// With two or more tests, their areas compared on the patients with a value
// for every test; with groups, each test's area between them. Each test
// keeps the direction it was analysed in; the level is the options'.
void AddRocComparisons(const RocData& data, RocResult& result);

// The result tables: "Comparison of Areas" (key "comparisons"), with three
// or more tests the global test (key "globalTest"), and per test its areas
// by group (key "groups").
std::vector<ResultTable> RocComparisonTables(const RocResult& result);

// The tables as text, each line closed by `lineEnd`; nothing without a
// comparison.
void AppendRocComparisonText(std::string& out, const RocResult& result, std::string_view lineEnd);

// The members ,"comparisons":[...], ,"globalTest":{...} and ,"groups":[...]
// of the analysis's JSON object, each only when there is one; null where a
// number is not defined.
void AppendRocComparisonJson(std::string& out, const RocResult& result);

// The eight counts of tests `test1` and `test2` (test1 the earlier) at
// their cut-offs, on the patients with a value for both.
PairedTable RocCutoffPairs(const RocData& data, const RocResult& result, std::size_t test1,
                           std::size_t test2);

}  // namespace kelvara
