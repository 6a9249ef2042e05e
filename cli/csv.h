// The few pieces of CSV that batch evaluation needs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kelvara/number_format.h"  // TrimBlanks, for the fields

namespace kelvara::cli {

// Splits one line at its commas. A field that begins with a double quote is
// quoted: it ends at the next lone quote, "" inside stands for one quote, and
// only blanks may follow the closing quote. Fields are copied into `fields`
// (reused between calls). Returns an empty text on success, else what is
// wrong with the line; a quoted field cannot span lines.
std::string_view SplitCsvLine(std::string_view line, std::vector<std::string>& fields);

// Appends a field, in double quotes (with its quotes doubled) when it holds a
// comma, a quote, a carriage return or a line feed.
void AppendCsvField(std::string& out, std::string_view field);

// True when the whole text is one decimal number: an optional sign, digits
// with an optional decimal point (or a point followed by digits), and an
// optional exponent with at least one digit. "12", "-3", "+0.5", ".5", "5.",
// "1e3" are numbers; "", "12abc", "0x10", "nan", "inf", "1,5", "e3" are not.
bool IsDecimalNumber(std::string_view text);

}  // namespace kelvara::cli
