// The fixed-width columns of the sections printed after the report.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvara::cli {

inline constexpr std::size_t kLabelWidth = 44;
inline constexpr std::size_t kNumberWidth = 13;

void PadRight(std::string& out, std::string_view text, std::size_t width);
void PadLeft(std::string& out, std::string_view text, std::size_t width);

// A section's head: an empty line, the heading, the line that says how its
// numbers were formed, an empty line, and the column titles (Statistic,
// Estimate, Lower, Upper, then `lastColumn` as it is given, "" for none).
// Each line ends with `lineEnd`.
void AppendSectionHead(std::string& out, std::string_view lineEnd, std::string_view heading,
                       std::string_view settings, std::string_view lastColumn);

}  // namespace kelvara::cli
