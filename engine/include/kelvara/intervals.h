// 95% confidence intervals of the report's statistics, where an established
// method exists. Plain C++, no Qt.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "kelvara/contingency_table.h"
#include "kelvara/entries.h"
#include "kelvara/statistics.h"

namespace kelvara {

// The two-sided 95% point of the standard normal distribution, the 0.975
// quantile, to double precision.
inline constexpr double kZ95 = 1.959963984540054;

inline constexpr std::string_view kIntervalsHeading = "95% Confidence Intervals";

// The method names as they are shown.
inline constexpr std::string_view kMethodWilson = "Wilson score";
inline constexpr std::string_view kMethodLog = "log method (Simel, Samsa & Matchar 1991)";
inline constexpr std::string_view kMethodWoolf = "Woolf logit";
inline constexpr std::string_view kMethodKappa = "kappa +/- z SE (Fleiss, Cohen & Everitt 1969)";
inline constexpr std::string_view kMethodNewcombe = "Newcombe hybrid score (method 10, 1998)";
inline constexpr std::string_view kMethodNnt = "inverted Newcombe limits of J (Altman 1998)";
inline constexpr std::string_view kMethodAuc = "MOVER, Wilson limits of Sens and Spec";
inline constexpr std::string_view kMethodG = "2 x Wilson limits of Po - 1";

// One statistic's interval.
//
// When `defined` is false, `lower` and `upper` are not-a-number and `reason`
// says why the method does not apply to the table. No interval is ever
// patched up: no continuity correction, no 0.5 added to a zero cell.
//
// The number needed to treat is 1 / J, so its limits are 1 / (upper of J)
// and 1 / (lower of J). When the interval of J spans 0 ("no effect"),
// `spansNoEffect` is set and the interval is everything outside the gap
// between `upper` and `lower`: from `lower` (the NNT of benefit, positive) up
// to infinity, and from minus infinity up to `upper` (minus the NNT of harm,
// negative), so lower > upper. A limit of J that is exactly 0 gives an
// infinite limit of NNT.
struct IntervalRow {
    int entry = 0;           // 0-based index of the statistic's report entry
    std::string_view name;   // short name, e.g. "Sensitivity", "LRPos"
    std::string_view label;  // the report label without dots and blanks
    double estimate = 0;     // the unrounded value of the report
    bool defined = false;
    double lower = 0;
    double upper = 0;
    std::string_view method;     // always set, also when not defined
    std::string_view reason;     // why not defined; empty when defined
    bool spansNoEffect = false;  // number needed to treat only
    IntervalKind kind = IntervalKind::None;
};

// How the intervals are formed: the confidence level and the interval of a
// proportion. The defaults are 95% and Wilson's score interval.
enum class ProportionMethod { Wilson };
struct IntervalOptions {
    double level = 0.95;
    ProportionMethod method = ProportionMethod::Wilson;
};

// Every interval of a table, in report order: one for each entry whose
// registry row names an interval (kIntervalCount of them). The statistics passed in must be
// ComputeStatistics(table); they supply the estimates.
std::array<IntervalRow, kIntervalCount> ComputeIntervals(const ContingencyTable& table,
                                                         const Statistics& statistics,
                                                         const IntervalOptions& options = {});

// The same for a table alone: what the intervals window and the command line
// show for the last calculation.
std::vector<IntervalRow> ConfidenceIntervals(const ContingencyTable& table,
                                             const IntervalOptions& options = {});

// The building blocks, exposed for their tests. Each returns {lower, upper}.
struct Limits {
    double lower = 0;
    double upper = 0;
};

// Wilson score interval of x successes out of n (0 <= x <= n, n > 0).
Limits WilsonInterval(double x, double n, double z = kZ95);

// Newcombe's hybrid score interval (his method 10) for p1 - p2, with
// p1 = x1 / n1 and p2 = x2 / n2 independent (n1, n2 > 0).
Limits NewcombeDifference(double x1, double n1, double x2, double n2, double z = kZ95);

// Standard error of kappa for a 2 x 2 table without the hypothesis of no
// agreement (Fleiss, Cohen and Everitt 1969). N > 0 and chance agreement < 1.
double KappaStandardError(double a, double b, double c, double d);

}  // namespace kelvara
