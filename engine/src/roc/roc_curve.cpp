// A test's groups, its empirical curve, the table at a criterion and the
// criterion table with the single table's intervals.
#include <algorithm>
#include <cmath>
#include <limits>

#include "kelvara/contingency_table.h"
#include "kelvara/entries.h"
#include "kelvara/statistics.h"
#include "roc_internal.h"

namespace kelvara {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

ContingencyTable TableOf(const RocCounts& counts) {
    ContingencyTable table;
    table.a = static_cast<double>(counts.a);
    table.b = static_cast<double>(counts.b);
    table.c = static_cast<double>(counts.c);
    table.CellD = counts.d;
    table.Row1Sum = counts.a + counts.b;
    table.Row2Sum = counts.c + counts.d;
    table.Col1Sum = counts.a + counts.c;
    table.Col2Sum = counts.b + counts.d;
    table.GrandSum = table.Row1Sum + table.Row2Sum;
    return table;
}

// Linear, compile-time search of kEntries by exact name. It returns the entry's index, or -1 when
// no entry has that name.
constexpr int EntryNamed(std::string_view name) {
    for (int i = 0; i < kEntryCount; ++i) {
        if (kEntries[i].name == name) {
            return i;
        }
    }
    return -1;
}

constexpr int kSe = EntryNamed("Sensitivity");
constexpr int kSp = EntryNamed("Specificity");
constexpr int kLrPos = EntryNamed("LRPos");
constexpr int kLrNeg = EntryNamed("LRNeg");
// A name missing from kEntries stops the build here. Otherwise -1 would reach the shifts that
// build the entry mask in RocCriteria.
static_assert(kSe >= 0 && kSp >= 0 && kLrPos >= 0 && kLrNeg >= 0);

// The estimate is always kept. The limits become NaN when the interval row is not defined, and the
// report shows NaN as "-".
RocEstimate FromRow(const IntervalRow& row) {
    return {row.estimate, row.defined ? row.lower : kNaN, row.defined ? row.upper : kNaN};
}

}  // namespace

// Works in two passes. The first counts the non-NaN values of each group so both vectors can
// reserve exactly, and the second copies them. Only the first min(sizes) pairs are read, so extra
// elements in the longer span are neither grouped nor counted as missing. For example, values {1,
// NaN, 3, -0} with diseased {1, 0, 0, 1} gives diseased 2, nonDiseased 1 and missing 1.
void SplitGroups(std::span<const double> values, std::span<const std::uint8_t> diseased,
                 RocTestResult& test) {
    const std::size_t n = std::min(values.size(), diseased.size());
    std::int64_t n1 = 0;
    std::int64_t n0 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isnan(values[i])) {
            ++(diseased[i] != 0 ? n1 : n0);
        }
    }
    test.diseased = n1;
    test.nonDiseased = n0;
    test.missing = static_cast<std::int64_t>(n) - n1 - n0;
    test.diseasedValues.reserve(static_cast<std::size_t>(n1));
    test.nonDiseasedValues.reserve(static_cast<std::size_t>(n0));
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isnan(values[i])) {
            const double v = values[i] + 0.0;  // -0 becomes +0
            (diseased[i] != 0 ? test.diseasedValues : test.nonDiseasedValues).push_back(v);
        }
    }
    // The one scratch buffer is passed to both sorts.
    std::vector<std::uint64_t> scratch;
    RocSortValues(test.diseasedValues, scratch);
    RocSortValues(test.nonDiseasedValues, scratch);
}

RocCutoff MakeCutoff(const RocCurvePoint& point, std::int64_t n1, std::int64_t n0) {
    RocCutoff cut;
    cut.cutoff = point.cutoff;
    cut.counts = {point.tp, point.fp, n1 - point.tp, n0 - point.fp};
    cut.sensitivity = static_cast<double>(point.tp) / static_cast<double>(n1);
    cut.specificity = static_cast<double>(n0 - point.fp) / static_cast<double>(n0);
    cut.j = cut.sensitivity + cut.specificity - 1;
    return cut;
}

