// The studies to pool, read from CSV and written back: rows "a,b,c,d" or
// "id,a,b,c,d" (a = true positives, b = false positives, c = false
// negatives, d = true negatives) with an optional header line, read by the
// rules of kelvara/csv.h, so that a row --batch calls bad is bad here too,
// with the same message. A count must also not be negative. Plain C++, no Qt.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvara/pool.h"

namespace kelvara {

// A row that is not a study: its line (from 1), its id if it had one, and
// what is wrong, as --batch says it ("cell b is not a number: \"x\"").
struct StudyRowError {
    int line = 0;
    std::string id;
    std::string message;
};

struct StudiesCsv {
    std::vector<PoolStudy> studies;  // each with its line and id
    std::vector<StudyRowError> bad;  // in the order of the lines
    // With a column asked for: whether the header names it, and its text in
    // each study's row.
    bool columnFound = false;
    std::vector<std::string> column;
};

// Reads a whole CSV text, lines ended by LF or CR LF, as --batch reads its
// input; with `column` (a name, matched in any case) also that column, which
// a header line may hold at any place.
StudiesCsv ReadStudiesCsv(std::string_view text, std::string_view column = {});

// What is said when no column of the header is named `column`:
// "no column is named "NAME"" (each front end adds what to do about it;
// a sentence starts it with a capital).
std::string NoColumnNamed(std::string_view column);

// One study from its id and its four cell texts (a, b, c, d; blanks around
// them aside, an empty one is 0), as a row of `line` in a CSV. Nothing, with
// the message in `error`, when a cell is not a number, too large or
// negative.
std::optional<PoolStudy> ReadStudyCells(std::string_view id,
                                        std::span<const std::string_view> cells, int line,
                                        std::string& error);

// The CSV of the studies: the header "id,a,b,c,d" and a row each, counts in
// their shortest exact text, LF line ends. ReadStudiesCsv reads it back.
std::string StudiesCsvText(std::span<const PoolStudy> studies);

}  // namespace kelvara
