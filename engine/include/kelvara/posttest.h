// What a test result means for one patient: the probability of the disorder
// after a positive and after a negative result, for a pre-test probability
// chosen by the user, and the predictive values at that probability. Plain
// C++, no Qt.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "kelvara/contingency_table.h"
#include "kelvara/intervals.h"
#include "kelvara/statistics.h"

namespace kelvara {

inline constexpr std::string_view kPostTestHeading = "Post-test Probability";
inline constexpr std::string_view kMethodPostTest =
    "pre-test odds x log-method limits of the LR (Mercaldo, Kattan & Pepe 2007)";

// How a number without a percent sign is read: as a probability (the command
// line: 0.12) or as a percentage (the window's field, which is in percent: 12).
enum class PretestScale { Probability, Percent };

// A pre-test probability read from a text: `ok` and `value` in (0, 1), or
// `error`, a sentence for the user.
struct PretestReading {
    bool ok = false;
    double value = 0;
    std::string error;
};

// Reads a pre-test probability. The whole text, blanks and tabs around it
// aside, is one decimal number (optional sign, digits with an optional point,
// optional exponent), followed by an optional "%" that makes it a percentage
// whatever `bareScale` says. "12%" and "0.12" are 0.12 on the command line; a
// bare "12" there is an error (it is no probability), with a hint to write
// "12%". In the window's percent field "12" and "12%" are both 0.12. A
// percentage is read from its decimal text shifted by two places, so "33.3%"
// is exactly the double of "0.333". The value must lie strictly between 0
// and 1: 0, 1, negative values, "nan", "inf" and any other text are errors.
PretestReading ReadPretest(std::string_view text, PretestScale bareScale);

// The pre-test probability in percent, as the window's field shows it: to
// six significant digits, without trailing zeros ("12", "33.3",
// "0.012345", "59.0909").
std::string PretestPercentText(double probability);

// One result of the test, positive or negative.
struct PostTestResult {
    double likelihoodRatio = 0;  // LR(+) or LR(-), the report's value
    // The likelihood ratio's log-method interval, as the intervals give it.
    bool defined = false;
    double ratioLower = 0;
    double ratioUpper = 0;
    std::string_view reason;  // why not defined; empty when defined
    // Post-test odds = pre-test odds x LR, and its probability, odds / (1 + odds):
    // 0 for an LR of 0, 1 for an infinite one, not-a-number for an LR that
    // is negative or not a number.
    double odds = 0;
    double probability = 0;
    // The probability's limits: the pre-test odds times the LR's limits,
    // turned into probabilities; not-a-number when not defined.
    double lower = 0;
    double upper = 0;
};

// The numbers of the "Post-test Probability" section.
struct PostTest {
    double pretest = 0;      // p, 0 < p < 1
    double pretestOdds = 0;  // p / (1 - p)
    double level = 0.95;     // the confidence level of the limits
    PostTestResult positive;
    PostTestResult negative;
    // The predictive values at prevalence p: PPV = P(disorder | positive),
    // the post-test probability after a positive result, and NPV =
    // P(no disorder | negative), one minus that after a negative result
    // (formed as 1 / (1 + odds), free of cancellation near 1).
    double ppv = 0;
    double ppvLower = 0;
    double ppvUpper = 0;
    double npv = 0;
    double npvLower = 0;
    double npvUpper = 0;
    bool npvDefined = false;
};

// The post-test numbers of a table for pre-test probability `pretest`
// (0 < pretest < 1), with the limits at options.level. `intervals` must be
// ComputeIntervals(table, statistics, options) of the table; the likelihood
// ratios and their limits are taken from its rows "LRPos" and "LRNeg".
PostTest ComputePostTest(std::span<const IntervalRow> intervals, double pretest,
                         const IntervalOptions& options = {});

// The same from the table and its statistics (ComputeStatistics(table)).
PostTest ComputePostTest(const ContingencyTable& table, const Statistics& statistics,
                         double pretest, const IntervalOptions& options = {});

// The section's numbers as rows, in the order they are shown on the command
// line and in the window: pre-test probability, pre-test odds, post-test
// probability after a positive and after a negative result, PPV and NPV at p.
struct PostTestRow {
    std::string_view label;
    double estimate = 0;
    bool hasLimits = false;  // false for the pre-test probability and odds
    bool defined = false;    // the limits are defined
    double lower = 0;
    double upper = 0;
    std::string_view reason;  // why the limits are not defined
};
inline constexpr int kPostTestRowCount = 6;
std::array<PostTestRow, kPostTestRowCount> PostTestRows(const PostTest& post);

// What a row says beside its numbers: why its limits are not defined
// ("not defined: ..."), or "" for a row with limits or without any.
std::string PostTestRowNote(const PostTestRow& row);

// The line that says how the limits are formed: "95% limits: ...".
std::string PostTestLimitsLine(const PostTest& post);

}  // namespace kelvara
