// --batch with --pretest: the columns it adds, and the pre-test probability
// a row may carry itself in a column named "pretest".
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelvara/posttest.h"

namespace kelvara::cli {

// The column a CSV names to give each row its own pre-test probability.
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

// For the first record: when one field is named "pretest" (in any case,
// blanks around it aside) and the others make a header by `isHeader`, sets
// `column` to its place, removes it from `fields` and returns true.
using HeaderTest = std::function<bool(const std::vector<std::string>&)>;
bool FindPretestHeader(std::vector<std::string>& fields, const HeaderTest& isHeader,
                       std::optional<std::size_t>& column);

// Moves a row's field at `column` out of `fields` into `text`. False when
// the row does not have the header's number of fields, `cellFields` + 1.
bool TakePretestField(std::vector<std::string>& fields, std::size_t cellFields, std::size_t column,
                      std::string& text);

// "expected 6 fields (id,a,b,c,d and pretest), found 5".
std::string PretestFieldCountError(std::size_t cellFields, std::size_t found);

// A row's pre-test probability: its own text when that is not blank, read as
// --pretest is, else `fallback`.
PretestReading RowPretest(std::string_view text, double fallback);

}  // namespace kelvara::cli
