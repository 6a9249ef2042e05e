#include "kelvara/intervals.h"

#include <algorithm>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <cmath>
#include <limits>
#include <string>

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
constexpr std::string_view kReasonLogit = "the logit method needs all four cells above 0";
constexpr std::string_view kReasonChance = "chance agreement is 1";
constexpr std::string_view kReasonLevel = "the confidence level is not between 0 and 1";
constexpr std::string_view kReasonMethod = "the proportion method is not known";
constexpr std::string_view kReasonLimits = "the limits could not be computed";

// Boost.Math's evaluation, with errors returned as not-a-number instead of
// thrown: in double, or promoted to long double inside.
template <bool LongDouble>
using BoostPolicy = boost::math::policies::policy<
    boost::math::policies::promote_double<LongDouble>,
    boost::math::policies::domain_error<boost::math::policies::errno_on_error>,
    boost::math::policies::pole_error<boost::math::policies::errno_on_error>,
    boost::math::policies::overflow_error<boost::math::policies::errno_on_error>,
    boost::math::policies::evaluation_error<boost::math::policies::errno_on_error>>;

// The largest n whose beta quantiles are taken in double. Up to 3e9 double
// and long double agree to about 3e-13 on every x and tail we tried; from
// about 9e9 on, double goes wrong far out in the tail (4450 out of 9e9 at a
// 5% tail is off by 74%). Long double costs five times as much, so it is
// kept for the counts that need it.
constexpr double kDoubleQuantileLimit = 1e8;

// The `tail` quantile of beta(alpha, beta), the proportion having n trials.
double BetaQuantile(double alpha, double beta, double tail, double n) {
    if (n <= kDoubleQuantileLimit) {
        return boost::math::ibeta_inv(alpha, beta, tail, BoostPolicy<false>());
    }
    return boost::math::ibeta_inv(alpha, beta, tail, BoostPolicy<true>());
}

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

// Why a proportion out of the cells `set` has no interval when they sum to 0.
std::string_view ZeroTotalReason(unsigned set) {
    switch (set) {
        case kRow1:
            return kReasonRow1;
        case kRow2:
            return kReasonRow2;
        case kCol1:
            return kReasonCol1;
        case kCol2:
            return kReasonCol2;
        default:
            return kReasonTotal;
    }
}

// A set of cells as it is written in a reason: "a", "b + d".
std::string CellsText(unsigned set) {
    std::string text;
    for (unsigned k = 0; k < 4; ++k) {
        if ((set & (1u << k)) != 0) {
            text += text.empty() ? "" : " + ";
            text += static_cast<char>('a' + k);
        }
    }
    return text;
}

// Why the log method refuses entry `entry`: one of its two counts is 0.
std::string_view LogRatioReason(int entry) {
    static const auto reasons = [] {
        std::array<std::string, kEntryCount> texts{};
        for (int i = 0; i < kEntryCount; ++i) {
            const IntervalSpec& iv = kEntries[i].interval;
            if (iv.kind == IntervalKind::LogRatio) {
                texts[static_cast<std::size_t>(i)] = "the log method needs " + CellsText(iv.x) +
                                                     " > 0 and " + CellsText(iv.x2) + " > 0";
            }
        }
        return texts;
    }();
    return reasons[static_cast<std::size_t>(entry)];
}

// The method texts of every kind for every proportion method, made once. The
// intervals built on proportion limits name the limits they combine; at
// Wilson's, Newcombe's and Altman's texts stay as they were published.
struct MethodTexts {
    std::string proportion, g, newcombe, nnt, auc;
};

const MethodTexts& TextsFor(ProportionMethod method) {
    static const auto texts = [] {
        std::array<MethodTexts, std::size(kProportionMethods)> all{};
        for (std::size_t i = 0; i < all.size(); ++i) {
            const ProportionMethodSpec& spec = kProportionMethods[i];
            const std::string limits(spec.limits);
            const std::string named =
                spec.method == ProportionMethod::Wilson ? "" : ", " + limits + " limits";
            all[i] = {std::string(spec.text), "2 x " + limits + " limits of Po - 1",
                      std::string(kMethodNewcombe) + named, std::string(kMethodNnt) + named,
                      "MOVER, " + limits + " limits of Sens and Spec"};
        }
        return all;
    }();
    const auto index = static_cast<std::size_t>(&ProportionMethodInfo(method) - kProportionMethods);
    return texts[index];
}

