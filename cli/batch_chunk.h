// A run of consecutive --batch input lines, the unit that the threads of a
// parallel batch hand on: read in order, formatted anywhere, written in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kelvara/csv.h"

namespace kelvara::cli {

// What the lines before a line have decided about it (the CSV reader's
// layout; with --pretest, its extra column is the "pretest" column).
using BatchLayout = CsvLayout;

struct BatchLine {
    std::size_t begin = 0;  // in BatchChunk::text
    std::size_t length = 0;
    bool tooLong = false;  // longer than the longest line taken; no text kept
};

struct BatchChunk {
    // The input.
    std::uint64_t firstLine = 0;  // the number of lines[0], counting from 1
    BatchLayout layout;           // as the lines before this chunk left it
    std::string text;
    std::vector<BatchLine> lines;

    // The result: output rows, messages for standard error, and counts.
    std::string out;
    std::string err;
    std::uint64_t rows = 0;
    std::uint64_t bad = 0;
};

}  // namespace kelvara::cli
