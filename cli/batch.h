// kelvara-report --batch: many tables from CSV, one CSV row of results each.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>

namespace kelvara::cli {

struct BatchSettings {
    bool ci = false;        // add the lower and upper limit of every interval
    bool progress = false;  // keep a progress line on `err` (for a terminal)
};

// The longest input line taken; a longer one is a bad row.
inline constexpr std::size_t kMaxBatchLine = 65536;

// Reads CSV rows "a,b,c,d" or "id,a,b,c,d" line by line from `in`, with an
// optional header line, and writes a header and one CSV row per input row to
// `out`. Bad rows are written with their error and reported on `err` with
// their line number. Holds one line at a time, whatever the input's length.
// Returns 3 when any row was bad, else 0.
int RunBatch(std::istream& in, std::ostream& out, std::ostream& err,
             const BatchSettings& settings);

// The header line of the output, without its line end.
std::string BatchHeader(bool ci);

}  // namespace kelvara::cli
