#include "kelvara/intervals.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kelvara/report.h"

namespace kelvara {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Why an interval is not defined.
constexpr std::string_view kReasonNotFinite = "a cell is not a finite number";
constexpr std::string_view kReasonNegative = "a cell is negative";
constexpr std::string_view kReasonNotWhole = "a cell is not a whole count";
constexpr std::string_view kReasonTooLarge = "the counts are too large (N above 2^53)";
constexpr std::string_view kReasonRow1 = "row 1 total (a + b) is 0";
constexpr std::string_view kReasonRow2 = "row 2 total (c + d) is 0";
constexpr std::string_view kReasonCol1 = "column 1 total (a + c) is 0";
constexpr std::string_view kReasonCol2 = "column 2 total (b + d) is 0";
constexpr std::string_view kReasonTotal = "N is 0";
constexpr std::string_view kReasonLogPos = "the log method needs a > 0 and b > 0";
constexpr std::string_view kReasonLogNeg = "the log method needs c > 0 and d > 0";
constexpr std::string_view kReasonLogit = "the logit method needs all four cells above 0";
constexpr std::string_view kReasonChance = "chance agreement is 1";

// Above 2^53 a double no longer holds every whole number, so totals and
// counts would be rounded.
constexpr double kTwo53 = 9007199254740992.0;

// The report label without its leading blanks and its dot leader.
std::string_view TrimLabel(std::string_view label) {
    while (!label.empty() && label.front() == ' ') {
        label.remove_prefix(1);
    }
    while (!label.empty() && (label.back() == ' ' || label.back() == '.')) {
        label.remove_suffix(1);
    }
    return label;
}

std::string_view ShortLabel(int entry) {
    static const auto labels = [] {
        std::array<std::string_view, kEntryCount> trimmed{};
        for (int i = 0; i < kEntryCount; ++i) {
            trimmed[static_cast<std::size_t>(i)] = TrimLabel(EntryLabel(i));
        }
        return trimmed;
    }();
    return labels[static_cast<std::size_t>(entry)];
}

// The first reason that rules out every interval of the table, or "".
std::string_view TableReason(const ContingencyTable& t) {
    const double cells[] = {t.a, t.b, t.c, t.d()};
    for (const double cell : cells) {
        if (!std::isfinite(cell)) {
            return kReasonNotFinite;
        }
    }
    for (const double cell : cells) {
        if (cell < 0) {
            return kReasonNegative;
        }
    }
    for (const double cell : cells) {
        if (std::trunc(cell) != cell) {
            return kReasonNotWhole;
        }
    }
    // Each cell is at most the sum, so a sum within range keeps them exact.
    if (!(((t.a + t.b) + t.c) + t.d() <= kTwo53)) {
        return kReasonTooLarge;
    }
    return {};
}

// The lower Wilson limit of x out of n, from the product of the two roots of
// the score equation, x^2 / (n (n + z^2)), divided by the upper root: this
// avoids the cancellation of centre - half-width when x is small.
double WilsonLower(double x, double n, double z) {
    if (x == 0) {
        return 0;
    }
    const double z2 = z * z;
    const double denominator = n + z2;
    const double centre = (x + z2 / 2) / denominator;
    const double half = z * std::sqrt(x * (n - x) / n + z2 / 4) / denominator;
    return (x / n) * (x / denominator) / (centre + half);
}

}  // namespace

Limits WilsonInterval(double x, double n, double z) {
    // The interval of the complement is the mirror image, so the upper limit
    // is 1 minus the lower limit of n - x; both are free of cancellation.
    return {WilsonLower(x, n, z), 1 - WilsonLower(n - x, n, z)};
}

Limits NewcombeDifference(double x1, double n1, double x2, double n2, double z) {
    const double p1 = x1 / n1;
    const double p2 = x2 / n2;
    const Limits w1 = WilsonInterval(x1, n1, z);
    const Limits w2 = WilsonInterval(x2, n2, z);
    const double difference = p1 - p2;
    const double below = std::hypot(p1 - w1.lower, w2.upper - p2);
    const double above = std::hypot(w1.upper - p1, p2 - w2.lower);
    return {difference - below, difference + above};
}

double KappaStandardError(double a, double b, double c, double d) {
    const double n = ((a + b) + c) + d;
    const double pa = a / n;
    const double pb = b / n;
    const double pc = c / n;
    const double pd = d / n;
    const double r1 = pa + pb;
    const double r2 = pc + pd;
    const double c1 = pa + pc;
    const double c2 = pb + pd;
    const double po = pa + pd;
    const double pe = r1 * c1 + r2 * c2;
    const double kappa = (po - pe) / (1 - pe);
    const double w = 1 - kappa;
    // Agreement cells, disagreement cells, and the square of the mean term.
    const double agree = pa * std::pow(1 - (r1 + c1) * w, 2) + pd * std::pow(1 - (r2 + c2) * w, 2);
    const double disagree = w * w * (pb * std::pow(c1 + r2, 2) + pc * std::pow(c2 + r1, 2));
    const double mean = std::pow(kappa - pe * w, 2);
    // The sum is a variance and never negative; rounding can take a zero
    // (perfect agreement) a hair below.
    const double sum = std::max(0.0, agree + disagree - mean);
    return std::sqrt(sum) / ((1 - pe) * std::sqrt(n));
}

