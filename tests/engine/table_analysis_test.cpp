// One analysis of a table: computed once, and the same numbers as each part
// computed alone; the result tables of the intervals and the post-test
// section; the JSON request of the page.
#include <gtest/gtest.h>

#include <string>

#include "kelvara/json_reader.h"
#include "kelvara/request.h"
#include "kelvara/table_analysis.h"

namespace kelvara {
namespace {

// The per-thread counter tells how often the statistics were computed. Its difference across one
// Analyse call shows that the report, all the interval rows and the post-test section come from a
// single computation.
TEST(Analyse, ComputesTheStatisticsOnce) {
    AnalysisOptions options;
    options.withIntervals = true;
    options.pretest = 0.12;
    const unsigned long before = StatisticsComputationsOnThisThread();
    const TableAnalysis analysis = Analyse({"20", "5", "10", "65"}, options);
    EXPECT_EQ(StatisticsComputationsOnThisThread() - before, 1u);
    ASSERT_TRUE(analysis.calculation.report);
    // With intervals asked for there is one row per interval, kIntervalCount in all.
    EXPECT_EQ(analysis.intervals.size(), std::size_t(kIntervalCount));
    ASSERT_TRUE(analysis.posttest);

    // The post-test section without the intervals asked for: still once.
    options.withIntervals = false;
    // A fresh baseline, so the first call's count does not enter this one.
    const unsigned long again = StatisticsComputationsOnThisThread();
    const TableAnalysis alone = Analyse({"20", "5", "10", "65"}, options);
    EXPECT_EQ(StatisticsComputationsOnThisThread() - again, 1u);
    EXPECT_TRUE(alone.intervals.empty());
    ASSERT_TRUE(alone.posttest);
    // The post-test bound computed without the intervals equals the one computed with them, so
    // sharing the computation changes no number.
    EXPECT_EQ(alone.posttest->positive.lower, analysis.posttest->positive.lower);
}

// Empty cells stop the check. Nothing else is produced then, even though intervals and a pre-test
// probability were asked for, and no result table is built from the analysis.
TEST(Analyse, AStoppedTableHasNothingButItsCheck) {
    AnalysisOptions options;
    options.withIntervals = true;
    options.pretest = 0.5;
    const TableAnalysis analysis = Analyse({"", "", "", ""}, options);
    EXPECT_TRUE(analysis.calculation.check.stop);
    EXPECT_FALSE(analysis.calculation.report);
    EXPECT_TRUE(analysis.intervals.empty());
    EXPECT_FALSE(analysis.posttest);
    EXPECT_TRUE(ResultTables(analysis, options).empty());
}

TEST(Analyse, PostTestAtThePrevalence) {
    AnalysisOptions options;
    options.pretestAtPrevalence = true;
    // Prevalence 30 / 100: the post-test probability after a positive result
    // is then the table's own PPV, 20 / 25.
    const TableAnalysis analysis = Analyse({"20", "5", "10", "65"}, options);
    ASSERT_TRUE(analysis.posttest);
    EXPECT_DOUBLE_EQ(analysis.posttest->pretest, 0.3);
    EXPECT_NEAR(analysis.posttest->positive.probability, 0.8, 1e-15);
    // No one with the disorder: a prevalence of 0 is no pre-test probability.
    EXPECT_FALSE(Analyse({"0", "5", "0", "65"}, options).posttest);
}

// With b = 0 some intervals are undefined. The test checks that every row carries its interval's
// label and estimate and that defined rows copy both bounds. It also checks that a 0.9 level
// titles the table as 90%.
TEST(IntervalsTable, RowsFollowTheIntervals) {
    AnalysisOptions options;
    options.withIntervals = true;
    options.intervals.level = 0.9;
    const TableAnalysis analysis = Analyse({"20", "0", "10", "65"}, options);
    const ResultTable table = IntervalsTable(analysis.intervals, options.intervals);
    EXPECT_EQ(table.heading, "90% Confidence Intervals");
    ASSERT_EQ(table.rows.size(), analysis.intervals.size());
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const IntervalRow& interval = analysis.intervals[i];
        const ResultRow& row = table.rows[i];
        EXPECT_EQ(row.label, interval.label);
        EXPECT_EQ(row.estimate.value, interval.estimate);
        if (interval.defined) {
            EXPECT_EQ(row.lower.value, interval.lower);
            EXPECT_EQ(row.upper.value, interval.upper);
        } else {
            // b = 0: LR(+) and the odds ratio have none, and say why.
            EXPECT_EQ(row.lower.Shown(), "-");
            // rfind from position 0 can only match at the start, so this checks that the note
            // begins with "not defined: ".
            EXPECT_EQ(row.note.rfind("not defined: ", 0), 0u) << row.note;
        }
    }
}

// Parses the JSON text that AnswerRequest returns. A parse failure fails the calling test with the
// parser's message and yields an empty optional, which the callers stop on with ASSERT_TRUE.
std::optional<JsonValue> Answer(const std::string& request) {
    std::string error;
    auto value = ParseJson(AnswerRequest(request), error);
    EXPECT_TRUE(value) << error;
    return value;
}

// The total 100 is 20 + 5 + 10 + 65. The answer lists the intervals table before the post-test
// table, gives the pre-test 0.12 back as the percent text "12", and carries the nomogram as SVG
// text.
TEST(Request, ATableIsAnsweredWithTheCommandLinesJsonAndItsTables) {
    const auto answer = Answer(
        R"({"analysis": "table", "cells": ["20", "5", "10", "65"], "intervals": true,
            "level": 0.9, "method": "exact", "pretest": 0.12})");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Find("totals")->Find("total")->number, 100);
    EXPECT_EQ(answer->Find("ci")->Find("method")->string, "exact");
    const auto& tables = answer->Find("tables")->items;
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].Find("heading")->string, "90% Confidence Intervals");
    EXPECT_EQ(tables[1].Find("key")->string, "posttest");
    EXPECT_EQ(answer->Find("pretestText")->string, "12");
    EXPECT_EQ(answer->Find("nomogram")->string.rfind("<svg", 0), 0u);
}

