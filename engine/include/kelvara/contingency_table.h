// The 2 x 2 table of a diagnostic test and its check.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {

// Rows are the test result, columns the true state:
//
//                    disorder present   disorder absent
//   test positive           a                  b          Row1Sum
//   test negative           c                  d          Row2Sum
//                        Col1Sum            Col2Sum      GrandSum (N)
//
// a, b and c keep any fraction a pasted text had; d is truncated toward zero.
// Each total is summed in double precision from those values and then
// truncated toward zero to a 64-bit integer.
struct ContingencyTable {
    double a = 0;
    double b = 0;
    double c = 0;
    std::int64_t CellD = 0;
    std::int64_t Row1Sum = 0;
    std::int64_t Row2Sum = 0;
    std::int64_t Col1Sum = 0;
    std::int64_t Col2Sum = 0;
    std::int64_t GrandSum = 0;

    // d as the statistics use it: CellD as a double.
    double d() const { return static_cast<double>(CellD); }

    friend bool operator==(const ContingencyTable&, const ContingencyTable&) = default;
};

// Reads the four cell texts (a, b, c, d) with TextToNumber and forms the totals.
ContingencyTable BuildTable(std::string_view a, std::string_view b, std::string_view c,
                            std::string_view d);

// The sentences the check can produce, in the order they are shown.
inline constexpr std::string_view kMsgNoData = "No data entered. Cannot calculate.";
inline constexpr std::string_view kMsgRow1Zero = "Row 1 equals 0. Check your data.";
inline constexpr std::string_view kMsgRow2Zero = "Row 2 equals 0. Check your data.";
inline constexpr std::string_view kMsgCol1Zero = "Column 1 equals 0. Check your data.";
inline constexpr std::string_view kMsgCol2Zero = "Column 2 equals 0. Check your data.";
inline constexpr std::string_view kMsgZeroCell = "Caution: a cell of 0 may invalidate results.";

struct TableCheck {
    std::vector<std::string> messages;  // to be shown one after another, in this order
    bool stop = false;                  // true only for the empty table
};

// Checks a table: an all-zero table stops the calculation; zero totals and a
// zero cell are warnings after which the report is still produced.
TableCheck CheckTable(const ContingencyTable& table);

}  // namespace kelvara
