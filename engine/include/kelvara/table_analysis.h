// The analysis of one 2 x 2 table, computed once for every front end: the
// calculation and its report, the statistics, and as asked the confidence
// intervals and the post-test section, with the result tables that show
// them. Plain C++, no Qt.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvara/intervals.h"
#include "kelvara/posttest.h"
#include "kelvara/report.h"
#include "kelvara/result_table.h"
#include "kelvara/statistics.h"

namespace kelvara {

// What to compute beside the report.
struct AnalysisOptions {
    IntervalOptions intervals;      // the level and the proportion method
    bool withIntervals = false;     // the confidence intervals section
    std::optional<double> pretest;  // the post-test section, for this probability
    // The post-test section at the table's prevalence instead, when its
    // percent text (PretestPercentText) reads as a probability.
    bool pretestAtPrevalence = false;
    bool withReport = true;  // compose the report's text (the batch needs none)
};

struct TableAnalysis {
    Calculation calculation;
    // The statistics of calculation.table, computed once; meaningful only
    // when there is a report.
    Statistics statistics;
    // Every interval when options.withIntervals was set and there is a report.
    std::vector<IntervalRow> intervals;
    // When a pre-test probability was given and there is a report.
    std::optional<PostTest> posttest;
};

// Reads the four cell texts, checks the table and, unless the check stops,
// composes the report and what the options ask for, computing the table's
// statistics once. `state` is the calculation state the Calculate command
// keeps between runs.
TableAnalysis Analyse(const std::array<std::string_view, 4>& cells, const AnalysisOptions& options,
                      CalculationState& state);
// The same with a state of its own.
TableAnalysis Analyse(const std::array<std::string_view, 4>& cells,
                      const AnalysisOptions& options = {});

// The "95% Confidence Intervals" result table of a table's intervals (key
// "intervals"): a row per statistic with its estimate, limits ("-" when not
// defined), method, and a note why an interval is not defined or how a
// number needed to treat that spans no effect reads.
ResultTable IntervalsTable(std::span<const IntervalRow> rows, const IntervalOptions& options);

// The "Post-test Probability" result table (key "posttest"): no method
// column; the pre-test probability and odds without limits.
ResultTable PostTestTable(const PostTest& post);

// The result tables of an analysis, in the order the command line prints
// them: the intervals when computed, then the post-test section when computed.
std::vector<ResultTable> ResultTables(const TableAnalysis& analysis,
                                      const AnalysisOptions& options);

// The JSON of an analysis, as kelvara-report --json writes it: the
// calculation, with each interval in its entry when computed and the
// post-test numbers when computed; the interval options stated once when
// `stateOptions` is set (the command line does so when they were chosen).
std::string AnalysisJson(const TableAnalysis& analysis, const AnalysisOptions& options,
                         bool stateOptions);

}  // namespace kelvara
