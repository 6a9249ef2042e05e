// Confidence intervals of the report's statistics, where an established
// method exists, at a chosen level and with a chosen interval for a
// proportion. Plain C++, no Qt.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelvara/contingency_table.h"
#include "kelvara/entries.h"
#include "kelvara/interval_methods.h"
#include "kelvara/statistics.h"

namespace kelvara {

// The heading at the default level; IntervalsHeading gives it for any level.
inline constexpr std::string_view kIntervalsHeading = "95% Confidence Intervals";

// The method names as they are shown.
inline constexpr std::string_view kMethodWilson = "Wilson score";
inline constexpr std::string_view kMethodLog = "log method (Simel, Samsa & Matchar 1991)";
inline constexpr std::string_view kMethodWoolf = "Woolf logit";
inline constexpr std::string_view kMethodKappa = "kappa +/- z SE (Fleiss, Cohen & Everitt 1969)";
inline constexpr std::string_view kMethodNewcombe = "Newcombe hybrid score (method 10, 1998)";
inline constexpr std::string_view kMethodNnt = "inverted Newcombe limits of J (Altman 1998)";

// Each method's name on the command line and in the settings, its text in a
// proportion's interval, and how the intervals built on proportion limits
// (G, J, ARR, NNT, AUC) name its limits.
struct ProportionMethodSpec {
    ProportionMethod method;
    std::string_view name;
    std::string_view text;
    std::string_view limits;
};

inline constexpr ProportionMethodSpec kProportionMethods[] = {
    {ProportionMethod::Wilson, "wilson", kMethodWilson, "Wilson"},
    {ProportionMethod::WilsonCC, "wilson-cc", "Wilson score with continuity correction",
     "continuity-corrected Wilson"},
    {ProportionMethod::Exact, "exact", "Clopper-Pearson exact", "Clopper-Pearson"},
    {ProportionMethod::Jeffreys, "jeffreys", "Jeffreys", "Jeffreys"},
    {ProportionMethod::AgrestiCoull, "agresti-coull", "Agresti-Coull", "Agresti-Coull"},
};

// How the intervals are formed: the confidence level and the interval of a
// proportion. The defaults are 95% and Wilson's score interval.
struct IntervalOptions {
    double level = kDefaultLevel;
    ProportionMethod method = ProportionMethod::Wilson;
    // Which entries' intervals to form: bit i for report entry i (0-based),
    // all by default. The row of an entry left out stays IntervalRow{}: no
    // name, not defined. For a caller that needs one or two of them.
    std::uint64_t entries = ~std::uint64_t{0};
};
static_assert(kEntryCount <= 64, "IntervalOptions::entries has a bit for each entry");

// The row of kProportionMethods for `method`; Wilson's for a value outside
// the enumeration.
const ProportionMethodSpec& ProportionMethodInfo(ProportionMethod method);
// "wilson", "wilson-cc", ...
std::string_view ProportionMethodName(ProportionMethod method);
// The method of a name as ProportionMethodName gives it; nothing for any
// other text.
std::optional<ProportionMethod> ParseProportionMethod(std::string_view name);
// Every name, in table order, joined by ", ".
std::string ProportionMethodList();

// A level as it is written: a fraction "0.9" or a percentage "90%" (digits
// with an optional decimal point before the sign). Nothing for any other text
// or for a level that is not valid. "95%" and "0.95" give the same double.
std::optional<double> ParseLevel(std::string_view text);
// A valid level as a percentage without the sign, from the shortest decimal
// form of the double: "95", "97.5", "99.9".
std::string LevelPercentText(double level);
// "95% Confidence Intervals" for the level.
std::string IntervalsHeading(double level);
// The line under the heading: z, and how the proportions are formed when not
// by Wilson's interval: "z = 1.959963984540054, no continuity correction",
// "z = 1.644853626951473, proportions: Clopper-Pearson exact".
std::string IntervalsSettingsLine(const IntervalOptions& options);

// One statistic's interval.
//
// When `defined` is false, `lower` and `upper` are not-a-number and `reason`
// says why the method does not apply to the table. No interval is ever
// patched up: nothing is added to a zero cell, and no continuity correction
// is applied unless the proportion method is "wilson-cc".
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

// Every interval of a table, in report order: one for each entry whose
// registry row names an interval (kIntervalCount of them). The statistics
// passed in must be ComputeStatistics(table); they supply the estimates. With
// options that are not valid (a level outside (0, 1), a method outside the
// enumeration) no interval is defined.
std::array<IntervalRow, kIntervalCount> ComputeIntervals(const ContingencyTable& table,
                                                         const Statistics& statistics,
                                                         const IntervalOptions& options = {});

// What a table of intervals says for one that is not defined:
// "not defined: " and the reason.
std::string NotDefinedNote(std::string_view reason);

// Every interval of a table alone (its statistics computed here).
std::vector<IntervalRow> ConfidenceIntervals(const ContingencyTable& table,
                                             const IntervalOptions& options = {});

// The interval of x successes out of n (0 <= x <= n, n > 0) by the options'
// method at their level (valid); see ProportionLimits.
Limits ProportionInterval(double x, double n, const IntervalOptions& options);

}  // namespace kelvara
