// What every kind of --batch shares: its input (a file or standard input),
// lines read in order and each made into one output row by the kind's row
// formatter, on the calling thread or on several (the same bytes either
// way), the progress line, the counts and the exit status.
//
// A kind of batch gives a row formatter class, one for each thread, with
//   // Judges a line, updating `layout` for the lines after it, and appends
//   // its row, if it has one, to buffer(), and a bad row's message to
//   // errors().
//   BatchRowKind Line(std::uint64_t number, std::string_view line, bool tooLong,
//                     BatchLayout& layout);
//   // Only updates `layout` as Line does (for the thread that reads).
//   void Settle(std::string_view line, bool tooLong, BatchLayout& layout);
//   std::string& buffer();
//   std::string& errors();
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "batch_chunk.h"
#include "batch_pipeline.h"
#include "byte_source.h"
#include "line_reader.h"

namespace kelvara::cli {

enum class BatchRowKind { None, Good, Bad };

// The output is written in blocks of this size.
inline constexpr std::size_t kBatchOutputBuffer = 1 << 16;
// The progress line shows the count at each multiple of this.
inline constexpr std::size_t kBatchProgressEvery = 1 << 16;
// A chunk of a parallel batch also ends once its text reaches this size, so
// that long lines cannot make it large.
inline constexpr std::size_t kBatchChunkBytes = 1 << 20;
// The progress line is cleared before a message written under it.
inline constexpr std::string_view kBatchClearLine = "\r\x1b[K";

struct BatchRun {
    std::string header;             // the output's first line, without its line end
    bool progress = false;          // keep a progress line on `err` (for a terminal)
    unsigned jobs = 1;              // threads that format rows; 1: all in the calling thread
    std::size_t chunkLines = 1024;  // lines handed to a thread at a time (jobs > 1)
};

// Appends the row of a bad line, "N,id,,...,,error" with `emptyColumns`
// empty columns between the id and the error, to `out`, and its message
// "kelvara-report: line N: error" to `errors` (after clearing the progress
// line, when there is one).
void AppendBadRow(std::string& out, std::string& errors, std::uint64_t lineNumber,
                  std::string_view id, std::size_t emptyColumns, std::string_view error,
                  bool progress);

// Appends a whole number.
void AppendWhole(std::string& out, std::int64_t v);

// Writes `text` to `stream` and clears it.
void WriteOut(std::ostream& stream, std::string& text);

// The counts and the end of a run: the progress line and its summary, and
// the message of a failed read.
class BatchEnd {
  public:
    BatchEnd(std::ostream& out, std::ostream& err, bool progress)
        : out_(out), err_(err), progress_(progress) {}

    // Counts `rows` more rows, `bad` of them bad. The progress line shows the
    // count each time it passes a multiple of kBatchProgressEvery: counted
    // one row at a time, that is every multiple exactly.
    void Counted(std::uint64_t rows, std::uint64_t bad);

    // Flushes the rows, then says what failed, if a read did; returns the
    // exit status: 4 after a failed read, else 3 when any row was bad, else 0.
    int Finish(std::string_view inputName, int readError);

