/*
 * Runs the whole analysis of one 2 x 2 table from four cell texts and turns the results into
 * display tables and JSON. Analyse builds and checks the table and stops early when the check says
 * so. Otherwise it computes the statistics once and then, as the options ask, the text report, the
 * confidence intervals and the post-test probabilities. The post-test uses the interval rows when
 * they were computed. IntervalsTable, PostTestTable and ResultTables shape a finished
 * TableAnalysis into display rows, and AnalysisJson passes it on to CalculationJson.
 */
#include "kelvara/table_analysis.h"

#include <cstdint>
#include <string>

#include "kelvara/contingency_table.h"
#include "kelvara/report_json.h"

namespace kelvara {

namespace {

// Why an interval is not defined, or how a number needed to treat reads when
// its interval holds infinity: from the NNT of benefit through infinity to
// the NNT of harm (its upper limit is minus the NNT of harm).
std::string IntervalNote(const IntervalRow& row) {
    if (!row.defined) {
        return NotDefinedNote(row.reason);
    }
    // Example: with lower 4 and upper -10, the harm figure printed is 10, the negated upper limit.
    if (row.spansNoEffect) {
        return "spans no effect: NNT(benefit) " + FormatResultNumber(row.lower) +
               " to Inf to NNT(harm) " + FormatResultNumber(-row.upper);
    }
    return std::string();
}

// An undefined limit shows a dash instead of a number.
ResultCell Limit(bool defined, double v) {
    return defined ? ResultCell::Number(v) : ResultCell::Text("-");
}

}  // namespace

TableAnalysis Analyse(const std::array<std::string_view, 4>& cells, const AnalysisOptions& options,
                      CalculationState& state) {
    TableAnalysis analysis;
    Calculation& calculation = analysis.calculation;
    // Z is reset first, so a stopped table leaves no Z from an earlier run in the shared state.
    state.Z = 0;
    state.table = BuildTable(cells[0], cells[1], cells[2], cells[3]);
    calculation.table = state.table;
    calculation.check = CheckTable(state.table);
    // A stopped table gets no statistics, report, intervals or post-test; the analysis holds only
    // the table and its check.
    if (calculation.check.stop) {
        return analysis;
    }
    // The statistics are computed once here and shared by the report, the intervals and the
    // post-test, so nothing is computed twice.
    analysis.statistics = ComputeStatistics(calculation.table);
    if (options.withReport) {
        calculation.report = BuildReport(state, analysis.statistics);
    }
    if (options.withIntervals) {
        const auto rows =
            ComputeIntervals(calculation.table, analysis.statistics, options.intervals);
        analysis.intervals.assign(rows.begin(), rows.end());
    }
    // The prevalence as the window's field starts: its percent text must
    // read as a probability (0% and 100% do not).
    const bool atPrevalence =
        options.pretestAtPrevalence &&
        ReadPretest(PretestPercentText(analysis.statistics.Prevalence), PretestScale::Percent).ok;
    if (options.pretest || atPrevalence) {
        // When the prevalence route applies it wins, and the explicit pretest is read only when
        // that route does not apply.
        const double pretest = atPrevalence ? analysis.statistics.Prevalence : *options.pretest;
        // When intervals were computed, the post-test is taken from those rows; otherwise it comes
        // from the table and statistics directly.
        analysis.posttest = options.withIntervals
                                ? ComputePostTest(analysis.intervals, pretest, options.intervals)
                                : ComputePostTest(calculation.table, analysis.statistics, pretest,
                                                  options.intervals);
    }
    return analysis;
}

// Uses a fresh state, so nothing carries over between calls.
TableAnalysis Analyse(const std::array<std::string_view, 4>& cells,
                      const AnalysisOptions& options) {
    CalculationState state;
    return Analyse(cells, options, state);
}

// Each row shows the label, the estimate, the lower and upper limits (a dash when undefined), the
// method and a note.
ResultTable IntervalsTable(std::span<const IntervalRow> rows, const IntervalOptions& options) {
    ResultTable table;
    table.key = "intervals";
    table.heading = IntervalsHeading(options.level);
    table.conditions = IntervalsSettingsLine(options);
    table.rows.reserve(rows.size());
    for (const IntervalRow& row : rows) {
        table.rows.push_back({std::string(row.label), ResultCell::Number(row.estimate),
                              Limit(row.defined, row.lower), Limit(row.defined, row.upper),
                              std::string(row.method), IntervalNote(row)});
    }
    return table;
}

ResultTable PostTestTable(const PostTest& post) {
    ResultTable table;
    table.key = "posttest";
    table.heading = kPostTestHeading;
    table.conditions = PostTestLimitsLine(post);
    // This table has no method column. Only rows with limits get lower and upper cells; the other
    // rows leave them default-constructed.
    table.methodColumn = false;
    for (const PostTestRow& row : PostTestRows(post)) {
        ResultRow shown{std::string(row.label), ResultCell::Number(row.estimate), {}, {}, {},
                        PostTestRowNote(row)};
        if (row.hasLimits) {
            shown.lower = Limit(row.defined, row.lower);
            shown.upper = Limit(row.defined, row.upper);
        }
        table.rows.push_back(std::move(shown));
    }
    return table;
}

std::vector<ResultTable> ResultTables(const TableAnalysis& analysis,
                                      const AnalysisOptions& options) {
    std::vector<ResultTable> tables;
    // The intervals table is left out for a stopped table even when intervals were requested. The
    // post-test table appears whenever a post-test was computed.
    if (!analysis.calculation.check.stop && options.withIntervals) {
        tables.push_back(IntervalsTable(analysis.intervals, options.intervals));
    }
    if (analysis.posttest) {
        tables.push_back(PostTestTable(*analysis.posttest));
    }
    return tables;
}

// stateOptions decides whether the interval settings are written as a ci member.
std::string AnalysisJson(const TableAnalysis& analysis, const AnalysisOptions& options,
                         bool stateOptions) {
    return CalculationJson(analysis.calculation, analysis.intervals,
                           stateOptions ? &options.intervals : nullptr,
                           analysis.posttest ? &*analysis.posttest : nullptr);
}

}  // namespace kelvara