// An empty list gives a default choice. Otherwise the first point is best and every later point is
// a tie, in the given order.
RocCutoffChoice MakeChoice(const std::vector<RocCurvePoint>& points, std::int64_t n1,
                           std::int64_t n0) {
    RocCutoffChoice choice;
    if (points.empty()) {
        return choice;
    }
    choice.best = MakeCutoff(points.front(), n1, n0);
    for (std::size_t i = 1; i < points.size(); ++i) {
        choice.ties.push_back(MakeCutoff(points[i], n1, n0));
    }
    return choice;
}

// Counts the half-open range [from, to) with two lower bounds. The max with 0 covers to < from.
// For example, {1,2,2,3} with from 2 and to 3 gives 3-1 = 2, while from 3 and to 2 gives -2, which
// becomes 0.
std::int64_t CountInRange(const std::vector<double>& sorted, double from, double to) {
    const auto first = std::lower_bound(sorted.begin(), sorted.end(), from);
    const auto last = std::lower_bound(sorted.begin(), sorted.end(), to);
    return std::max<std::int64_t>(0, last - first);
}

// Returns no points unless both groups have values. Each distinct value, taken from the most
// lenient criterion to the strictest, gives one point: tp is the diseased at or beyond it and fp
// the non-diseased at or beyond it. For example, with Higher, diseased {2,3} and non-diseased
// {1,2} give (1,2,2), (2,2,1) and (3,1,0).
std::vector<RocCurvePoint> RocCurve(const RocTestResult& test) {
    std::vector<RocCurvePoint> curve;
    if (test.diseasedValues.empty() || test.nonDiseasedValues.empty()) {
        return curve;
    }
    const RocWalk walk(test);
    walk.Visit([&](const RocTies& t) {
        curve.push_back({t.value, walk.N1() - t.below1, walk.N0() - t.below0});
    });
    return curve;
}

// Higher counts values >= cutoff and Lower counts values <= cutoff, both by binary search on the
// sorted groups. For example, with diseased {2,3} and cutoff 2, a is 2 for Higher and 1 for Lower.
// c and d are taken from the group totals.
RocCounts RocCountsAt(const RocTestResult& test, double cutoff) {
    const auto positive = [&](const std::vector<double>& v) -> std::int64_t {
        if (test.direction == RocDirection::Lower) {
            return std::upper_bound(v.begin(), v.end(), cutoff) - v.begin();
        }
        return v.end() - std::lower_bound(v.begin(), v.end(), cutoff);
    };
    RocCounts counts;
    counts.a = positive(test.diseasedValues);
    counts.b = positive(test.nonDiseasedValues);
    counts.c = test.diseased - counts.a;
    counts.d = test.nonDiseased - counts.b;
    return counts;
}

// Keeps the caller's interval options but asks only for four entries. For each curve point it
// builds the table, computes its statistics and intervals, and files the matching rows. J is taken
// from the two estimates, so it is NaN when either one is.
std::vector<RocCriterion> RocCriteria(const RocTestResult& test,
                                      const IntervalOptions& intervals) {
    IntervalOptions chosen = intervals;
    // One bit per entry index, so each of the four indexes must be below 64 for its shift.
    chosen.entries = (std::uint64_t{1} << kSe) | (std::uint64_t{1} << kSp) |
                     (std::uint64_t{1} << kLrPos) | (std::uint64_t{1} << kLrNeg);
    std::vector<RocCriterion> rows;
    for (const RocCurvePoint& p : RocCurve(test)) {
        RocCriterion row;
        row.cutoff = p.cutoff;
        row.counts = {p.tp, p.fp, test.diseased - p.tp, test.nonDiseased - p.fp};
        const ContingencyTable table = TableOf(row.counts);
        for (const IntervalRow& r : ComputeIntervals(table, ComputeStatistics(table), chosen)) {
            if (r.name.empty()) {
                continue;
            }
            // Maps an entry index to its field. Rows of any other entry are ignored, and a field
            // with no matching row keeps its default value.
            RocEstimate* slot = r.entry == kSe      ? &row.sensitivity
                                : r.entry == kSp    ? &row.specificity
                                : r.entry == kLrPos ? &row.lrPositive
                                : r.entry == kLrNeg ? &row.lrNegative
                                                    : nullptr;
            if (slot != nullptr) {
                *slot = FromRow(r);
            }
        }
        row.j = row.sensitivity.estimate + row.specificity.estimate - 1;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace kelvara
