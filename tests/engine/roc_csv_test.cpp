// Reading the patients' CSV: the columns found, missing values, labels, and
// a message naming the line and the column for each bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kelvara/roc.h"

namespace kelvara {
namespace {

TEST(RocCsv, ReadsColumnsLabelsAndMissingValues) {
    RocReadOptions options;
    options.reference = "outcome";
    options.positive = "Poor";
    const RocCsv csv = ReadRocCsv(
        "\xEF\xBB\xBFID,a,outcome, b \r\n"
        "1, 0.5 ,Poor,NA\r\n"
        "\r\n"
        "2,,Good,-3e2\n"
        "3,\"7\",Good,1\n",
        options);
    // On failure the first error's text is printed, so a broken read shows its line and message
    // instead of a bare false.
    ASSERT_TRUE(csv.data) << (csv.errors.empty() ? "" : RocReadErrorText(csv.errors[0]));
    const RocData& data = *csv.data;
    EXPECT_EQ(data.reference, "outcome");
    EXPECT_EQ(data.positive, "Poor");
    // The negative label is the other label found in the reference column, and is not passed in.
    // Only the positive, "Poor", is given.
    EXPECT_EQ(data.negative, "Good");
    // The blank CRLF line is skipped, so there are three rows, not four. Only the row whose
    // outcome equals the positive label counts as diseased.
    EXPECT_EQ(data.diseased, (std::vector<std::uint8_t>{1, 0, 0}));
    ASSERT_EQ(data.tests.size(), 2u);  // the id column is no test
    EXPECT_EQ(data.tests[0].name, "a");
    EXPECT_EQ(data.tests[1].name, "b");
    // The cell " 0.5 " has spaces around it and still reads as 0.5. The header name " b " is
    // likewise matched as "b" above, so fields are trimmed before use.
    EXPECT_EQ(data.tests[0].values[0], 0.5);
    // An empty cell becomes NaN, the same as the NA in the last column.
    EXPECT_TRUE(std::isnan(data.tests[0].values[1]));
    // The quotes around "7" are removed before the number is parsed.
    EXPECT_EQ(data.tests[0].values[2], 7);
    EXPECT_TRUE(std::isnan(data.tests[1].values[0]));
    // Exponent notation is accepted: -3e2 reads as -300.
    EXPECT_EQ(data.tests[1].values[1], -300);
}

// No reference is named here. The column called id is left out, and the reference falls to d, the
// first column after it.
TEST(RocCsv, DefaultsToTheFirstColumnAndChosenTestsInFileOrder) {
    RocReadOptions options;
    // The tests are asked for as c then b, and the assertions below expect them back as b, c,
    // which is their order in the file.
    options.tests = {"c", "b"};
    const RocCsv csv = ReadRocCsv("id,d,b,c,e\nx,1,2,3,4\ny,0,5,6,7\n", options);
    ASSERT_TRUE(csv.data);
    EXPECT_EQ(csv.data->reference, "d");
    ASSERT_EQ(csv.data->tests.size(), 2u);
    EXPECT_EQ(csv.data->tests[0].name, "b");
    EXPECT_EQ(csv.data->tests[1].name, "c");
}

TEST(RocCsv, BadInputNamesTheLineAndTheColumn) {
    const struct {
        const char* text;
        const char* reference;
        const char* positive;
        const char* test;
        std::size_t line;
        const char* column;
        const char* message;
    } cases[] = {
        {"d,x\n1,abc\n", "", "", "", 2, "x", "cell x is not a number: \"abc\""},
        {"d,x\n1,2\n0,nan\n", "", "", "", 3, "x", "cell x is not a number: \"nan\""},
        {"d,x\n1,inf\n", "", "", "", 2, "x", "cell x is not a number: \"inf\""},
        {"d,x\n1,1e400\n", "", "", "", 2, "x", "cell x is too large"},
        {"d,x\n1,2\n2,3\n", "", "", "", 3, "d", "the reference must be 1 or 0"},
        {"d,x\nA,2\nB,3\nC,4\n", "", "A", "", 4, "d", "a third label in the reference column"},
        {"d,x\n1,2\nNA,3\n", "", "", "", 3, "d", "the reference value is missing"},
        {"d,x\n1,2\n,3\n", "", "", "", 3, "d", "the reference value is missing"},
        {"d,x,x\n1,2,3\n", "", "", "", 1, "x", "the column \"x\" is named twice"},
        {"d,x\n1,2\n", "", "", "y", 1, "y", "no column is named \"y\" (--test)"},
        {"d,x\n1,2\n", "r", "", "", 1, "r", "no column is named \"r\" (--reference)"},
        {"d,x\n1,2,3\n", "", "", "", 2, "", "expected 2 fields, found 3"},
        {"", "", "", "", 1, "", "the file has no header line"},
    };
    for (const auto& c : cases) {
        RocReadOptions options;
        options.reference = c.reference;
        options.positive = c.positive;
        // An empty test string stands for giving no test option at all.
        if (*c.test != '\0') {
            options.tests = {c.test};
        }
        const RocCsv csv = ReadRocCsv(c.text, options);
        EXPECT_FALSE(csv.data) << c.text;
        ASSERT_FALSE(csv.errors.empty()) << c.text;
        EXPECT_EQ(csv.errors[0].line, c.line) << c.text;
        EXPECT_EQ(csv.errors[0].column, c.column) << c.text;
        // The message only has to contain the expected text, not equal it.
        EXPECT_NE(csv.errors[0].message.find(c.message), std::string::npos)
            << c.text << ": " << csv.errors[0].message;
        EXPECT_EQ(RocReadErrorText(csv.errors[0]).rfind("line " + std::to_string(c.line) + ": ", 0),
                  0u);
    }
}

TEST(RocCsv, EveryBadLineIsCountedAndNothingKept) {
    std::string text = "d,x\n";
    for (int i = 0; i < 150; ++i) {
        text += "1,x\n0,1\n";
    }
    const RocCsv csv = ReadRocCsv(text, {});
    EXPECT_FALSE(csv.data);
    EXPECT_EQ(csv.errorCount, 150u);
    EXPECT_EQ(csv.errors.size(), kMaxRocReadErrors);
    EXPECT_EQ(csv.errors[1].line, 4u);
}

TEST(RocOptionsText, ParsesRangesBandsAndNamedValues) {
    std::string error;
    // The range is written as 1 then 0.8 but is stored as from 0.8 to 1, so the bounds are ordered
    // whichever comes first.
    const auto range = ParseRocPartialRange("specificity:1:0.8", error);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->focus, RocPartialFocus::Specificity);
    EXPECT_EQ(range->from, 0.8);
    EXPECT_EQ(range->to, 1);
    // These are refused: a missing bound, an abbreviated focus, an empty range, a bound below 0,
    // and a bound that is not a number.
    for (const char* bad : {"specificity:0.8", "sens:0:1", "sensitivity:0.5:0.5",
                            "sensitivity:-0.1:1", "specificity:0.8:x"}) {
        EXPECT_FALSE(ParseRocPartialRange(bad, error)) << bad;
    }
    // Spaces are allowed, and the bands come back sorted.
    const auto bands = ParseRocBands("10, 2,5", error);
    ASSERT_TRUE(bands);
    EXPECT_EQ(*bands, (std::vector<double>{2, 5, 10}));
    // A repeated band is refused, and so is an empty item.
    EXPECT_FALSE(ParseRocBands("2,2", error));
    EXPECT_FALSE(ParseRocBands("2,,3", error));
    RocOptions options;
    // A choice with no name, like "lower", is a default for every test that has no choice of its
    // own; s100b below gets it. A "name=value" choice applies to that one test.
    EXPECT_TRUE(AddRocChoice(options, RocChoiceKind::Direction, "lower", error));
    EXPECT_TRUE(AddRocChoice(options, RocChoiceKind::Direction, "ndka=higher", error));
    // The test name may itself contain '=': "a=b=0.5" sets cutoff 0.5 for the test "a=b". A second
    // cutoff for the same test is refused on the next line.
    EXPECT_TRUE(AddRocChoice(options, RocChoiceKind::Cutoff, "a=b=0.5", error));
    EXPECT_FALSE(AddRocChoice(options, RocChoiceKind::Cutoff, "a=b=0.7", error));
    EXPECT_FALSE(AddRocChoice(options, RocChoiceKind::Direction, "x=up", error));
    EXPECT_EQ(RocChoiceFor(options, "ndka").direction, RocDirection::Higher);
    EXPECT_EQ(RocChoiceFor(options, "s100b").direction, RocDirection::Lower);
    EXPECT_EQ(RocChoiceFor(options, "a=b").cutoff, 0.5);
}

}  // namespace
}  // namespace kelvara
