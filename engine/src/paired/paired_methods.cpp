// The methods of the paired comparison: McNemar's test, Tango's and
// Newcombe's intervals for a paired difference, and the log-method intervals
// of the relative measures.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "../common/distributions.h"
#include "../common/portable_math.h"
#include "kelvara/paired.h"

namespace kelvara {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// P[X <= low] and P[X = low] for X binomial(m, 1/2), 0 <= low <= m / 2: the
// first is I_(1/2)(m - low, low + 1), the second the beta power term of
// (low + 1, m - low + 1) at 1/2 divided by (m + 1) / 4.
// Up to kSummedPairs pairs the terms C(m, k) / 2^m are summed from 2^-m on
// by the four basic operations alone: exact where the tail is (12 pairs all
// one way give 2^-12 itself) and the same on every platform.
constexpr double kSummedPairs = 1000;

std::pair<double, double> HalfBinomialTail(double m, double low) {
    if (m <= kSummedPairs) {
        double term = std::ldexp(1.0, -static_cast<int>(m));
        double sum = term;
        for (double k = 0; k < low; ++k) {
            term = term * (m - k) / (k + 1);
            sum += term;
        }
        return {sum, term};
    }
    return {BetaLowerTail(0.5, m - low, low + 1),
            BetaPowerTerm(0.5, low + 1, m - low + 1) / ((m + 1) / 4)};
}

// Tango's score statistic at the difference `delta`, for the proportions
// q1 = only1 / n and q2 = only2 / n of the discordant pairs, times 1/sqrt(n):
// (q2 - q1 - delta) / sqrt(2 q + delta (1 - delta)), where q is the restricted
// maximum likelihood estimate of the probability of the "test 1 only" cell
// given the difference, the root >= 0 of
//   2 q^2 + (-(q1 + q2) + (2 - q2 + q1) delta) q - q1 delta (1 - delta) = 0.
// A zero variance gives an infinite statistic of the numerator's sign.
//
// The statistic is odd under exchanging the tests: swapping q1 and q2 and
// negating delta negates it. Below 0 it is computed that way, so that the
// constant term is never positive and the discriminant adds two terms of
// one sign: near delta = -1 the direct form subtracts two numbers near 16.
double TangoStatistic(double q1, double q2, double delta) {
    if (delta < 0) {
        return -TangoStatistic(q2, q1, -delta);
    }
    const double b = -(q1 + q2) + (2 - q2 + q1) * delta;
    const double c = -q1 * delta * (1 - delta);
    const double root = std::sqrt(b * b - 8 * c);
    // Both forms of the non-negative root, each without cancellation.
    const double q = b <= 0 ? (root - b) / 4 : -2 * c / (root + b);
    const double variance = 2 * q + delta * (1 - delta);
    const double numerator = q2 - q1 - delta;
    if (!(variance > 0)) {
        return numerator > 0 ? kInf : (numerator < 0 ? -kInf : 0.0);
    }
    return numerator / std::sqrt(variance);
}

// The point between `inside` and `outside` where the statistic crosses
// `target`: the statistic is on the estimate's side of the target at
// `inside` and beyond it at `outside`. Regula falsi with the Illinois
// halving, falling back to bisection while an end's value is infinite or the
// step leaves the bracket, until the bracket is a few units in the last
// place wide. Only the four operations and the square root are used, so
// every platform finds the same double; and the steps for the tests
// exchanged are these negated, so the limits are mirror images to the bit.
double FindCrossing(double q1, double q2, double inside, double outside, double target) {
    // The excess of the statistic over the target, signed so that it is
    // negative inside and positive beyond.
    const double sign = outside > inside ? -1.0 : 1.0;
    const auto excess = [&](double delta) {
        return sign * (TangoStatistic(q1, q2, delta) - target);
    };
    double fInside = excess(inside);
    double fOutside = kInf;
    int kept = 0;  // which end the last two steps kept: -1 inside, 1 outside
    for (int i = 0; i < 200; ++i) {
        const double width = outside - inside;
        const double middle = inside + width / 2;
        if (middle == inside || middle == outside ||
            std::fabs(width) <= 4e-16 * std::max(1.0, std::fabs(middle))) {
            break;
        }
        double next = middle;
        if (std::isfinite(fOutside) && std::isfinite(fInside) && fOutside != fInside) {
            next = inside - fInside * (width / (fOutside - fInside));
            if (!((next - inside) * (next - outside) < 0)) {
                next = middle;
            }
        }
        const double value = excess(next);
        if (value == 0) {
            return next;
        }
        if (value > 0) {
            outside = next;
            fOutside = value;
            fInside = kept == -1 ? fInside / 2 : fInside;  // Illinois
            kept = -1;
        } else {
            inside = next;
            fInside = value;
            fOutside = kept == 1 ? fOutside / 2 : fOutside;
            kept = 1;
        }
    }
    return inside + (outside - inside) / 2;
}

}  // namespace

