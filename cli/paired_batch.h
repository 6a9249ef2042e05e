// kelvara-report --paired --batch: many comparisons of two tests on the same
// patients from CSV, one CSV row of results each.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "byte_source.h"

#include "kelvara/intervals.h"

namespace kelvara::cli {

struct PairedBatchSettings {
    bool progress = false;          // keep a progress line on `err` (for a terminal)
    unsigned jobs = 1;              // threads that format rows; 1: all in the calling thread
    std::size_t chunkLines = 1024;  // lines handed to a thread at a time (jobs > 1)
    // The level of every interval, and the method of each test's own
    // sensitivity and specificity.
    IntervalOptions intervals = {};
};

// Reads CSV rows "s11,s10,s01,s00,r11,r10,r01,r00", or with an id field
// before them, line by line from `in`, by the batch's rules (an optional
// header line, blank lines skipped), and writes PairedBatchHeader() and one
// CSV row per input row to `out`: the line number, the id, the counts, the
// messages (what is not defined, and why), each test's sensitivity and
// specificity with their limits, and the comparison, differences test 2 -
// test 1 and ratios test 2 / test 1, unrounded, empty where not defined. A
// bad row is written with its error and reported on `err` as
// "kelvara-report: line N: <error>". The output is the same bytes for any
// number of jobs; memory stays the same whatever the input's length.
// Returns 4 after a failed read, else 3 when any row was bad, else 0.
int RunPairedBatch(ByteSource& in, std::string_view inputName, std::ostream& out, std::ostream& err,
                   const PairedBatchSettings& settings);

// The same from a stream, named as standard input in a message.
int RunPairedBatch(std::istream& in, std::ostream& out, std::ostream& err,
                   const PairedBatchSettings& settings);

// The header line of the output, without its line end.
std::string PairedBatchHeader();

}  // namespace kelvara::cli
