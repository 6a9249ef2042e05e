// kelvara-report --batch: many tables from CSV, one CSV row of results each.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "byte_source.h"

#include "kelvara/csv.h"
#include "kelvara/intervals.h"

namespace kelvara::cli {

struct BatchSettings {
    bool ci = false;                // add the lower and upper limit of every interval
    bool progress = false;          // keep a progress line on `err` (for a terminal)
    unsigned jobs = 1;              // threads that format rows; 1: all in the calling thread
    std::size_t chunkLines = 1024;  // lines handed to a thread at a time (jobs > 1)
    // How the limits of `ci` are formed.
    IntervalOptions intervals = {};
    // --pretest: add the post-test columns, for this pre-test probability
    // unless a row has its own in a column named "pretest".
    std::optional<double> pretest = std::nullopt;
};

// The longest input line taken; a longer one is a bad row.
inline constexpr std::size_t kMaxBatchLine = kMaxCsvLine;

// The most threads --jobs takes.
inline constexpr unsigned kMaxBatchJobs = 256;

// How a failed read of standard input names it.
inline constexpr std::string_view kStandardInputName = "standard input";

// Reads CSV rows "a,b,c,d" or "id,a,b,c,d" line by line from `in`, with an
// optional header line, and writes a header and one CSV row per input row to
// `out`. Bad rows are written with their error and reported on `err` with
// their line number. With several jobs, chunks of lines are formatted at
// once; the output and the messages are the same bytes as with one. Memory
// stays the same whatever the input's length.
//
// A failed read ends the run: the rows of the lines before it are written
// and flushed (nothing, not even the header, when no line was read), and
// "kelvara-report: cannot read NAME: <reason>" goes to `err`.
// Returns 4 after a failed read, else 3 when any row was bad, else 0.
int RunBatch(ByteSource& in, std::string_view inputName, std::ostream& out, std::ostream& err,
             const BatchSettings& settings);

// The same from a stream, named as standard input in a message.
int RunBatch(std::istream& in, std::ostream& out, std::ostream& err, const BatchSettings& settings);

// The header line of the output, without its line end.
std::string BatchHeader(bool ci, bool posttest = false);

// The jobs of a batch when none are asked for: one per processor core.
unsigned DefaultBatchJobs();

}  // namespace kelvara::cli
