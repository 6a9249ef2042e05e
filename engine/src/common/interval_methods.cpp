#include "kelvara/interval_methods.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "distributions.h"
#include "portable_math.h"

namespace kelvara {

namespace {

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

// From this many successes on, the exact and Jeffreys lower limits differ
// from Wilson's by about 1 / x of themselves, within the beta search's own
// accuracy (a few units in the last place): Wilson's limit is theirs. Beyond it the search
// in the beta distribution can also slow to seconds at counts that only the
// pooling of studies takes (x = 1e16 of n = 1e25 took 4 s, 1e17 of 1e40
// 44 s).
constexpr double kBeyondBetaSearch = 1e16;

}  // namespace

bool IsValidLevel(double level) {
    return level > 0 && level < 1;
}

// Exact for every level from 0.5 up, where 1 - level is exact (Sterbenz)
// and halving is too.
double TailForLevel(double level) {
    return (1 - level) / 2;
}

double SquareAddRoot(double x, double y) {
    return std::sqrt(x * x + y * y);
}

// An upper limit so near 0 that 1 minus it rounds (x = 0 out of 10^15, say)
// is exact to about 1e-16, not to its own last digit.
double ProportionLowerLimit(ProportionMethod method, double x, double n, double z, double tail) {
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
            // The p at which P(X >= x) = tail: the tail quantile of beta(x, n - x + 1),
            // searched from Wilson's limit.
            if (x >= kBeyondBetaSearch) {
                return WilsonLower(x, n, z);
            }
            return BetaQuantile(x, n - x + 1, tail, WilsonLower(x, n, z));
        case ProportionMethod::Jeffreys:
            if (x >= kBeyondBetaSearch) {
                return WilsonLower(x, n, z);
            }
            return BetaQuantile(x + 0.5, n - x + 0.5, tail, WilsonLower(x, n, z));
        case ProportionMethod::AgrestiCoull: {
            const double z2 = z * z;
            const double total = n + z2;
            const double centre = (x + z2 / 2) / total;
            return std::clamp(centre - z * std::sqrt(centre * (1 - centre) / total), 0.0, 1.0);
        }
    }
    return std::numeric_limits<double>::quiet_NaN();
}

Limits ProportionLimits(ProportionMethod method, double x, double n, double level) {
    const double z = ZForLevel(level);
    const double tail = TailForLevel(level);
    Limits limits{ProportionLowerLimit(method, x, n, z, tail),
                  1 - ProportionLowerLimit(method, n - x, n, z, tail)};
    // At counts near 1e30 an interval is narrower than a unit in the last
    // place of the estimate, and the rounding of 1 - limit can put a limit a
    // few units on the wrong side of x / n: within that rounding the limit is
    // the estimate. (A Jeffreys interval at a level below about 15% can miss
    // its estimate by far more, and keeps doing so.)
    const double estimate = x / n;
    const double rounding = 4 * std::numeric_limits<double>::epsilon();
    if (limits.lower > estimate && limits.lower - estimate <= rounding) {
        limits.lower = estimate;
    }
    if (limits.upper < estimate && estimate - limits.upper <= rounding) {
        limits.upper = estimate;
    }
    return limits;
}

double NormalPointForLevel(double level) {
    return NormalPointNearest(level);
}

double ZForLevel(double level) {
    // At the default level the quantile is kZ95 to the last bit (the tests
    // check it), so the constant stands in for it and spares each table of a
    // batch the quantile's cost.
    if (level == kDefaultLevel) {
        return kZ95;
    }
    return NormalPointForLevel(level);
}

Limits WilsonInterval(double x, double n, double z) {
    // The interval of the complement is the mirror image, so the upper limit
    // is 1 minus the lower limit of n - x; both are free of cancellation.
    return {WilsonLower(x, n, z), 1 - WilsonLower(n - x, n, z)};
}

Limits NewcombeCombine(double p1, Limits w1, double p2, Limits w2) {
    const double difference = p1 - p2;
    const double below = SquareAddRoot(p1 - w1.lower, w2.upper - p2);
    const double above = SquareAddRoot(w1.upper - p1, p2 - w2.lower);
    return {difference - below, difference + above};
}

Limits NewcombeDifference(double x1, double n1, double x2, double n2, double z) {
    return NewcombeCombine(x1 / n1, WilsonInterval(x1, n1, z), x2 / n2, WilsonInterval(x2, n2, z));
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
    const auto square = [](double v) { return v * v; };
    const double agree = pa * square(1 - (r1 + c1) * w) + pd * square(1 - (r2 + c2) * w);
    const double disagree = w * w * (pb * square(c1 + r2) + pc * square(c2 + r1));
    const double mean = square(kappa - pe * w);
    // The sum is a variance and never negative; rounding can take a zero
    // (perfect agreement) a hair below.
    const double sum = std::max(0.0, agree + disagree - mean);
    return std::sqrt(sum) / ((1 - pe) * std::sqrt(n));
}

Limits LogScaleInterval(double ratio, double variance, double z) {
    const double se = std::sqrt(std::max(0.0, variance));
    const double logRatio = Log(ratio);
    return {Exp(logRatio - z * se), Exp(logRatio + z * se)};
}

Limits WoolfInterval(double a, double b, double c, double d, double z) {
    return LogScaleInterval((a * d) / (b * c), 1 / a + 1 / b + 1 / c + 1 / d, z);
}

}  // namespace kelvara