// A text pre-test is read as a percentage, so "12" means 0.12, while a number is taken as a
// fraction already. "150" lies outside 0 to 100 and gives a pretestError with no posttest, yet no
// request-level error. "prevalence" takes 30 / 100 from the cells and shows it as "30".
TEST(Request, APretestTextIsReadAsTheWindowsPercentField) {
    const auto answer =
        Answer(R"({"analysis": "table", "cells": ["20", "5", "10", "65"], "pretest": "12"})");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Find("posttest")->Find("pretest")->number, 0.12);
    const auto bad =
        Answer(R"({"analysis": "table", "cells": ["20", "5", "10", "65"], "pretest": "150"})");
    ASSERT_TRUE(bad);
    EXPECT_NE(bad->Find("pretestError")->string.find("between 0% and 100%"), std::string::npos);
    EXPECT_EQ(bad->Find("posttest"), nullptr);
    const auto prevalence = Answer(
        R"({"analysis": "table", "cells": ["20", "5", "10", "65"], "pretest": "prevalence"})");
    ASSERT_TRUE(prevalence);
    EXPECT_EQ(prevalence->Find("pretestText")->string, "30");
}

class RequestRefused : public testing::TestWithParam<const char*> {};

// Each refused request still parses as JSON and carries a non-empty error sentence that ends in a
// full stop.
TEST_P(RequestRefused, WithASentence) {
    const auto answer = Answer(GetParam());
    ASSERT_TRUE(answer);
    const JsonValue* error = answer->Find("error");
    ASSERT_NE(error, nullptr) << GetParam();
    EXPECT_FALSE(error->string.empty());
    EXPECT_EQ(error->string.back(), '.');
}

// The refused requests are these: an empty text, a non-object, an analysis that is missing, not
// text or unknown, and cells that are missing, short or null. The list also has a level of 1 or of
// text, an unknown method, a numeric pre-test of 1.5 and a boolean one.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestRefused,
    testing::Values("", "[]", "{}", R"({"analysis": 1})", R"({"analysis": "nothing"})",
                    R"({"analysis": "table"})", R"({"analysis": "table", "cells": [1, 2, 3]})",
                    R"({"analysis": "table", "cells": [1, 2, 3, null]})",
                    R"({"analysis": "table", "cells": [1, 2, 3, 4], "level": 1})",
                    R"({"analysis": "table", "cells": [1, 2, 3, 4], "level": "abc"})",
                    R"({"analysis": "table", "cells": [1, 2, 3, 4], "method": "wald"})",
                    R"({"analysis": "table", "cells": [1, 2, 3, 4], "pretest": 1.5})",
                    R"({"analysis": "table", "cells": [1, 2, 3, 4], "pretest": true})"));

}  // namespace
}  // namespace kelvara
