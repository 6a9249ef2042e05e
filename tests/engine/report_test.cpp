/*
 * Checks the formatted results report against worked examples from the four cell texts: shown
 * strings per entry, label widths, column alignment of the decimal point, the CRLF-joined frame,
 * and how the shared CalculationState keeps Z and Prob. Each check builds a report with Calculate,
 * mostly through ReportOf, and reads it back through Entry, Label, Shown, Value and Text, which
 * take 0-based entry indexes. Entry 31 (index 30) is the heading and entry 40 (index 39) is the
 * footer; neither has a value.
 */
#include "kelvara/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvara {
namespace {

// Each call starts from a fresh CalculationState, so no earlier run's Z or Prob leaks into the
// report; pass kept to inspect the state afterwards.
ResultsReport ReportOf(const char* a, const char* b, const char* c, const char* d,
                       CalculationState* kept = nullptr) {
    CalculationState state;
    Calculation calculation = Calculate(a, b, c, d, state);
    if (kept != nullptr) {
        *kept = state;
    }
    // Dereferences without checking, so callers must pass cells that do not stop the run; a
    // stopped run has no report.
    return *calculation.report;
}

// Shown values of entries first .. first + n - 1 (1-based entry numbers).
struct ShownCase {
    const char* name;
    const char* a;
    const char* b;
    const char* c;
    const char* d;
    // 1-based number of the entry that shown[0] is compared with.
    int first;
    // Empty strings are compared as they stand, for entries whose shown text is blank.
    std::vector<std::string_view> shown;
};

class ReportValuesTest : public testing::TestWithParam<ShownCase> {};

TEST_P(ReportValuesTest, ShowsTheWorkedExamples) {
    const ShownCase& c = GetParam();
    const ResultsReport report = ReportOf(c.a, c.b, c.c, c.d);
    for (std::size_t i = 0; i < c.shown.size(); ++i) {
        // Converts to the 0-based index Shown expects; e.g. ExampleAgreement has first 13, so i 0
        // checks Shown(12) against "+4.5000".
        const int entry = c.first + static_cast<int>(i);
        EXPECT_EQ(report.Shown(entry - 1), c.shown[i]) << "entry " << entry;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportValuesTest,
    testing::Values(
        ShownCase{"ExampleClassification", "45", "15", "20", "30", 1,
                  {"0.6923", "0.6667", "0.3333", "0.3077", "0.7500", "0.2500", "+0.1591",
                   "+0.3889", "0.6000", "0.4000", "+0.1909", "+0.3231"}},
        ShownCase{"ExampleAgreement", "45", "15", "20", "30", 13,
                  {"+4.5000", "+2.0769", "+0.4615", "+4.5000", "0.5909", "0.3182", "0.6818",
                   "0.5083", "+0.3529", ".0949", "+3.7176", ".0002", "+0.3636", "+0.3545"}},
        ShownCase{"ExampleEffects", "45", "15", "20", "30", 27,
                  {"-0.3500", "0.3500", "3", "0.6795", "", "0.7500", "0.4000", "0.2500",
                   "0.6000", "0.6923", "0.3333", "0.3077", "0.6667"}},
        ShownCase{"NoFalsePositives", "10", "0", "5", "5", 2,
                  {"1.0000", "0.0000", "0.3333", "1.0000", "0.0000", "+0.2500", "+1.0000",
                   "0.5000"}},
        ShownCase{"NoFalsePositivesRatios", "10", "0", "5", "5", 13,
                  {"Invalid", " 1000+", "+0.3333", " 1000+"}},
        ShownCase{"NoFalsePositivesEffects", "10", "0", "5", "5", 27, {"-0.5000", "0.5000", "2"}},
        ShownCase{"OddsRatioHundred", "10", "1", "1", "10", 13, {"+100.00"}},
        ShownCase{"OddsRatioTwenty", "20", "1", "1", "1", 13, {"+20.000"}},
        ShownCase{"OddsRatioThousand", "100", "1", "1", "10", 13, {"  1000+"}},
        ShownCase{"NoFalseNegatives", "10", "5", "0", "5", 15, {"Invalid"}},
        ShownCase{"InvalidOddsValidDOR", "1", "100", "20", "1", 13,
                  {"Invalid", "+0.0481", "+96.190", "+0.0005"}},
        ShownCase{"LargeNegativeZ", "1", "100", "20", "1", 23, {"-10.410", ".0000"}},
        ShownCase{"NoAgreementBeyondChance", "5", "5", "5", "5", 21,
                  {"+0.0000", ".2236", "+0.0000", ".9999"}},
        ShownCase{"InfiniteNNT", "5", "5", "5", "5", 28, {"0.0000", "Inf"}},
        ShownCase{"OnlyA", "5", "", "", "", 1,
                  {"1.0000", "0.0000", "NaN", "0.0000", "1.0000", "0.0000", "+0.0000", "NaN",
                   "0.0000", "1.0000"}},
        ShownCase{"OnlyAConditional", "5", "", "", "", 32,
                  {"1.0000", "NaN", "0.0000", "NaN", "1.0000", "NaN", "0.0000", "NaN"}},
        ShownCase{"PastedNegativeC", "10", "5", "-5", "5", 9, {"50000000.0000", "-49999999.0000"}}),
    [](const testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

TEST(Report, LabelsKeepTheDecimalPointInColumn54) {
    const ResultsReport report = ReportOf("45", "15", "20", "30");
    for (int i = 0; i < kEntryCount; ++i) {
        // The NNT shows a whole number such as "3", so it has no decimal point to align.
        if (i == kHeadingIndex || i == kFooterIndex || i == 28 /* NNT, pattern "0" */) {
            continue;
        }
        const std::string_view entry = report.Entry(i);
        // The search starts after the label so that the leader dots are not mistaken for the
        // value's point.
        const std::size_t point = entry.find('.', report.Label(i).size());
        ASSERT_NE(point, std::string_view::npos) << "entry " << i + 1;
        // A minus sign, as in the absolute risk reduction, stands before the
        // column and pushes the point one further.
        const bool negative = report.Shown(i).front() == '-';
        // point is 0-based, so adding 1 gives the column; e.g. entry 1 has a 52-character label,
        // then "0.6923" puts '0' at index 52 and '.' at index 53, which is column 54.
        EXPECT_EQ(point + 1, negative ? 55u : 54u) << "entry " << i + 1 << ": " << entry;
    }
}

TEST(Report, LabelLengthsAndBlanks) {
    // Labels of 51 characters are followed by a sign such as "+0.1591", and labels of 53 by a
    // value with no leading zero such as ".0949". Both keep the point in column 54.
    const std::vector<std::size_t> lengths = {
        52, 52, 52, 52, 52, 52, 51, 51, 52, 52, 51, 51, 51, 51, 51, 51, 52, 52, 52, 52,
        51, 53, 51, 53, 51, 51, 52, 52, 53, 52, 25, 52, 52, 52, 52, 52, 52, 52, 52, 0};
    ASSERT_EQ(lengths.size(), static_cast<std::size_t>(kEntryCount));
    for (int i = 0; i < kEntryCount; ++i) {
        EXPECT_EQ(EntryLabel(i).size(), lengths[i]) << "entry " << i + 1;
    }
    EXPECT_EQ(EntryLabel(0), "Sensitivity (true positive rate) .................  ");
    EXPECT_EQ(EntryLabel(6), "Incremental Validity of Positive Test Diagnoses .  ");
    EXPECT_EQ(EntryLabel(7), "Quality of the Positive Predictive Power ......... ");
    EXPECT_EQ(EntryLabel(29), "Area Under the ROC Curve..........................  ");
    EXPECT_EQ(EntryLabel(21).substr(0, 3), "   ");
    EXPECT_EQ(EntryLabel(30), "Conditional Probabilities");
}

TEST(Report, FrameOfTheReport) {
    const ResultsReport report = ReportOf("45", "15", "20", "30");
    const std::string_view text = report.Text();
    EXPECT_EQ(report.Entry(0), "Sensitivity (true positive rate) .................  0.6923\r\n");
    EXPECT_EQ(report.Entry(6), "Incremental Validity of Positive Test Diagnoses .  +0.1591\r\n");
    EXPECT_EQ(report.Entry(kHeadingIndex), "Conditional Probabilities\r\n");
    EXPECT_EQ(report.Entry(29).substr(report.Entry(29).size() - 2), "\r\n");
    // The last value entry carries no CRLF of its own; the footer supplies the line breaks that
    // follow it.
    EXPECT_EQ(report.Entry(38), "   Negative Test Given Disorder Absent (Spc)......  0.6667");
    EXPECT_EQ(report.Entry(kFooterIndex), std::string("\r\n\r\n          ") + std::string(kNoticeLine));
    // Forty-one lines: no empty line but the one before the notice.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Splits on each CRLF and steps two characters past it; the text after the final CRLF is added
    // after the loop.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string_view::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    ASSERT_EQ(lines.size(), 41u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Only index 39, the blank line before the notice, may be empty; no bare CR or LF may
        // remain.
        EXPECT_EQ(lines[i].empty(), i == 39) << "line " << i + 1;
        EXPECT_EQ(lines[i].find('\n'), std::string_view::npos);
        EXPECT_EQ(lines[i].find('\r'), std::string_view::npos);
    }
    EXPECT_EQ(lines[29].substr(0, 24), "Area Under the ROC Curve");
    EXPECT_EQ(lines[30], "Conditional Probabilities");
    EXPECT_EQ(lines[40], std::string("          ") + std::string(kNoticeLine));
}

TEST(Report, EntriesConcatenateToTheText) {
    const ResultsReport report = ReportOf("3", "8", "1", "99");
    std::string joined;
    for (int i = 0; i < report.size(); ++i) {
        joined += report.Entry(i);
        // Entries without a value must be exactly the heading and the footer; every other entry
        // starts with its label and contains its shown text.
        if (const auto value = report.Value(i)) {
            EXPECT_EQ(report.Entry(i).substr(0, report.Label(i).size()), report.Label(i));
            EXPECT_NE(report.Entry(i).find(report.Shown(i)), std::string_view::npos);
        } else {
            EXPECT_TRUE(i == kHeadingIndex || i == kFooterIndex);
        }
    }
    EXPECT_EQ(joined, report.Text());
}

TEST(Report, InsertionPointStepIsSkippedForHeadingAndFooterOnly) {
    for (int i = 0; i < kEntryCount; ++i) {
        // Indexes 30 and 39 are the heading and footer positions.
        EXPECT_EQ(MovesInsertionPoint(i), i != 30 && i != 39) << i;
    }
}

TEST(Report, SetsZAndLowersProbToTheLimit) {
    CalculationState state;
    // A value set beforehand shows that Calculate overwrites Prob rather than keeping it.
    state.Prob = 0.5;
    Calculate("5", "5", "5", "5", state);
    EXPECT_NEAR(state.Z, 0.0000045, 1e-7);
    // With all four cells equal, the probability is capped at 0.9999 and is not shown as 1.
    EXPECT_EQ(state.Prob, 0.9999);

    // The same state is reused, so the second run must replace both Z and Prob from the first.
    Calculate("45", "15", "20", "30", state);
    EXPECT_NEAR(state.Z, 3.7175950, 5e-7);
    EXPECT_NEAR(state.Prob, 0.00020119, 5e-9);
}

TEST(Report, StoppedRunResetsZAndKeepsProb) {
    CalculationState state;
    Calculate("45", "15", "20", "30", state);
    const double prob = state.Prob;
    // All-empty cells stop the run: Z is reset to 0 while Prob keeps the previous run's value.
    const Calculation stopped = Calculate("", "", "", "", state);
    EXPECT_TRUE(stopped.check.stop);
    EXPECT_FALSE(stopped.report.has_value());
    EXPECT_EQ(state.Z, 0);
    EXPECT_EQ(state.Prob, prob);
    // The table is still rebuilt from the empty cells even though no report is made.
    EXPECT_EQ(state.table, BuildTable("", "", "", ""));
}

TEST(Report, ValuesAreUnrounded) {
    const ResultsReport report = ReportOf("45", "15", "20", "30");
    // Sensitivity is a / (a + c) = 45 / 65, stored at full precision although it is shown as
    // "0.6923".
    EXPECT_DOUBLE_EQ(*report.Value(0), 45.0 / 65);
    EXPECT_EQ(*report.Value(28), 3);
    // Shown as ".0002"; the stored value keeps the digits that rounding drops.
    EXPECT_NEAR(*report.Value(23), 0.00020119, 5e-9);
}

}  // namespace
}  // namespace kelvara