  private:
    std::ostream& out_;
    std::ostream& err_;
    bool progress_;
    std::uint64_t rows_ = 0;
    std::uint64_t bad_ = 0;
};

// Runs `run` on the input that --batch FILE names: standard input for "-"
// (`standardInput`, empty when it is nullptr), named kStandardInputName,
// else the file. A file that cannot be opened ends it with status 4 and
// "kelvara-report: cannot read FILE: <reason>" on `err`.
int RunOnBatchInput(std::string_view file, std::istream* standardInput, std::ostream& err,
                    const std::function<int(ByteSource&, std::string_view name)>& run);

// One thread: each row is written as it is formatted, the output in blocks
// of kBatchOutputBuffer bytes, a bad row's message at once.
template <typename Rows>
int RunBatchRowsInOrder(LineReader& reader, std::string_view inputName, std::ostream& out,
                        std::ostream& err, const BatchRun& run, Rows rows) {
    BatchEnd end(out, err, run.progress);
    rows.buffer() += run.header;
    rows.buffer() += '\n';
    BatchLayout layout;
    std::uint64_t lineNumber = 0;
    std::string_view line;
    bool tooLong = false;
    while (reader.Next(line, tooLong)) {
        ++lineNumber;
        const BatchRowKind kind = rows.Line(lineNumber, line, tooLong, layout);
        if (kind == BatchRowKind::None) {
            continue;
        }
        if (kind == BatchRowKind::Bad) {
            WriteOut(err, rows.errors());
        }
        if (rows.buffer().size() >= kBatchOutputBuffer) {
            WriteOut(out, rows.buffer());
        }
        end.Counted(1, kind == BatchRowKind::Bad ? 1 : 0);
    }
    if (lineNumber == 0 && reader.error() != 0) {
        rows.buffer().clear();  // nothing read: no header either, as for a file not opened
    }
    WriteOut(out, rows.buffer());
    return end.Finish(inputName, reader.error());
}

// Several threads: chunks of lines are formatted at once and written in
// order, each chunk's output and then its messages. `makeRows()` makes a
// row formatter.
template <typename MakeRows>
int RunBatchRowsInParallel(LineReader& reader, std::string_view inputName, std::ostream& out,
                           std::ostream& err, const BatchRun& run, const MakeRows& makeRows) {
    using Rows = std::invoke_result_t<const MakeRows&>;
    const std::size_t chunkLines = std::max<std::size_t>(run.chunkLines, 1);
    BatchLayout layout;  // as the lines read so far leave it
    Rows readerRows = makeRows();
    std::uint64_t linesRead = 0;
    const auto read = [&](BatchChunk& chunk) {
        chunk.firstLine = linesRead + 1;
        chunk.layout = layout;
        chunk.text.clear();
        chunk.lines.clear();
        std::string_view line;
        bool tooLong = false;
        while (chunk.lines.size() < chunkLines && chunk.text.size() < kBatchChunkBytes &&
               reader.Next(line, tooLong)) {
            ++linesRead;
            chunk.lines.push_back({chunk.text.size(), line.size(), tooLong});
            chunk.text += line;
            if (!layout.Settled()) {
                readerRows.Settle(line, tooLong, layout);
            }
        }
        return !chunk.lines.empty();
    };

    const std::size_t workers = run.jobs;
    std::vector<Rows> state;
    state.reserve(workers);
    for (std::size_t k = 0; k < workers; ++k) {
        state.push_back(makeRows());
    }
    const auto format = [&](std::size_t worker, BatchChunk& chunk) {
        Rows& rows = state[worker];
        BatchLayout chunkLayout = chunk.layout;
        chunk.rows = 0;
        chunk.bad = 0;
        std::uint64_t lineNumber = chunk.firstLine;
        for (const BatchLine& at : chunk.lines) {
            const std::string_view line(chunk.text.data() + at.begin, at.length);
            const BatchRowKind kind = rows.Line(lineNumber, line, at.tooLong, chunkLayout);
            chunk.rows += kind != BatchRowKind::None ? 1 : 0;
            chunk.bad += kind == BatchRowKind::Bad ? 1 : 0;
            ++lineNumber;
        }
        chunk.out.clear();
        chunk.err.clear();
        std::swap(chunk.out, rows.buffer());
        std::swap(chunk.err, rows.errors());
    };

    BatchEnd end(out, err, run.progress);
    std::string header = run.header;
    header += '\n';
    bool headerWritten = false;
    const auto write = [&](BatchChunk& chunk) {
        if (!headerWritten) {
            WriteOut(out, header);
            headerWritten = true;
        }
        WriteOut(out, chunk.out);
        if (!chunk.err.empty()) {
            WriteOut(err, chunk.err);
        }
        end.Counted(chunk.rows, chunk.bad);
    };
    BatchPipeline pipeline(workers, 2 * workers + 2);
    if (!pipeline.Run(read, format, write)) {
        // No thread to be had.
        return RunBatchRowsInOrder(reader, inputName, out, err, run, makeRows());
    }
    if (!headerWritten && reader.error() == 0) {
        WriteOut(out, header);  // an empty input
    }
    return end.Finish(inputName, reader.error());
}

// The whole batch: on the calling thread for one job, else on `run.jobs`
// threads. A failed read ends the run: the rows of the lines before it are
// written and flushed (nothing, not even the header, when no line was read),
// and "kelvara-report: cannot read NAME: <reason>" goes to `err`. Returns 4
// after a failed read, else 3 when any row was bad, else 0.
template <typename MakeRows>
int RunBatchRows(ByteSource& in, std::string_view inputName, std::ostream& out, std::ostream& err,
                 const BatchRun& run, std::size_t maxLine, const MakeRows& makeRows) {
    LineReader reader(in, maxLine);
    if (run.jobs <= 1) {
        return RunBatchRowsInOrder(reader, inputName, out, err, run, makeRows());
    }
    return RunBatchRowsInParallel(reader, inputName, out, err, run, makeRows);
}

}  // namespace kelvara::cli
