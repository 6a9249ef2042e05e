/*
 * Checks how four cell texts become a table and how that table is judged. BuildTable turns texts
 * that are empty or not numbers into zero, truncates d toward zero before any total, and truncates
 * each total toward zero. Totals beyond the 64-bit range are pinned at its ends, and a NaN total
 * becomes 0. CheckTable reports empty rows first, then empty columns, then a zero cell; in these
 * cases it stops only together with the no-data message.
 */
#include "kelvara/contingency_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvara {
namespace {

// One row of the table of cases: name becomes the test's suffix, and messages lists the expected
// messages in their order.
struct CheckCase {
    const char* name;
    const char* a;
    const char* b;
    const char* c;
    const char* d;
    std::vector<std::string_view> messages;
    bool stop;
};

class CheckTableTest : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckTableTest, MessagesInOrderAndStopFlag) {
    const CheckCase& c = GetParam();
    const TableCheck check = CheckTable(BuildTable(c.a, c.b, c.c, c.d));
    EXPECT_EQ(check.stop, c.stop);
    // The count is asserted first, so the loop below never indexes past either list.
    ASSERT_EQ(check.messages.size(), c.messages.size());
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
        EXPECT_EQ(check.messages[i], c.messages[i]) << "message " << i;
    }
}

// PastedRow1Zero sums 3 and -3 to a zero first row. PastedAllTotalsZero has nonzero cells but
// every total zero, which counts as no data and stops. In Huge, 1e308 + 1e308 overflows, yet no
// message follows because the total saturates. In InfinityMinusInfinity the first row is NaN,
// which is read as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckTableTest,
    testing::Values(
        CheckCase{"AllEmpty", "", "", "", "", {kMsgNoData}, true},
        CheckCase{"AllZero", "0", "0", "0", "0", {kMsgNoData}, true},
        CheckCase{"NotNumbers", "x", "y", "-", ".", {kMsgNoData}, true},
        CheckCase{"Example", "45", "15", "20", "30", {}, false},
        CheckCase{"OnlyA", "5", "", "", "", {kMsgRow2Zero, kMsgCol2Zero, kMsgZeroCell}, false},
        CheckCase{"OnlyD", "", "", "", "5", {kMsgRow1Zero, kMsgCol1Zero, kMsgZeroCell}, false},
        CheckCase{"OnlyB", "", "5", "", "", {kMsgRow2Zero, kMsgCol1Zero, kMsgZeroCell}, false},
        CheckCase{"ZeroB", "10", "0", "5", "5", {kMsgZeroCell}, false},
        CheckCase{"ZeroD", "10", "5", "5", "0", {kMsgZeroCell}, false},
        CheckCase{"PastedRow1Zero", "3", "-3", "4", "4", {kMsgRow1Zero}, false},
        CheckCase{"PastedAllTotalsZero", "1", "-1", "-1", "1", {kMsgNoData}, true},
        // d = 0.5 truncates to 0: the cell test uses CellD.
        CheckCase{"FractionalDTruncatesToZero", "1", "1", "1", "0.5", {kMsgZeroCell}, false},
        // a = 0.5 is not zero, but Row1Sum truncates 0.5 + 0 to 0.
        CheckCase{"FractionalRowTotal", "0.5", "0", "1", "1",
                  {kMsgRow1Zero, kMsgZeroCell}, false},
        CheckCase{"Huge", "1e308", "1e308", "1", "1", {}, false},
        CheckCase{"InfinityMinusInfinity", "1e999", "-1e999", "1", "1",
                  {kMsgRow1Zero}, false}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// Totals of the example: the rows are 45 + 15 = 60 and 20 + 30 = 50, the columns are 45 + 20 = 65
// and 15 + 30 = 45, and all together make 110.
TEST(BuildTable, TotalsOfTheExample) {
    const ContingencyTable t = BuildTable("45", "15", "20", "30");
    EXPECT_EQ(t.a, 45);
    EXPECT_EQ(t.b, 15);
    EXPECT_EQ(t.c, 20);
    EXPECT_EQ(t.CellD, 30);
    EXPECT_EQ(t.Row1Sum, 60);
    EXPECT_EQ(t.Row2Sum, 50);
    EXPECT_EQ(t.Col1Sum, 65);
    EXPECT_EQ(t.Col2Sum, 45);
    EXPECT_EQ(t.GrandSum, 110);
}

TEST(BuildTable, DLosesItsFractionBeforeTheTotals) {
    const ContingencyTable t = BuildTable("1", "1", "2.5", "7.9");
    EXPECT_EQ(t.c, 2.5);
    EXPECT_EQ(t.CellD, 7);
    EXPECT_EQ(t.Row2Sum, 9);  // trunc(2.5 + 7)
    EXPECT_EQ(t.Col2Sum, 8);  // trunc(1 + 7)
    EXPECT_EQ(t.GrandSum, 11);  // trunc(1 + 1 + 2.5 + 7)
}

TEST(BuildTable, TotalsTruncateTowardZero) {
    const ContingencyTable t = BuildTable("-2.5", "1", "0.7", "-1");
    EXPECT_EQ(t.Row1Sum, -1);  // trunc(-1.5)
    EXPECT_EQ(t.Col1Sum, -1);  // trunc(-1.8)
    EXPECT_EQ(t.Row2Sum, 0);   // trunc(-0.3)
    EXPECT_EQ(t.GrandSum, -1);  // trunc(-1.8)
}

// 1e300 + 1e300 is far beyond int64, so Row1Sum sits at the maximum. Row2Sum is -1e300 plus an
// empty d and sits at the minimum, while the first column cancels to 0. A d of 1e999 reads as
// infinity, and CellD saturates too.
TEST(BuildTable, TotalsBeyondTheIntegerRangeSaturate) {
    const ContingencyTable t = BuildTable("1e300", "1e300", "-1e300", "");
    EXPECT_EQ(t.Row1Sum, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(t.Row2Sum, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(t.Col1Sum, 0);
    const ContingencyTable inf = BuildTable("1e999", "-1e999", "", "1e999");
    EXPECT_EQ(inf.Row1Sum, 0);  // inf - inf is not a number
    EXPECT_EQ(inf.CellD, std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace kelvara
