// The registry of entries against the report it drives: order, names,
// labels, and each interval bound to the statistic it belongs to.
#include "kelvara/entries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "kelvara/intervals.h"
#include "kelvara/report.h"

namespace kelvara {
namespace {

// The report's lines, CR LF split.
std::vector<std::string> Lines(std::string_view text) {
    // Splits on CR LF only, so a lone LF stays inside a line. Text ending in CR LF yields a final
    // empty piece: a CR LF b CR LF gives a, b and an empty string.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find("\r\n", start);
        // When no CR LF is left, end is npos and end - start stays huge, so substr takes
        // everything to the end.
        lines.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return lines;
        }
        start = end + 2;
    }
}

// The JSON and CSV names, written out once more by hand: a registry row moved
// or renamed by accident changes every output that names it.
constexpr std::string_view kExpectedNames[] = {"Sensitivity",
                                               "Specificity",
                                               "FalsePosRate",
                                               "FalseNegRate",
                                               "PPP",
                                               "MisleadingPos",
                                               "IPPP",
                                               "QPPP",
                                               "NPP",
                                               "MisleadingNeg",
                                               "INPP",
                                               "QNPP",
                                               "OddsRatio",
                                               "LRPos",
                                               "LRNeg",
                                               "DiagOddsRatio",
                                               "Prevalence",
                                               "ErrorRate",
                                               "ObsAgreement",
                                               "ChanceAgreement",
                                               "Kappa",
                                               "SeKappa",
                                               "Z",
                                               "Prob",
                                               "GIndex",
                                               "PhiCoef",
                                               "ARR",
                                               "YoudenJ",
                                               "NNT",
                                               "AUC",
                                               "",
                                               "PresentGivenPositive",
                                               "PresentGivenNegative",
                                               "AbsentGivenPositive",
                                               "AbsentGivenNegative",
                                               "PositiveGivenPresent",
                                               "PositiveGivenAbsent",
                                               "NegativeGivenPresent",
                                               "NegativeGivenAbsent",
                                               ""};

// 40 rows: index 30 is the heading and 39 the footer, both with empty names, leaving 38
// statistics; 29 rows carry an interval. Names are compared row by row, so two swapped rows fail
// at both indices.
TEST(Entries, FortyEntriesInReportOrder) {
    ASSERT_EQ(kEntryCount, 40);
    ASSERT_EQ(std::size(kExpectedNames), std::size_t{40});
    for (int i = 0; i < kEntryCount; ++i) {
        EXPECT_EQ(kEntries[i].name, kExpectedNames[i]) << "entry " << i + 1;
    }
    EXPECT_EQ(kHeadingIndex, 30);
    EXPECT_EQ(kFooterIndex, 39);
    EXPECT_EQ(kStatisticCount, 38);
    EXPECT_EQ(kIntervalCount, 29);
}

// On the worked example 45, 15, 20, 30, every row before the footer must begin with its label, the
// heading line must equal kHeadingText exactly, and the footer line is empty.
TEST(Entries, EachReportLineStartsWithItsLabel) {
    CalculationState state;
    state.table = BuildTable("45", "15", "20", "30");
    const ResultsReport report = BuildReport(state);
    const std::vector<std::string> lines = Lines(report.Text());
    ASSERT_EQ(lines.size(), 41u);  // 40 entries, the footer's empty line
    for (int i = 0; i < kFooterIndex; ++i) {
        EXPECT_TRUE(lines[static_cast<std::size_t>(i)].starts_with(kEntries[i].label))
            << "line " << i + 1;
    }
    EXPECT_EQ(lines[static_cast<std::size_t>(kHeadingIndex)], kHeadingText);
    EXPECT_EQ(lines[39], "");
}

// Adds the cells whose flags are set; with cells 45, 15, 20, 30 the set kCellA | kCellC gives 45 +
// 20 = 65, and an empty set gives 0.
double SumOf(unsigned set, double a, double b, double c, double d) {
    return ((set & kCellA) ? a : 0) + ((set & kCellB) ? b : 0) + ((set & kCellC) ? c : 0) +
           ((set & kCellD) ? d : 0);
}

// Cells whose sums are all different, so a proportion bound to the wrong
// cells or total cannot match the statistic by chance.
class EntriesOnTable : public ::testing::TestWithParam<std::array<double, 4>> {};

