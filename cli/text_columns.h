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

}  // namespace kelvara::cli
