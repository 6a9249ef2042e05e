#include "batch.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "batch_pipeline.h"
#include "batch_pretest.h"
#include "csv.h"
#include "kelvara/contingency_table.h"
#include "kelvara/entries.h"
#include "kelvara/intervals.h"
#include "kelvara/number_format.h"
#include "kelvara/statistics.h"
#include "kelvara/table_analysis.h"
#include "line_reader.h"
#include "row_texts.h"
#include "stream_source.h"

namespace kelvara::cli {

namespace {

constexpr std::string_view kCellNames[] = {"a", "b", "c", "d"};
// The columns before the statistics: the line, the id, the four cells, the
// five totals and the check's messages.
constexpr std::string_view kLeadingColumns = "line,id,a,b,c,d,row1,row2,col1,col2,total,messages";
// How many of them follow the id: a bad row leaves them empty.
constexpr std::size_t kLeadingAfterId =
    static_cast<std::size_t>(std::count(kLeadingColumns.begin(), kLeadingColumns.end(), ',')) - 1;
constexpr std::size_t kOutputBuffer = 1 << 16;
constexpr std::size_t kProgressEvery = 1 << 16;
// A chunk of a parallel batch also ends once its text reaches this size, so
// that long lines cannot make it large.
constexpr std::size_t kChunkBytes = 1 << 20;
// The progress line is cleared before a message written under it.
constexpr std::string_view kClearLine = "\r\x1b[K";

void AppendInteger(std::string& out, std::int64_t v) {
    std::array<char, 24> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
    out.append(buffer.data(), result.ptr);
}

// A piece of the input, safe to show in a message: at most 40 bytes, control
// characters as '?'.
std::string Excerpt(std::string_view text) {
    constexpr std::size_t kLimit = 40;
    std::string shown;
    for (const char ch : text.substr(0, kLimit)) {
        const auto byte = static_cast<unsigned char>(ch);
        shown += (byte < 0x20 || byte == 0x7F) ? '?' : ch;
    }
    if (text.size() > kLimit) {
        shown += "...";
    }
    return shown;
}

// What one input line is: nothing (a blank line or the header), a bad row
// with its error, or a good row with its id and four cell texts. The views
// point into the line and into `fields`.
struct Verdict {
    enum class Kind { None, Bad, Good };
    Kind kind = Kind::None;
    std::string_view id;
    std::array<std::string_view, 4> cells;
    double pretest = 0;  // with --pretest: the row's pre-test probability
    std::string error;
};

std::string FieldCountError(std::size_t expected, std::size_t found) {
    std::string error = "expected ";
    if (expected == 4) {
        error += "4 fields (a,b,c,d)";
    } else if (expected == 5) {
        error += "5 fields (id,a,b,c,d)";
    } else {
        error += "4 fields (a,b,c,d) or 5 (id,a,b,c,d)";
    }
    error += ", found ";
    error += std::to_string(found);
    return error;
}

// Whether a cell that is a decimal number may read as infinity: only one
// with an exponent, or one of more than 308 characters (the largest double,
// about 1.8e308, has 309 digits).
bool MayOverflow(std::string_view cell) {
    return cell.size() > 308 || cell.find_first_of("eE") != std::string_view::npos;
}

// A header line: each of the four cell fields is a name, that is neither
// empty nor a number.
bool IsHeader(const std::vector<std::string>& fields) {
    bool names = true;
    for (std::size_t k = fields.size() - 4; k < fields.size(); ++k) {
        const std::string_view cell = TrimBlanks(fields[k]);
        names = names && !cell.empty() && !IsDecimalNumber(cell);
    }
    return names;
}

// Judges one line and updates what it decides for the lines after it.
// `pretest` is --pretest's probability, if given. `fields` is scratch space
// that the verdict may point into.
Verdict Judge(std::string_view line, bool tooLong, std::optional<double> pretest,
              BatchLayout& layout, std::vector<std::string>& fields) {
    Verdict verdict;
    if (tooLong) {
        layout.firstRecord = false;
        verdict.kind = Verdict::Kind::Bad;
        verdict.error = "line longer than " + std::to_string(kMaxBatchLine) + " bytes";
        return verdict;
    }
    if (layout.firstRecord && line.starts_with("\xEF\xBB\xBF")) {
        line.remove_prefix(3);  // a UTF-8 byte order mark
    }
    if (TrimBlanks(line).empty()) {
        return verdict;  // blank lines are no rows
    }
    const std::string_view syntax = SplitCsvLine(line, fields);
    const bool wasFirst = layout.firstRecord;
    layout.firstRecord = false;
    if (!syntax.empty()) {
        verdict.kind = Verdict::Kind::Bad;
        verdict.error = syntax;
        return verdict;
    }
    if (wasFirst && pretest && FindPretestHeader(fields, IsHeader, layout.pretestColumn)) {
        layout.expected = fields.size();
        return verdict;
    }
    if (wasFirst && (fields.size() == 4 || fields.size() == 5) && IsHeader(fields)) {
        layout.expected = fields.size();
        return verdict;
    }
    std::string pretestText;
    if (layout.pretestColumn &&
        !TakePretestField(fields, layout.expected, *layout.pretestColumn, pretestText)) {
        verdict.kind = Verdict::Kind::Bad;
        verdict.error = PretestFieldCountError(layout.expected, fields.size());
        return verdict;
    }
    if (layout.expected == 0 && (fields.size() == 4 || fields.size() == 5)) {
        layout.expected = fields.size();
    }
    verdict.kind = Verdict::Kind::Bad;
    if (fields.size() != layout.expected) {
        verdict.error = FieldCountError(layout.expected, fields.size());
        return verdict;
    }
    const std::size_t offset = layout.expected - 4;
    verdict.id = offset == 1 ? std::string_view(fields[0]) : std::string_view();
    for (std::size_t k = 0; k < 4; ++k) {
        const std::string_view cell = TrimBlanks(fields[offset + k]);
        verdict.cells[k] = cell;
        if (!cell.empty() && !IsDecimalNumber(cell)) {
            verdict.error = "cell ";
            verdict.error += kCellNames[k];
            verdict.error += " is not a number: \"" + Excerpt(cell) + "\"";
            return verdict;
        }
        // A batch takes no infinite cell, although the window reads one.
        if (MayOverflow(cell) && !std::isfinite(TextToNumber(cell))) {
            verdict.error = "cell ";
            verdict.error += kCellNames[k];
            verdict.error += " is too large";
            return verdict;
        }
    }
    verdict.pretest = pretest.value_or(0);
    if (layout.pretestColumn) {
        const PretestReading reading = RowPretest(pretestText, verdict.pretest);
        if (!reading.ok) {
            verdict.error = reading.error;
            return verdict;
        }
        verdict.pretest = reading.value;
    }
    verdict.kind = Verdict::Kind::Good;
    return verdict;
}

// Formats output rows into a buffer of its own, and the messages of bad rows
// into another; whoever runs it takes both out.
class RowFormatter {
  public:
    explicit RowFormatter(const BatchSettings& settings) : settings_(settings) {
        buffer_.reserve(kOutputBuffer + 8192);
        columnsAfterId_ = kLeadingAfterId + kStatisticCount +
                          (settings.ci ? 2 * kIntervalCount : 0) +
                          (settings.pretest ? PostTestColumnCount(settings.ci) : 0);
        analysisOptions_.intervals = settings.intervals;
        analysisOptions_.withIntervals = settings.ci;
        analysisOptions_.withReport = false;  // a row needs the numbers alone
    }

