#include "paired_batch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "batch.h"
#include "batch_rows.h"
#include "kelvara/csv.h"
#include "kelvara/paired.h"
#include "row_texts.h"
#include "stream_source.h"

namespace kelvara::cli {

namespace {

constexpr CsvRowShape kPairedRows{kPairedCellNames};

// The columns before the numbers: the line, the id, the eight counts and
// the messages.
constexpr std::string_view kLeadingColumns = "line,id,s11,s10,s01,s00,r11,r10,r01,r00,messages";

// Each test's own columns, test 1 first.
constexpr std::array<std::array<std::string_view, 2>, 2> kTestNames = {{
    {"sens1", "spec1"},
    {"sens2", "spec2"},
}};

// The columns of a difference, test 2 - test 1: the estimate with Tango's
// limits, Newcombe's limits, and McNemar's test.
struct DifferenceNames {
    std::string_view difference;
    std::string_view newcombe;
    std::string_view exact;
    std::string_view midp;
    std::string_view asymptotic;
    std::string_view chiSquare;
};
constexpr DifferenceNames kSensitivityNames = {
    "sensDiff",        "sensDiffNewcombe",       "sensMcNemarExactP",
    "sensMcNemarMidP", "sensMcNemarAsymptoticP", "sensMcNemarChi2"};
constexpr DifferenceNames kSpecificityNames = {
    "specDiff",        "specDiffNewcombe",       "specMcNemarExactP",
    "specMcNemarMidP", "specMcNemarAsymptoticP", "specMcNemarChi2"};

// The ratios test 2 / test 1, in RelativeMeasure order.
constexpr std::array<std::string_view, kRelativeMeasureCount> kRatioNames = {
    "sensRatio", "specRatio", "fpfRatio", "ppvRatio", "npvRatio", "lrPosRatio", "lrNegRatio"};

constexpr std::string_view kNoDiscordantPairs = "no discordant pairs";

// Walks the columns after the messages in their order, handing each to
// `sink`, which has
//   Interval(name, estimate, estimateDefined, defined, lower, upper, reason):
//     three columns, NAME, NAME_lower and NAME_upper;
//   Limits(name, lower, upper): two, NAME_lower and NAME_upper;
//   Number(name, value): one, NAME;
//   NotDefined(names, reason): no column, the reason why `names` are empty.
template <typename Sink>
void VisitColumns(const PairedComparison& c, Sink& sink) {
    for (std::size_t test = 0; test < 2; ++test) {
        const TestSummary& summary = test == 0 ? c.test1 : c.test2;
        for (std::size_t k = 0; k < 2; ++k) {  // sensitivity and specificity
            const IntervalRow& row = summary[k];
            sink.Interval(kTestNames[test][k], row.estimate, !std::isnan(row.estimate), row.defined,
                          row.lower, row.upper, row.reason);
        }
    }
    for (const auto& [names, d] : {std::pair{&kSensitivityNames, &c.sensitivity},
                                   std::pair{&kSpecificityNames, &c.specificity}}) {
        const PairedInterval& tango = d->tango;
        sink.Interval(names->difference, tango.estimate, tango.estimateDefined, tango.defined,
                      tango.lower, tango.upper, tango.reason);
        sink.Limits(names->newcombe, d->newcombe.lower, d->newcombe.upper);
        const McNemarTest& m = d->mcnemar;
        sink.Number(names->exact, m.exact);
        sink.Number(names->midp, m.midp);
        sink.Number(names->asymptotic, m.chiSquareDefined ? m.asymptotic : std::nan(""));
        sink.Number(names->chiSquare, m.chiSquareDefined ? m.chiSquare : std::nan(""));
        if (!m.chiSquareDefined) {
            const std::array<std::string_view, 2> empty = {names->asymptotic, names->chiSquare};
            sink.NotDefined(empty, kNoDiscordantPairs);
        }
    }
    for (std::size_t k = 0; k < kRelativeMeasureCount; ++k) {
        const PairedInterval& r = c.relative[k];
        sink.Interval(kRatioNames[k], r.estimate, r.estimateDefined, r.defined, r.lower, r.upper,
                      r.reason);
    }
}

// Writes the names of the columns.
struct HeaderSink {
    std::string& out;

    void Name(std::string_view name, std::string_view suffix = {}) {
        out += ',';
        out += name;
        out += suffix;
    }
    void Interval(std::string_view name, double, bool, bool, double, double, std::string_view) {
        Name(name);
        Limits(name, 0, 0);
    }
    void Limits(std::string_view name, double, double) {
        Name(name, "_lower");
        Name(name, "_upper");
    }
    void Number(std::string_view name, double) { Name(name); }
    void NotDefined(std::span<const std::string_view>, std::string_view) {}
};

// Writes a row's numbers, each after a comma (nothing for one that is not
// defined), and the messages of those that are not.
struct RowSink {
    std::string& numbers;
    RowTexts& texts;
    std::string& messages;

