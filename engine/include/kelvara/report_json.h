// The JSON form of one calculation.
#pragma once

#include <string>

#include "kelvara/report.h"

namespace kelvara {

// One JSON object: "messages", "stopped", "totals" (row1, row2, col1, col2,
// total), "entries" (label, text, and for value entries "shown" and "value",
// the unrounded double in shortest round-trip form or null when not finite)
// and "report" (the report text, or null when the check stopped).
std::string CalculationJson(const Calculation& calculation);

// Appends a JSON string literal for UTF-8 text; invalid bytes become U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);
// Appends a double in shortest round-trip form, or null when it is not finite.
void AppendJsonNumber(std::string& out, double v);

}  // namespace kelvara
