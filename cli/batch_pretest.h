// --batch with --pretest: the columns it adds, and the pre-test probability
// a row may carry itself in a column named "pretest".
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "kelvara/posttest.h"

namespace kelvara::cli {

// The column a CSV names to give each row its own pre-test probability (the
// CSV reader's extra column, found in a header in any case).
inline constexpr std::string_view kPretestColumn = "pretest";

// The columns --pretest adds, after the statistics and the limits; with --ci
// the first kPostTestColumnsWithLimits of them also have a NAME_lower and
// NAME_upper column, after these four.
inline constexpr std::string_view kPostTestColumns[] = {"PostTestPositive", "PostTestNegative",
                                                        "PPVatPretest", "NPVatPretest"};
inline constexpr std::size_t kPostTestColumnsWithLimits = 2;

std::size_t PostTestColumnCount(bool ci);
void AppendPostTestHeader(std::string& header, bool ci);
// The values of those columns in their order (the first PostTestColumnCount(ci)).
std::array<double, 8> PostTestColumnValues(const PostTest& post);

// A row's pre-test probability: its own text when that is not blank, read as
// --pretest is, else `fallback`.
PretestReading RowPretest(std::string_view text, double fallback);

}  // namespace kelvara::cli