// A Proportion entry's value must be x over n, so with x = kCellA and n = kCellA | kCellC on the
// first table it would have to be 45 / 65, about 0.692; a LogRatio entry's must be (x / n) / (x2 /
// n2). Other kinds are not checked here. EXPECT_DOUBLE_EQ tolerates a few units of rounding from a
// different summing order.
TEST_P(EntriesOnTable, ProportionsAndRatiosAreTheirStatistics) {
    const auto [a, b, c, d] = GetParam();
    // The cells pass through std::to_string, so BuildTable receives text such as 45.000000.
    const ContingencyTable table =
        BuildTable(std::to_string(a), std::to_string(b), std::to_string(c), std::to_string(d));
    const Statistics s = ComputeStatistics(table);
    for (const EntrySpec& entry : kEntries) {
        const IntervalSpec& iv = entry.interval;
        if (iv.kind == IntervalKind::Proportion) {
            EXPECT_DOUBLE_EQ(SumOf(iv.x, a, b, c, d) / SumOf(iv.n, a, b, c, d), s.*entry.value)
                << entry.name;
        } else if (iv.kind == IntervalKind::LogRatio) {
            const double ratio = (SumOf(iv.x, a, b, c, d) / SumOf(iv.n, a, b, c, d)) /
                                 (SumOf(iv.x2, a, b, c, d) / SumOf(iv.n2, a, b, c, d));
            EXPECT_DOUBLE_EQ(ratio, s.*entry.value) << entry.name;
        }
    }
}

// Interval rows are checked against the report from the same table: strictly rising entry order,
// the registry name, a label found inside the report's label, and an estimate equal bit for bit to
// the report's value.
TEST_P(EntriesOnTable, EachIntervalBelongsToItsEntry) {
    const auto [a, b, c, d] = GetParam();
    CalculationState state;
    state.table =
        BuildTable(std::to_string(a), std::to_string(b), std::to_string(c), std::to_string(d));
    const ResultsReport report = BuildReport(state);
    const auto rows = ComputeIntervals(state.table, ComputeStatistics(state.table));
    int previous = -1;
    for (const IntervalRow& row : rows) {
        EXPECT_GT(row.entry, previous) << "intervals in report order";
        previous = row.entry;
        EXPECT_EQ(row.name, kEntries[row.entry].name);
        EXPECT_TRUE(std::string_view(report.Label(row.entry)).find(row.label) !=
                    std::string_view::npos)
            << row.name;
        ASSERT_TRUE(report.Value(row.entry).has_value());
        EXPECT_EQ(row.estimate, *report.Value(row.entry)) << row.name;
        // Every interval must be defined on these tables; the bound check is skipped only for
        // number-needed-to-treat rows whose interval spans no effect.
        ASSERT_TRUE(row.defined) << row.name << ": " << row.reason;
        if (row.kind == IntervalKind::NumberNeededToTreat && row.spansNoEffect) {
            continue;
        }
        EXPECT_LE(row.lower, row.estimate) << row.name;
        EXPECT_GE(row.upper, row.estimate) << row.name;
    }
}

// Three tables of differently shaped counts: the worked example, one with a large d, and one where
// b outweighs the other cells.
INSTANTIATE_TEST_SUITE_P(Tables, EntriesOnTable,
                         ::testing::Values(std::array<double, 4>{45, 15, 20, 30},
                                           std::array<double, 4>{7, 11, 13, 101},
                                           std::array<double, 4>{3, 70, 2, 5}));

// EntryValue shows a Prob of exactly 1.0 as 0.9999 and leaves 0.5 unchanged, while Z at index 22
// passes 2.0 through, so the cap sits on the Prob row alone.
TEST(Entries, ProbabilityIsCappedInOnePlace) {
    Statistics s;
    s.Prob = 1.0;
    const EntrySpec& p = kEntries[23];
    ASSERT_EQ(p.name, "Prob");
    EXPECT_EQ(EntryValue(p, s), 0.9999);
    s.Prob = 0.5;
    EXPECT_EQ(EntryValue(p, s), 0.5);
    s.Z = 2.0;
    EXPECT_EQ(EntryValue(kEntries[22], s), 2.0);  // the cap is p's alone
}

}  // namespace
}  // namespace kelvara