    void Interval(std::string_view name, double estimate, bool estimateDefined, bool defined,
                  double lower, double upper, std::string_view reason) {
        Number(name, estimateDefined ? estimate : std::nan(""));
        Limits(name, defined ? lower : std::nan(""), defined ? upper : std::nan(""));
        if (!estimateDefined) {
            const std::array<std::string_view, 1> names = {name};
            NotDefined(names, reason);
        } else if (!defined) {
            Message(name, " interval", reason);
        }
    }
    void Limits(std::string_view, double lower, double upper) {
        numbers += ',';
        texts.Append(numbers, lower);
        numbers += ',';
        texts.Append(numbers, upper);
    }
    void Number(std::string_view, double value) {
        numbers += ',';
        texts.Append(numbers, value);
    }
    void NotDefined(std::span<const std::string_view> names, std::string_view reason) {
        std::string joined;
        for (const std::string_view name : names) {
            joined += joined.empty() ? "" : ", ";
            joined += name;
        }
        Message(joined, "", reason);
    }
    // "NAME: not defined: reason", after a "; " between messages.
    void Message(std::string_view name, std::string_view what, std::string_view reason) {
        messages += messages.empty() ? "" : "; ";
        messages += name;
        messages += what;
        messages += ": ";
        messages += NotDefinedNote(reason);
    }
};

// Formats output rows into a buffer of its own, and the messages of bad rows
// into another; whoever runs it takes both out.
class PairedRows {
  public:
    PairedRows(const PairedBatchSettings& settings, std::size_t columnsAfterId)
        : settings_(settings), columnsAfterId_(columnsAfterId) {
        buffer_.reserve(kBatchOutputBuffer + 8192);
    }

    BatchRowKind Line(std::uint64_t lineNumber, std::string_view line, bool tooLong,
                      BatchLayout& layout) {
        const CsvRow row = ReadCsvRow(line, tooLong, kPairedRows, layout, fields_);
        switch (row.kind) {
            case CsvRow::Kind::None:
                return BatchRowKind::None;
            case CsvRow::Kind::Bad:
                Bad(lineNumber, row.id, row.error);
                return BatchRowKind::Bad;
            case CsvRow::Kind::Good:
                break;
        }
        const std::optional<PairedTable> table = ReadPairedTable(
            std::span<const std::string_view>(row.cells.data(), kPairedCellCount), error_);
        if (!table) {
            Bad(lineNumber, row.id, error_);
            return BatchRowKind::Bad;
        }
        Good(lineNumber, row.id, *table);
        return BatchRowKind::Good;
    }

    void Settle(std::string_view line, bool tooLong, BatchLayout& layout) {
        ReadCsvRow(line, tooLong, kPairedRows, layout, fields_);
    }

    std::string& buffer() { return buffer_; }
    std::string& errors() { return errors_; }

  private:
    void Good(std::uint64_t lineNumber, std::string_view id, const PairedTable& table) {
        const PairedComparison comparison = ComparePairedTests(table, settings_.intervals);
        AppendWhole(buffer_, static_cast<std::int64_t>(lineNumber));
        buffer_ += ',';
        AppendCsvField(buffer_, id);
        for (const double count : PairedCells(table)) {
            buffer_ += ',';
            AppendWhole(buffer_, static_cast<std::int64_t>(count));
        }
        numbers_.clear();
        messages_.clear();
        texts_.NextRow();
        RowSink sink{numbers_, texts_, messages_};
        VisitColumns(comparison, sink);
        buffer_ += ',';
        AppendCsvField(buffer_, messages_);
        buffer_ += numbers_;
        buffer_ += ",\n";  // the error column stays empty
    }

    void Bad(std::uint64_t lineNumber, std::string_view id, std::string_view error) {
        AppendBadRow(buffer_, errors_, lineNumber, id, columnsAfterId_, error, settings_.progress);
    }

    const PairedBatchSettings& settings_;
    std::size_t columnsAfterId_;
    std::vector<std::string> fields_;
    std::string error_;
    std::string buffer_;
    std::string errors_;
    std::string numbers_;   // the numbers of the row being formatted
    std::string messages_;  // and its messages
    RowTexts texts_;
};

}  // namespace

std::string PairedBatchHeader() {
    std::string header(kLeadingColumns);
    HeaderSink sink{header};
    VisitColumns(PairedComparison{}, sink);
    header += ",error";
    return header;
}

int RunPairedBatch(ByteSource& in, std::string_view inputName, std::ostream& out, std::ostream& err,
                   const PairedBatchSettings& settings) {
    BatchRun run;
    run.header = PairedBatchHeader();
    run.progress = settings.progress;
    run.jobs = settings.jobs;
    run.chunkLines = settings.chunkLines;
    // Every column but the line, the id and the error.
    const auto columns =
        static_cast<std::size_t>(std::count(run.header.begin(), run.header.end(), ',')) + 1;
    const std::size_t columnsAfterId = columns - 3;
    return RunBatchRows(in, inputName, out, err, run, kMaxCsvLine,
                        [&] { return PairedRows(settings, columnsAfterId); });
}

int RunPairedBatch(std::istream& in, std::ostream& out, std::ostream& err,
                   const PairedBatchSettings& settings) {
    StreamSource source(in);
    return RunPairedBatch(source, kStandardInputName, out, err, settings);
}

}  // namespace kelvara::cli