std::array<IntervalRow, kIntervalCount> ComputeIntervals(const ContingencyTable& t,
                                                         const Statistics& s) {
    const double a = t.a;
    const double b = t.b;
    const double c = t.c;
    const double d = t.d();
    const double row1 = static_cast<double>(t.Row1Sum);
    const double row2 = static_cast<double>(t.Row2Sum);
    const double col1 = static_cast<double>(t.Col1Sum);
    const double col2 = static_cast<double>(t.Col2Sum);
    const double total = static_cast<double>(t.GrandSum);
    const std::string_view tableReason = TableReason(t);

    std::array<IntervalRow, kIntervalCount> rows{};
    int next = 0;
    const auto start = [&](int entry, std::string_view name, double estimate,
                           std::string_view method) -> IntervalRow& {
        IntervalRow& row = rows[static_cast<std::size_t>(next++)];
        row.entry = entry;
        row.name = name;
        row.label = ShortLabel(entry);
        row.estimate = estimate;
        row.method = method;
        row.lower = kNaN;
        row.upper = kNaN;
        row.defined = false;
        row.reason = tableReason;
        return row;
    };
    const auto set = [](IntervalRow& row, double lower, double upper) {
        row.defined = true;
        row.lower = lower;
        row.upper = upper;
        row.reason = {};
    };
    // Wilson limits of x out of n, each pair computed once: the conditional
    // probabilities repeat proportions met before, and AUC and G use them too.
    struct Known {
        double x, n;
        Limits limits;
    };
    std::array<Known, 12> known{};
    std::size_t knownCount = 0;
    const auto wilsonOf = [&](double x, double n) {
        for (std::size_t k = 0; k < knownCount; ++k) {
            if (known[k].x == x && known[k].n == n) {
                return known[k].limits;
            }
        }
        const Limits limits = WilsonInterval(x, n);
        if (knownCount < known.size()) {
            known[knownCount++] = {x, n, limits};
        }
        return limits;
    };
    // A proportion: x out of a total that must not be 0.
    const auto wilson = [&](int entry, std::string_view name, double estimate, double x,
                            double n, std::string_view zeroReason) {
        IntervalRow& row = start(entry, name, estimate, kMethodWilson);
        if (!tableReason.empty()) {
            return;
        }
        if (n == 0) {
            row.reason = zeroReason;
            return;
        }
        const Limits limits = wilsonOf(x, n);
        set(row, limits.lower, limits.upper);
    };
    // A ratio of two proportions or of two odds on the log scale.
    const auto logScale = [&](IntervalRow& row, bool allowed, std::string_view refusal,
                              double ratio, double variance) {
        if (!tableReason.empty()) {
            return;
        }
        if (!allowed) {
            row.reason = refusal;
            return;
        }
        const double se = std::sqrt(std::max(0.0, variance));
        const double logRatio = std::log(ratio);
        set(row, std::exp(logRatio - kZ95 * se), std::exp(logRatio + kZ95 * se));
    };
    const auto woolf = [&](int entry, std::string_view name, double estimate) {
        IntervalRow& row = start(entry, name, estimate, kMethodWoolf);
        const bool allowed = a > 0 && b > 0 && c > 0 && d > 0;
        logScale(row, allowed, kReasonLogit, allowed ? (a * d) / (b * c) : 0,
                 1 / a + 1 / b + 1 / c + 1 / d);
    };

    // Classification and predictive power.
    wilson(0, "Sensitivity", s.Sensitivity, a, col1, kReasonCol1);
    wilson(1, "Specificity", s.Specificity, d, col2, kReasonCol2);
    wilson(2, "FalsePosRate", s.FalsePosRate, b, col2, kReasonCol2);
    wilson(3, "FalseNegRate", s.FalseNegRate, c, col1, kReasonCol1);
    wilson(4, "PPP", s.PPP, a, row1, kReasonRow1);
    wilson(5, "MisleadingPos", s.MisleadingPos, b, row1, kReasonRow1);
    wilson(8, "NPP", s.NPP, d, row2, kReasonRow2);
    wilson(9, "MisleadingNeg", s.MisleadingNeg, c, row2, kReasonRow2);

    // Ratios.
    woolf(12, "OddsRatio", s.OddsRatio);
    {
        IntervalRow& row = start(13, "LRPos", s.LRPos, kMethodLog);
        const bool allowed = a > 0 && b > 0;
        logScale(row, allowed, kReasonLogPos, allowed ? (a / col1) / (b / col2) : 0,
                 1 / a - 1 / col1 + 1 / b - 1 / col2);
    }
    {
        IntervalRow& row = start(14, "LRNeg", s.LRNeg, kMethodLog);
        const bool allowed = c > 0 && d > 0;
        logScale(row, allowed, kReasonLogNeg, allowed ? (c / col1) / (d / col2) : 0,
                 1 / c - 1 / col1 + 1 / d - 1 / col2);
    }
    woolf(15, "DiagOddsRatio", s.DiagOddsRatio);

    // Base rate, errors and agreement.
    wilson(16, "Prevalence", s.Prevalence, a + c, total, kReasonTotal);
    wilson(17, "ErrorRate", s.ErrorRate, b + c, total, kReasonTotal);
    wilson(18, "ObsAgreement", s.ObsAgreement, a + d, total, kReasonTotal);
    {
        IntervalRow& row = start(20, "Kappa", s.Kappa, kMethodKappa);
        if (tableReason.empty()) {
            const double chance = (row1 * col1 + row2 * col2) / (total * total);
            if (total == 0) {
                row.reason = kReasonTotal;
            } else if (chance == 1) {
                row.reason = kReasonChance;
            } else {
                // Kappa itself, without the report's stand-in for exactly 0.
                const double kappa = ((a + d) / total - chance) / (1 - chance);
                const double se = KappaStandardError(a, b, c, d);
                set(row, kappa - kZ95 * se, kappa + kZ95 * se);
            }
        }
    }
    {
        IntervalRow& row = start(24, "GIndex", s.GIndex, kMethodG);
        if (tableReason.empty()) {
            if (total == 0) {
                row.reason = kReasonTotal;
            } else {
                const Limits po = wilsonOf(a + d, total);
                set(row, 2 * po.lower - 1, 2 * po.upper - 1);
            }
        }
    }

    // Effect sizes: row 1 and row 2 are the two groups, and
    // J = a / (a + b) - c / (c + d) = -ARR.
    const std::string_view rowReason =
        !tableReason.empty() ? tableReason
                             : (row1 == 0 ? kReasonRow1 : (row2 == 0 ? kReasonRow2 : ""));
    const Limits youden =
        rowReason.empty() ? NewcombeDifference(a, row1, c, row2) : Limits{kNaN, kNaN};
    {
        IntervalRow& row = start(26, "ARR", s.ARR, kMethodNewcombe);
        row.reason = rowReason;
        if (rowReason.empty()) {
            // Newcombe's interval of p2 - p1 is the mirror image of that of
            // p1 - p2, to the last bit.
            set(row, -youden.upper, -youden.lower);
        }
    }
    {
        IntervalRow& row = start(27, "YoudenJ", s.YoudenJ, kMethodNewcombe);
        row.reason = rowReason;
        if (rowReason.empty()) {
            set(row, youden.lower, youden.upper);
        }
    }
    {
        IntervalRow& row = start(28, "NNT", s.NNT, kMethodNnt);
        row.reason = rowReason;
        if (rowReason.empty()) {
            // 1 / J maps [L, U] onto [1 / U, 1 / L] when 0 is outside it, and
            // onto everything outside (1 / L, 1 / U) when 0 is inside.
            const double lower = youden.upper == 0 ? -kInf : 1 / youden.upper;
            const double upper = youden.lower == 0 ? kInf : 1 / youden.lower;
            set(row, lower, upper);
            row.spansNoEffect = youden.lower < 0 && youden.upper > 0;
        }
    }
    {
        // Sens and Spec are proportions of the two independent columns. Their
        // mean takes the square-and-add of their Wilson limits, as method 10
        // does for a difference.
        IntervalRow& row = start(29, "AUC", s.AUC, kMethodAuc);
        if (tableReason.empty()) {
            if (col1 == 0) {
                row.reason = kReasonCol1;
            } else if (col2 == 0) {
                row.reason = kReasonCol2;
            } else {
                const double sens = a / col1;
                const double spec = d / col2;
                const Limits ws = wilsonOf(a, col1);
                const Limits wp = wilsonOf(d, col2);
                const double mean = (sens + spec) / 2;
                set(row, mean - std::hypot(sens - ws.lower, spec - wp.lower) / 2,
                    mean + std::hypot(ws.upper - sens, wp.upper - spec) / 2);
            }
        }
    }

    // Conditional probabilities.
    wilson(31, "PresentGivenPositive", s.PresentGivenPositive, a, row1, kReasonRow1);
    wilson(32, "PresentGivenNegative", s.PresentGivenNegative, c, row2, kReasonRow2);
    wilson(33, "AbsentGivenPositive", s.AbsentGivenPositive, b, row1, kReasonRow1);
    wilson(34, "AbsentGivenNegative", s.AbsentGivenNegative, d, row2, kReasonRow2);
    wilson(35, "PositiveGivenPresent", s.PositiveGivenPresent, a, col1, kReasonCol1);
    wilson(36, "PositiveGivenAbsent", s.PositiveGivenAbsent, b, col2, kReasonCol2);
    wilson(37, "NegativeGivenPresent", s.NegativeGivenPresent, c, col1, kReasonCol1);
    wilson(38, "NegativeGivenAbsent", s.NegativeGivenAbsent, d, col2, kReasonCol2);
    return rows;
}

std::vector<IntervalRow> ConfidenceIntervals(const ContingencyTable& table) {
    const auto rows = ComputeIntervals(table, ComputeStatistics(table));
    return std::vector<IntervalRow>(rows.begin(), rows.end());
}

}  // namespace kelvara