McNemarTest McNemar(double only1, double only2) {
    McNemarTest test;
    const double m = only1 + only2;
    test.discordant = m;
    if (!(m > 0)) {
        return test;
    }
    const auto [atMost, at] = HalfBinomialTail(m, std::min(only1, only2));
    test.exact = std::min(1.0, 2 * atMost);
    test.midp = std::min(1.0, 2 * atMost - at);
    const double gap = std::fabs(only1 - only2);
    test.chiSquareDefined = true;
    test.chiSquare = gap * (gap / m);
    test.asymptotic = Erfc(std::sqrt(test.chiSquare / 2));
    const double corrected = std::max(gap - 1, 0.0);
    test.chiSquareCorrected = corrected * (corrected / m);
    return test;
}

Limits TangoInterval(double only1, double only2, double n, double z) {
    const double q1 = only1 / n;
    const double q2 = only2 / n;
    const double estimate = (only2 - only1) / n;
    // The statistic times sqrt(n) is the score statistic; it is 0 at the
    // estimate and falls as the difference grows, without bound at -1 and
    // 1 unless the estimate is there.
    const double target = z / std::sqrt(n);
    Limits limits;
    limits.lower = estimate <= -1 ? -1.0 : FindCrossing(q1, q2, estimate, -1, target);
    limits.upper = estimate >= 1 ? 1.0 : FindCrossing(q1, q2, estimate, 1, -target);
    limits.lower = std::clamp(std::min(limits.lower, estimate), -1.0, 1.0);
    limits.upper = std::clamp(std::max(limits.upper, estimate), -1.0, 1.0);
    return limits;
}

double NewcombePhi(double both, double only1, double only2, double neither) {
    const double margins = (both + only1) * (only2 + neither) * (both + only2) * (only1 + neither);
    if (!(margins > 0)) {
        return 0;
    }
    const double n = ((both + only1) + only2) + neither;
    const double agree = both * neither;
    const double disagree = only1 * only2;
    const double numerator =
        agree > disagree ? std::max(agree - disagree - n / 2, 0.0) : agree - disagree;
    return numerator / std::sqrt(margins);
}

Limits NewcombePairedInterval(double both, double only1, double only2, double neither, double z) {
    const double n = ((both + only1) + only2) + neither;
    const double p1 = (both + only1) / n;
    const double p2 = (both + only2) / n;
    const Limits w1 = WilsonInterval(both + only1, n, z);
    const Limits w2 = WilsonInterval(both + only2, n, z);
    const double phi = NewcombePhi(both, only1, only2, neither);
    const double difference = (only2 - only1) / n;
    // Square and add the distances to the limits that bound each side, less
    // twice their covariance by phi.
    const double d2 = p2 - w2.lower;
    const double u1 = w1.upper - p1;
    const double u2 = w2.upper - p2;
    const double d1 = p1 - w1.lower;
    const double below = std::sqrt(std::max(d2 * d2 - 2 * phi * d2 * u1 + u1 * u1, 0.0));
    const double above = std::sqrt(std::max(u2 * u2 - 2 * phi * u2 * d1 + d1 * d1, 0.0));
    return {std::clamp(difference - below, -1.0, 1.0), std::clamp(difference + above, -1.0, 1.0)};
}

PairedDifference ComparePairedProportions(double both, double only1, double only2, double neither,
                                          double z) {
    PairedDifference result;
    const double n = ((both + only1) + only2) + neither;
    result.tango.estimate = (only2 - only1) / n;
    result.tango.estimateDefined = true;
    result.tango.defined = true;
    const Limits tango = TangoInterval(only1, only2, n, z);
    result.tango.lower = tango.lower;
    result.tango.upper = tango.upper;
    result.newcombe = NewcombePairedInterval(both, only1, only2, neither, z);
    result.mcnemar = McNemar(only1, only2);
    return result;
}

