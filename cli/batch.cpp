#include "batch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "batch_pretest.h"
#include "batch_rows.h"
#include "csv.h"
#include "kelvara/contingency_table.h"
#include "kelvara/entries.h"
#include "kelvara/intervals.h"
#include "kelvara/number_format.h"
#include "kelvara/statistics.h"
#include "kelvara/table_analysis.h"
#include "row_texts.h"
#include "stream_source.h"

namespace kelvara::cli {

namespace {

// The rows read: a table's four cells, with --pretest also a column of a
// row's own pre-test probability.
constexpr CsvRowShape kPlainRows{kTableCellNames};
constexpr CsvRowShape kPretestRows{kTableCellNames, kPretestColumn};
// The columns before the statistics: the line, the id, the four cells, the
// five totals and the check's messages.
constexpr std::string_view kLeadingColumns = "line,id,a,b,c,d,row1,row2,col1,col2,total,messages";
// How many of them follow the id: a bad row leaves them empty.
constexpr std::size_t kLeadingAfterId =
    static_cast<std::size_t>(std::count(kLeadingColumns.begin(), kLeadingColumns.end(), ',')) - 1;
// What one input line is (as the CSV reader says), and with --pretest the
// row's pre-test probability.
struct Verdict {
    CsvRow row;
    double pretest = 0;
};

// Judges one line and updates what it decides for the lines after it.
// `pretest` is --pretest's probability, if given. `fields` is scratch space
// that the verdict may point into.
Verdict Judge(std::string_view line, bool tooLong, std::optional<double> pretest,
              BatchLayout& layout, std::vector<std::string>& fields) {
    Verdict verdict;
    verdict.row = ReadCsvRow(line, tooLong, pretest ? kPretestRows : kPlainRows, layout, fields);
    if (verdict.row.kind != CsvRow::Kind::Good) {
        return verdict;
    }
    verdict.pretest = pretest.value_or(0);
    if (layout.extraColumn) {
        const PretestReading reading = RowPretest(verdict.row.extra, verdict.pretest);
        if (!reading.ok) {
            verdict.row.kind = CsvRow::Kind::Bad;
            verdict.row.error = reading.error;
            return verdict;
        }
        verdict.pretest = reading.value;
    }
    return verdict;
}

// Formats output rows into a buffer of its own, and the messages of bad rows
// into another; whoever runs it takes both out (a row formatter of
// batch_rows.h).
class RowFormatter {
  public:
    explicit RowFormatter(const BatchSettings& settings) : settings_(settings) {
        buffer_.reserve(kBatchOutputBuffer + 8192);
        columnsAfterId_ = kLeadingAfterId + kStatisticCount +
                          (settings.ci ? 2 * kIntervalCount : 0) +
                          (settings.pretest ? PostTestColumnCount(settings.ci) : 0);
        analysisOptions_.intervals = settings.intervals;
        analysisOptions_.withIntervals = settings.ci;
        analysisOptions_.withReport = false;  // a row needs the numbers alone
    }

    // Judges a line and formats its row, if it has one.
    BatchRowKind Line(std::uint64_t lineNumber, std::string_view line, bool tooLong,
                      BatchLayout& layout) {
        const Verdict verdict = Judge(line, tooLong, settings_.pretest, layout, fields_);
        const CsvRow& row = verdict.row;
        switch (row.kind) {
            case CsvRow::Kind::None:
                return BatchRowKind::None;
            case CsvRow::Kind::Bad:
                AppendBadRow(buffer_, errors_, lineNumber, row.id, columnsAfterId_, row.error,
                             settings_.progress);
                return BatchRowKind::Bad;
            case CsvRow::Kind::Good:
                Good(lineNumber, row.id, {row.cells[0], row.cells[1], row.cells[2], row.cells[3]},
                     verdict.pretest);
                return BatchRowKind::Good;
        }
        return BatchRowKind::None;
    }

    void Settle(std::string_view line, bool tooLong, BatchLayout& layout) {
        Judge(line, tooLong, settings_.pretest, layout, fields_);
    }

    std::string& buffer() { return buffer_; }
    std::string& errors() { return errors_; }