    // Formats the row of a line, if it has one. Returns whether it had.
    bool Row(std::uint64_t lineNumber, const Verdict& verdict) {
        switch (verdict.kind) {
            case Verdict::Kind::None:
                return false;
            case Verdict::Kind::Bad:
                Bad(lineNumber, verdict.id, verdict.error);
                return true;
            case Verdict::Kind::Good:
                Good(lineNumber, verdict.id, verdict.cells, verdict.pretest);
                return true;
        }
        return false;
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
        AppendInteger(buffer_, static_cast<std::int64_t>(lineNumber));
        buffer_ += ',';
        AppendCsvField(buffer_, id);
        for (const double cell : {table.a, table.b, table.c}) {
            buffer_ += ',';
            AppendShortest(buffer_, cell);
        }
        for (const std::int64_t whole : {table.CellD, table.Row1Sum, table.Row2Sum, table.Col1Sum,
                                         table.Col2Sum, table.GrandSum}) {
            buffer_ += ',';
            AppendInteger(buffer_, whole);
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

    void Bad(std::uint64_t lineNumber, std::string_view id, const std::string& error) {
        AppendInteger(buffer_, static_cast<std::int64_t>(lineNumber));
        buffer_ += ',';
        AppendCsvField(buffer_, id);
        buffer_.append(columnsAfterId_, ',');
        buffer_ += ',';
        AppendCsvField(buffer_, error);
        buffer_ += '\n';
        if (settings_.progress) {
            errors_ += kClearLine;
        }
        errors_ += "kelvara-report: line ";
        AppendInteger(errors_, static_cast<std::int64_t>(lineNumber));
        errors_ += ": ";
        errors_ += error;
        errors_ += '\n';
    }

    const BatchSettings& settings_;
    AnalysisOptions analysisOptions_;  // a row's pre-test probability aside
    std::string buffer_;
    std::string errors_;
    std::string messages_;
    RowTexts texts_;
    std::size_t columnsAfterId_ = 0;
};

// The counts and the end of a run: the progress line and its summary, and
// the message of a failed read.
class BatchEnd {
  public:
    BatchEnd(std::ostream& out, std::ostream& err, const BatchSettings& settings)
        : out_(out), err_(err), settings_(settings) {}

    // Counts `rows` more rows, `bad` of them bad. The progress line shows the
    // count each time it passes a multiple of kProgressEvery: counted one row
    // at a time, that is every multiple exactly.
    void Counted(std::uint64_t rows, std::uint64_t bad) {
        const std::uint64_t before = rows_;
        rows_ += rows;
        bad_ += bad;
        if (settings_.progress && before / kProgressEvery != rows_ / kProgressEvery) {
            err_ << "\rkelvara-report: " << rows_ << " rows" << std::flush;
        }
    }

    // Flushes the rows, then says what failed, if a read did; returns the
    // exit status.
    int Finish(std::string_view inputName, int readError) {
        out_.flush();
        if (readError != 0) {
            if (settings_.progress) {
                err_ << kClearLine;
            }
            err_ << "kelvara-report: cannot read " << inputName << ": " << std::strerror(readError)
                 << '\n';
        }
        if (settings_.progress) {
            err_ << kClearLine << "kelvara-report: " << rows_ << " rows, " << bad_ << " bad\n";
        }
        err_.flush();
        return readError != 0 ? 4 : (bad_ > 0 ? 3 : 0);
    }

  private:
    std::ostream& out_;
    std::ostream& err_;
    const BatchSettings& settings_;
    std::uint64_t rows_ = 0;
    std::uint64_t bad_ = 0;
};

void Write(std::ostream& stream, std::string& text) {
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
}

// One thread: each row is written as it is formatted, the output in blocks
// of kOutputBuffer bytes, a bad row's message at once.
int RunInOrder(LineReader& reader, std::string_view inputName, std::ostream& out, std::ostream& err,
               const BatchSettings& settings) {
    RowFormatter rows(settings);
    BatchEnd end(out, err, settings);
    rows.buffer() += BatchHeader(settings.ci, settings.pretest.has_value());
    rows.buffer() += '\n';
    BatchLayout layout;
    std::vector<std::string> fields;
    std::uint64_t lineNumber = 0;
    std::string_view line;
    bool tooLong = false;
    while (reader.Next(line, tooLong)) {
        ++lineNumber;
        const Verdict verdict = Judge(line, tooLong, settings.pretest, layout, fields);
        if (!rows.Row(lineNumber, verdict)) {
            continue;
        }
        const bool bad = !rows.errors().empty();
        if (bad) {
            Write(err, rows.errors());
        }
        if (rows.buffer().size() >= kOutputBuffer) {
            Write(out, rows.buffer());
        }
        end.Counted(1, bad ? 1 : 0);
    }
    if (lineNumber == 0 && reader.error() != 0) {
        rows.buffer().clear();  // nothing read: no header either, as for a file not opened
    }
    Write(out, rows.buffer());
    return end.Finish(inputName, reader.error());
}

// Several threads: chunks of lines are formatted at once and written in
// order, each chunk's output and then its messages.
int RunParallel(LineReader& reader, std::string_view inputName, std::ostream& out,
                std::ostream& err, const BatchSettings& settings) {
    const std::size_t chunkLines = std::max<std::size_t>(settings.chunkLines, 1);
    BatchLayout layout;  // as the lines read so far leave it
    std::vector<std::string> readerFields;
    std::uint64_t linesRead = 0;
    const auto read = [&](BatchChunk& chunk) {
        chunk.firstLine = linesRead + 1;
        chunk.layout = layout;
        chunk.text.clear();
        chunk.lines.clear();
        std::string_view line;
        bool tooLong = false;
        while (chunk.lines.size() < chunkLines && chunk.text.size() < kChunkBytes &&
               reader.Next(line, tooLong)) {
            ++linesRead;
            chunk.lines.push_back({chunk.text.size(), line.size(), tooLong});
            chunk.text += line;
            if (!layout.Settled()) {
                Judge(line, tooLong, settings.pretest, layout, readerFields);
            }
        }
        return !chunk.lines.empty();
    };

    struct Worker {
        RowFormatter rows;
        std::vector<std::string> fields;
    };
    const std::size_t workers = settings.jobs;
    std::vector<Worker> state;
    state.reserve(workers);
    for (std::size_t k = 0; k < workers; ++k) {
        state.push_back({RowFormatter(settings), {}});
    }
    const auto format = [&](std::size_t worker, BatchChunk& chunk) {
        Worker& w = state[worker];
        BatchLayout chunkLayout = chunk.layout;
        chunk.rows = 0;
        chunk.bad = 0;
        std::uint64_t lineNumber = chunk.firstLine;
        for (const BatchLine& at : chunk.lines) {
            const std::string_view line(chunk.text.data() + at.begin, at.length);
            const Verdict verdict =
                Judge(line, at.tooLong, settings.pretest, chunkLayout, w.fields);
            if (w.rows.Row(lineNumber, verdict)) {
                ++chunk.rows;
                chunk.bad += verdict.kind == Verdict::Kind::Bad ? 1 : 0;
            }
            ++lineNumber;
        }
        chunk.out.clear();
        chunk.err.clear();
        std::swap(chunk.out, w.rows.buffer());
        std::swap(chunk.err, w.rows.errors());
    };

    BatchEnd end(out, err, settings);
    std::string header = BatchHeader(settings.ci, settings.pretest.has_value());
    header += '\n';
    bool headerWritten = false;
    const auto write = [&](BatchChunk& chunk) {
        if (!headerWritten) {
            Write(out, header);
            headerWritten = true;
        }
        Write(out, chunk.out);
        if (!chunk.err.empty()) {
            Write(err, chunk.err);
        }
        end.Counted(chunk.rows, chunk.bad);
    };
    BatchPipeline pipeline(workers, 2 * workers + 2);
    if (!pipeline.Run(read, format, write)) {
        return RunInOrder(reader, inputName, out, err, settings);  // no thread to be had
    }
    if (!headerWritten && reader.error() == 0) {
        Write(out, header);  // an empty input
    }
    return end.Finish(inputName, reader.error());
}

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
    LineReader reader(in, kMaxBatchLine);
    if (settings.jobs <= 1) {
        return RunInOrder(reader, inputName, out, err, settings);
    }
    return RunParallel(reader, inputName, out, err, settings);
}

int RunBatch(std::istream& in, std::ostream& out, std::ostream& err,
             const BatchSettings& settings) {
    StreamSource source(in);
    return RunBatch(source, kStandardInputName, out, err, settings);
}

}  // namespace kelvara::cli