namespace {

// The eight counts as bits, in kPairedCellNames order.
enum CellBits : unsigned {
    kS11 = 1,
    kS10 = 2,
    kS01 = 4,
    kS00 = 8,
    kR11 = 16,
    kR10 = 32,
    kR01 = 64,
    kR00 = 128,
    kWithDisorder = kS11 | kS10 | kS01 | kS00,
};

// A ratio of two sums of counts.
struct SumRatio {
    unsigned numerator = 0;
    unsigned denominator = 0;
};

// A relative measure as the product of one or two ratios of sums.
struct MeasureRecipe {
    std::array<SumRatio, 2> ratios;
    std::size_t count;
};

constexpr MeasureRecipe RecipeOf(RelativeMeasure measure) {
    switch (measure) {
        case RelativeMeasure::Sensitivity:  // TPF2 / TPF1
            return {{{{kS11 | kS01, kS11 | kS10}}}, 1};
        case RelativeMeasure::Specificity:  // TNF2 / TNF1
            return {{{{kR10 | kR00, kR01 | kR00}}}, 1};
        case RelativeMeasure::FalsePositiveFraction:  // FPF2 / FPF1
            return {{{{kR11 | kR01, kR11 | kR10}}}, 1};
        case RelativeMeasure::PPV:  // (TP2 / positives2) / (TP1 / positives1)
            return {{{{kS11 | kS01, kS11 | kS01 | kR11 | kR01},
                      {kS11 | kS10 | kR11 | kR10, kS11 | kS10}}},
                    2};
        case RelativeMeasure::NPV:  // (TN2 / negatives2) / (TN1 / negatives1)
            return {{{{kR10 | kR00, kS10 | kS00 | kR10 | kR00},
                      {kS01 | kS00 | kR01 | kR00, kR01 | kR00}}},
                    2};
        case RelativeMeasure::LRPositive:  // (TPF2 / TPF1) / (FPF2 / FPF1)
            return {{{{kS11 | kS01, kS11 | kS10}, {kR11 | kR10, kR11 | kR01}}}, 2};
        case RelativeMeasure::LRNegative:  // (FNF2 / FNF1) / (TNF2 / TNF1)
            return {{{{kS10 | kS00, kS01 | kS00}, {kR01 | kR00, kR10 | kR00}}}, 2};
    }
    return {{}, 0};
}

double SumOf(const std::array<double, kPairedCellCount>& cells, unsigned mask) {
    double sum = 0;
    for (std::size_t k = 0; k < kPairedCellCount; ++k) {
        if ((mask & (1u << k)) != 0) {
            sum += cells[k];
        }
    }
    return sum;
}

// "s11 + s10 is 0".
std::string ZeroSumReason(unsigned mask) {
    std::string text;
    for (std::size_t k = 0; k < kPairedCellCount; ++k) {
        if ((mask & (1u << k)) != 0) {
            text += text.empty() ? "" : " + ";
            text += kPairedCellNames[k];
        }
    }
    return text + " is 0";
}

// The cells that differ between the tests in the groups a measure uses.
unsigned DiscordantCells(const MeasureRecipe& recipe) {
    unsigned used = 0;
    for (std::size_t i = 0; i < recipe.count; ++i) {
        used |= recipe.ratios[i].numerator | recipe.ratios[i].denominator;
    }
    unsigned discordant = 0;
    if ((used & kWithDisorder) != 0) {
        discordant |= kS10 | kS01;
    }
    if ((used & ~static_cast<unsigned>(kWithDisorder)) != 0) {
        discordant |= kR10 | kR01;
    }
    return discordant;
}

}  // namespace

LogRatio RelativeLogRatio(const PairedTable& table, RelativeMeasure measure) {
    const MeasureRecipe recipe = RecipeOf(measure);
    const std::array<double, kPairedCellCount> cells = PairedCells(table);
    LogRatio result{1, 0};
    // d ln r / d x_k: the sum of 1 / S over the numerator sums S holding
    // cell k, less that over the denominator sums.
    std::array<double, kPairedCellCount> gradient{};
    for (std::size_t i = 0; i < recipe.count; ++i) {
        const double top = SumOf(cells, recipe.ratios[i].numerator);
        const double bottom = SumOf(cells, recipe.ratios[i].denominator);
        result.estimate *= top / bottom;
        for (std::size_t k = 0; k < kPairedCellCount; ++k) {
            const unsigned bit = 1u << k;
            gradient[k] += ((recipe.ratios[i].numerator & bit) != 0 ? 1 / top : 0) -
                           ((recipe.ratios[i].denominator & bit) != 0 ? 1 / bottom : 0);
        }
    }
    for (std::size_t k = 0; k < kPairedCellCount; ++k) {
        if (cells[k] != 0) {
            result.variance += cells[k] * gradient[k] * gradient[k];
        }
    }
    return result;
}

PairedInterval RelativeInterval(const PairedTable& table, RelativeMeasure measure, double z) {
    const MeasureRecipe recipe = RecipeOf(measure);
    const std::array<double, kPairedCellCount> cells = PairedCells(table);
    PairedInterval result;
    result.lower = kNaN;
    result.upper = kNaN;
    for (std::size_t i = 0; i < recipe.count; ++i) {
        if (SumOf(cells, recipe.ratios[i].denominator) == 0) {
            result.estimate = kNaN;
            result.estimateDefined = false;
            result.reason = ZeroSumReason(recipe.ratios[i].denominator);
            return result;
        }
    }
    for (std::size_t i = 0; i < recipe.count; ++i) {
        if (SumOf(cells, recipe.ratios[i].numerator) == 0) {
            result.estimate = 0;
            result.reason = ZeroSumReason(recipe.ratios[i].numerator);
            return result;
        }
    }
    const LogRatio ratio = RelativeLogRatio(table, measure);
    result.estimate = ratio.estimate;
    if (!(ratio.variance > 0)) {
        result.reason = SumOf(cells, DiscordantCells(recipe)) == 0
                            ? "no discordant pairs, so the log ratio has no variance"
                            : "the log ratio has no variance";
        return result;
    }
    const double half = z * std::sqrt(ratio.variance);
    result.defined = true;
    result.lower = ratio.estimate * Exp(-half);
    result.upper = ratio.estimate * Exp(half);
    return result;
}

}  // namespace kelvara