  private:
    void Good(std::uint64_t lineNumber, std::string_view id,
              const std::array<std::string_view, 4>& cells, double pretest) {
        AnalysisOptions options = analysisOptions_;
        if (settings_.pretest) {
            options.pretest = pretest;
        }
        const TableAnalysis analysis = Analyse(cells, options);
        const ContingencyTable& table = analysis.calculation.table;
        const TableCheck& check = analysis.calculation.check;
        AppendWhole(buffer_, static_cast<std::int64_t>(lineNumber));
        buffer_ += ',';
        AppendCsvField(buffer_, id);
        for (const double cell : {table.a, table.b, table.c}) {
            buffer_ += ',';
            AppendShortest(buffer_, cell);
        }
        for (const std::int64_t whole : {table.CellD, table.Row1Sum, table.Row2Sum, table.Col1Sum,
                                         table.Col2Sum, table.GrandSum}) {
            buffer_ += ',';
            AppendWhole(buffer_, whole);
        }
        buffer_ += ',';
        messages_.clear();
        for (std::size_t i = 0; i < check.messages.size(); ++i) {
            if (i > 0) {
                messages_ += "; ";
            }
            messages_ += check.messages[i];
        }
        AppendCsvField(buffer_, messages_);
        if (check.stop) {
            // No report for an empty table: every statistic is left empty.
            buffer_.append(columnsAfterId_ - kLeadingAfterId, ',');
        } else {
            AppendResults(analysis);
        }
        buffer_ += ",\n";  // the error column stays empty
    }

    // The statistics, with --ci their limits, with --pretest the post-test columns.
    void AppendResults(const TableAnalysis& analysis) {
        texts_.NextRow();
        for (const EntrySpec& entry : kEntries) {
            if (entry.value != nullptr) {
                buffer_ += ',';
                texts_.Append(buffer_, EntryValue(entry, analysis.statistics));
            }
        }
        for (const IntervalRow& row : analysis.intervals) {
            buffer_ += ',';
            texts_.Append(buffer_, row.lower);
            buffer_ += ',';
            texts_.Append(buffer_, row.upper);
        }
        if (analysis.posttest) {
            const auto values = PostTestColumnValues(*analysis.posttest);
            for (std::size_t k = 0; k < PostTestColumnCount(settings_.ci); ++k) {
                buffer_ += ',';
                texts_.Append(buffer_, values[k]);
            }
        }
    }

    const BatchSettings& settings_;
    AnalysisOptions analysisOptions_;  // a row's pre-test probability aside
    std::vector<std::string> fields_;
    std::string buffer_;
    std::string errors_;
    std::string messages_;
    RowTexts texts_;
    std::size_t columnsAfterId_ = 0;
};

}  // namespace

std::string BatchHeader(bool ci, bool posttest) {
    std::string header(kLeadingColumns);
    for (const EntrySpec& entry : kEntries) {
        if (entry.value != nullptr) {
            header += ',';
            header += entry.name;
        }
    }
    if (ci) {
        // The names of the interval rows, which do not depend on the table.
        for (const IntervalRow& row : ComputeIntervals(ContingencyTable{}, Statistics{})) {
            header += ',';
            header += row.name;
            header += "_lower,";
            header += row.name;
            header += "_upper";
        }
    }
    if (posttest) {
        AppendPostTestHeader(header, ci);
    }
    header += ",error";
    return header;
}

int RunBatch(ByteSource& in, std::string_view inputName, std::ostream& out, std::ostream& err,
             const BatchSettings& settings) {
    BatchRun run;
    run.header = BatchHeader(settings.ci, settings.pretest.has_value());
    run.progress = settings.progress;
    run.jobs = settings.jobs;
    run.chunkLines = settings.chunkLines;
    return RunBatchRows(in, inputName, out, err, run, kMaxBatchLine,
                        [&settings] { return RowFormatter(settings); });
}

int RunBatch(std::istream& in, std::ostream& out, std::ostream& err,
             const BatchSettings& settings) {
    StreamSource source(in);
    return RunBatch(source, kStandardInputName, out, err, settings);
}

}  // namespace kelvara::cli