std::string_view MethodText(IntervalKind kind, ProportionMethod method) {
    const MethodTexts& texts = TextsFor(method);
    switch (kind) {
        case IntervalKind::Proportion:
            return texts.proportion;
        case IntervalKind::LogRatio:
            return kMethodLog;
        case IntervalKind::OddsRatio:
            return kMethodWoolf;
        case IntervalKind::Kappa:
            return kMethodKappa;
        case IntervalKind::GIndex:
            return texts.g;
        case IntervalKind::RowDifference:
            return texts.newcombe;
        case IntervalKind::NumberNeededToTreat:
            return texts.nnt;
        case IntervalKind::AreaUnderCurve:
            return texts.auc;
        case IntervalKind::None:
            break;
    }
    return {};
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

// sqrt(x^2 + y^2) from the four basic operations and the square root, which
// every platform rounds alike; std::hypot's last bit differs between C
// libraries (the desktop's and the WebAssembly build's), and with it the
// unrounded limits the JSON and the batch write. The arguments here are
// differences of proportions, far from overflow.
double Hypot(double x, double y) {
    return std::sqrt(x * x + y * y);
}

// The lower limit of x out of n (0 <= x <= n, n > 0) by `method`, with z the
// normal point of the level and `tail` = (1 - level) / 2. Every method here
// gives the interval of n - x as the mirror image of that of x, so the upper
// limit of x is 1 - LowerLimit(n - x): the one function serves both, and a
// proportion and its complement share their two computations. An upper limit
// so near 0 that 1 minus it rounds (x = 0 out of 10^15, say) is exact to
// about 1e-16, not to its own last digit.
double LowerLimit(ProportionMethod method, double x, double n, double z, double tail) {
    if (x == 0) {
        return 0;  // every method's lower limit at x = 0 (Agresti-Coull's after clipping)
    }
    switch (method) {
        case ProportionMethod::Wilson:
            return WilsonLower(x, n, z);
        case ProportionMethod::WilsonCC: {
            // Newcombe (1998), method 4: (2np + z^2 - 1 - z sqrt(z^2 - 2 - 1/n
            // + 4p(n(1 - p) + 1))) / (2(n + z^2)), with np = x. The root's
            // argument is at least z^2 + 2 - 1/n for 1 <= x <= n.
            const double z2 = z * z;
            const double root = std::sqrt(z2 - 2 - 1 / n + 4 * x * (n - x + 1) / n);
            const double lower = (2 * x + z2 - 1 - z * root) / (2 * (n + z2));
            return std::clamp(lower, 0.0, 1.0);
        }
        case ProportionMethod::Exact:
            // The p at which P(X >= x) = tail: the tail quantile of beta(x, n - x + 1).
            return BetaQuantile(x, n - x + 1, tail, n);
        case ProportionMethod::Jeffreys:
            return BetaQuantile(x + 0.5, n - x + 0.5, tail, n);
        case ProportionMethod::AgrestiCoull: {
            const double z2 = z * z;
            const double total = n + z2;
            const double centre = (x + z2 / 2) / total;
            return std::clamp(centre - z * std::sqrt(centre * (1 - centre) / total), 0.0, 1.0);
        }
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// The probability outside the interval on each side, (1 - level) / 2: exact
// for every level from 0.5 up, where 1 - level is exact (Sterbenz) and
// halving is too.
double Tail(double level) {
    return (1 - level) / 2;
}

}  // namespace

double NormalPointForLevel(double level) {
    if (!IsValidLevel(level)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // The upper (1 - level) / 2 point, which is the (1 + level) / 2 quantile:
    // its argument is exact, where 1 + level would be rounded. Evaluated in
    // long double, Boost's default; in double it would miss kZ95 by a bit.
    const boost::math::normal_distribution<double> normal;
    return boost::math::quantile(boost::math::complement(normal, Tail(level)));
}

double ZForLevel(double level) {
    // At the default level Boost's quantile is kZ95 to the last bit (0 ulp
    // apart; the tests check it), so the constant stands in for it and spares
    // each table of a batch the quantile's cost.
    if (level == IntervalOptions{}.level) {
        return kZ95;
    }
    return NormalPointForLevel(level);
}

Limits ProportionInterval(double x, double n, const IntervalOptions& options) {
    const double z = ZForLevel(options.level);
    const double tail = Tail(options.level);
    return {LowerLimit(options.method, x, n, z, tail),
            1 - LowerLimit(options.method, n - x, n, z, tail)};
}

Limits WilsonInterval(double x, double n, double z) {
    // The interval of the complement is the mirror image, so the upper limit
    // is 1 minus the lower limit of n - x; both are free of cancellation.
    return {WilsonLower(x, n, z), 1 - WilsonLower(n - x, n, z)};
}

namespace {

// Method 10's square-and-add of the limits of two independent proportions
// into those of p1 - p2.
Limits CombineDifference(double p1, Limits w1, double p2, Limits w2) {
    const double difference = p1 - p2;
    const double below = Hypot(p1 - w1.lower, w2.upper - p2);
    const double above = Hypot(w1.upper - p1, p2 - w2.lower);
    return {difference - below, difference + above};
}

}  // namespace

Limits NewcombeDifference(double x1, double n1, double x2, double n2, double z) {
    return CombineDifference(x1 / n1, WilsonInterval(x1, n1, z), x2 / n2,
                             WilsonInterval(x2, n2, z));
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
                                                         const Statistics& s,
                                                         const IntervalOptions& options) {
    const double cells[4] = {t.a, t.b, t.c, t.d()};
    // The sum of a set of cells. Once the table passes TableReason every cell
    // is a whole number and every sum is below 2^53, so sums are exact.
    const auto sum = [&cells](unsigned set) {
        double total = 0;
        for (unsigned k = 0; k < 4; ++k) {
            if ((set & (1u << k)) != 0) {
                total += cells[k];
            }
        }
        return total;
    };
    const double a = cells[0];
    const double b = cells[1];
    const double c = cells[2];
    const double d = cells[3];
    const double row1 = sum(kRow1);
    const double row2 = sum(kRow2);
    const double col1 = sum(kCol1);
    const double col2 = sum(kCol2);
    const double total = sum(kAllCells);
    const ProportionMethod method = options.method;
    const bool methodKnown = ParseProportionMethod(ProportionMethodName(method)) == method;
    const std::string_view tableReason = !IsValidLevel(options.level)
                                             ? kReasonLevel
                                             : (!methodKnown ? kReasonMethod : TableReason(t));
    const double z = ZForLevel(options.level);
    const double tail = Tail(options.level);

    // Lower limits of x out of n, each computed once: a proportion's upper
    // limit is 1 minus the lower limit of its complement, the complements are
    // proportions of the report too, the conditional probabilities repeat
    // them, and G, J, ARR, NNT and AUC use them. Twelve pairs at most.
    struct Known {
        double x, n, lower;
    };
    std::array<Known, 16> known{};
    std::size_t knownCount = 0;
    const auto lowerLimit = [&](double x, double n) {
        for (std::size_t k = 0; k < knownCount; ++k) {
            if (known[k].x == x && known[k].n == n) {
                return known[k].lower;
            }
        }
        const double lower = LowerLimit(method, x, n, z, tail);
        if (knownCount < known.size()) {
            known[knownCount++] = {x, n, lower};
        }
        return lower;
    };
    const auto proportion = [&](double x, double n) {
        Limits limits{lowerLimit(x, n), 1 - lowerLimit(n - x, n)};
        // At the largest counts (about 1e13 and more) the beta quantiles'
        // last digits can cross each other: no lower limit passes its upper.
        if (limits.lower > limits.upper) {
            limits.lower = limits.upper = limits.lower / 2 + limits.upper / 2;
        }
        return limits;
    };
    // Newcombe's interval of J = a / row1 - c / row2, computed once for J,
    // ARR and NNT. Row 1 and row 2 are the two groups.
    const std::string_view rowReason =
        row1 == 0 ? kReasonRow1 : (row2 == 0 ? kReasonRow2 : std::string_view());
    bool youdenKnown = false;
    Limits youdenLimits{kNaN, kNaN};
    const auto youden = [&] {
        if (!youdenKnown) {
            youdenLimits =
                CombineDifference(a / row1, proportion(a, row1), c / row2, proportion(c, row2));
            youdenKnown = true;
        }
        return youdenLimits;
    };
    const auto logScale = [z](double ratio, double variance) {
        const double se = std::sqrt(std::max(0.0, variance));
        const double logRatio = std::log(ratio);
        return Limits{std::exp(logRatio - z * se), std::exp(logRatio + z * se)};
    };

    std::array<IntervalRow, kIntervalCount> rows{};
    std::size_t next = 0;
    for (int entry = 0; entry < kEntryCount; ++entry) {
        const EntrySpec& spec = kEntries[entry];
        const IntervalSpec& iv = spec.interval;
        if (iv.kind == IntervalKind::None) {
            continue;
        }
        IntervalRow& row = rows[next++];
        if (((options.entries >> entry) & 1) == 0) {
            continue;  // not asked for
        }
        row.entry = entry;
        row.name = spec.name;
        row.label = ShortLabel(entry);
        row.estimate = s.*spec.value;
        row.kind = iv.kind;
        row.method = MethodText(iv.kind, method);
        row.defined = false;
        row.lower = kNaN;
        row.upper = kNaN;
        row.reason = tableReason;
        if (!tableReason.empty()) {
            continue;
        }
        const auto set = [&row](Limits limits) {
            if (std::isnan(limits.lower) || std::isnan(limits.upper)) {
                row.reason = kReasonLimits;
                return;
            }
            row.defined = true;
            row.lower = limits.lower;
            row.upper = limits.upper;
            row.reason = {};
        };
        switch (iv.kind) {
            case IntervalKind::Proportion: {
                const double n = sum(iv.n);
                if (n == 0) {
                    row.reason = ZeroTotalReason(iv.n);
                } else {
                    Limits limits = proportion(sum(iv.x), n);
                    // Nor, for the methods that hold the estimate, do they
                    // pass the report's value there.
                    if (method != ProportionMethod::Jeffreys &&
                        method != ProportionMethod::AgrestiCoull) {
                        limits.lower = std::min(limits.lower, row.estimate);
                        limits.upper = std::max(limits.upper, row.estimate);
                    }
                    set(limits);
                }
                break;
            }
            case IntervalKind::LogRatio: {
                // A ratio of two independent proportions (Simel, Samsa and
                // Matchar 1991): var log = 1/x1 - 1/n1 + 1/x2 - 1/n2.
                const double x1 = sum(iv.x);
                const double n1 = sum(iv.n);
                const double x2 = sum(iv.x2);
                const double n2 = sum(iv.n2);
                if (!(x1 > 0 && x2 > 0)) {
                    row.reason = LogRatioReason(entry);
                } else {
                    set(logScale((x1 / n1) / (x2 / n2), 1 / x1 - 1 / n1 + 1 / x2 - 1 / n2));
                }
                break;
            }
            case IntervalKind::OddsRatio:
                if (!(a > 0 && b > 0 && c > 0 && d > 0)) {
                    row.reason = kReasonLogit;
                } else {
                    set(logScale((a * d) / (b * c), 1 / a + 1 / b + 1 / c + 1 / d));
                }
                break;
            case IntervalKind::Kappa: {
                const double chance = (row1 * col1 + row2 * col2) / (total * total);
                if (total == 0) {
                    row.reason = kReasonTotal;
                } else if (chance == 1) {
                    row.reason = kReasonChance;
                } else {
                    // Kappa itself, without the report's stand-in for exactly 0.
                    const double kappa = ((a + d) / total - chance) / (1 - chance);
                    const double se = KappaStandardError(a, b, c, d);
                    set({kappa - z * se, kappa + z * se});
                }
                break;
            }
            case IntervalKind::GIndex:
                if (total == 0) {
                    row.reason = kReasonTotal;
                } else {
                    const Limits po = proportion(a + d, total);
                    set({2 * po.lower - 1, 2 * po.upper - 1});
                }
                break;
            case IntervalKind::RowDifference:
                row.reason = rowReason;
                if (rowReason.empty()) {
                    // Newcombe's interval of p2 - p1 is the mirror image of
                    // that of p1 - p2, to the last bit.
                    const Limits j = youden();
                    set(iv.sign > 0 ? j : Limits{-j.upper, -j.lower});
                }
                break;
            case IntervalKind::NumberNeededToTreat:
                row.reason = rowReason;
                if (rowReason.empty()) {
                    // 1 / J maps [L, U] onto [1 / U, 1 / L] when 0 is outside
                    // it, and onto everything outside (1 / L, 1 / U) when 0 is
                    // inside.
                    const Limits j = youden();
                    set({j.upper == 0 ? -kInf : 1 / j.upper, j.lower == 0 ? kInf : 1 / j.lower});
                    row.spansNoEffect = j.lower < 0 && j.upper > 0;
                }
                break;
            case IntervalKind::AreaUnderCurve:
                // Sens and Spec are proportions of the two independent
                // columns. Their mean takes the square-and-add of their
                // limits, as method 10 does for a difference.
                if (col1 == 0) {
                    row.reason = kReasonCol1;
                } else if (col2 == 0) {
                    row.reason = kReasonCol2;
                } else {
                    const double sens = a / col1;
                    const double spec = d / col2;
                    const Limits ws = proportion(a, col1);
                    const Limits wp = proportion(d, col2);
                    const double mean = (sens + spec) / 2;
                    set({mean - Hypot(sens - ws.lower, spec - wp.lower) / 2,
                         mean + Hypot(ws.upper - sens, wp.upper - spec) / 2});
                }
                break;
            case IntervalKind::None:
                break;
        }
    }
    return rows;
}

std::vector<IntervalRow> ConfidenceIntervals(const ContingencyTable& table,
                                             const IntervalOptions& options) {
    const auto rows = ComputeIntervals(table, ComputeStatistics(table), options);
    return std::vector<IntervalRow>(rows.begin(), rows.end());
}

}  // namespace kelvara
