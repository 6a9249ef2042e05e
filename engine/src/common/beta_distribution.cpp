// The beta distribution function and its quantiles in double at any count
// up to 2^53. The power term x^a (1 - x)^b / B(a, b) is taken in the form of
// Loader's saddle-point expansion: with x0 = a / (a + b) and
// d = (a + b) x - a, its logarithm is
//   a L(d / a) + b L(-d / b) + log(a b / (a + b)) / 2 - log(2 pi) / 2
//     + S(a + b) - S(a) - S(b),
// L(t) = log(1 + t) - t and S Stirling's error, whose terms never cancel, so
// it is exact to about its own size times 1e-16 where a log x + b log(1 - x)
// would lose a times 1e-16. The distribution function is that term times the
// continued fraction of the incomplete beta function (Lentz), and the
// quantile Newton's method on it in logarithms, kept within a bracket.
#include <algorithm>
#include <cmath>
#include <limits>

#include "continued_fraction.h"
#include "distributions.h"
#include "double_double.h"
#include "portable_math.h"

namespace kelvara {

namespace {

using detail::DoubleDouble;
using detail::TwoProduct;
using detail::TwoSum;

constexpr double kHalfLog2Pi = 0.91893853320467274178;  // log(2 pi) / 2

// a L(d / a) = a log(1 + d / a) - d, with d in double-double: near
// d = -a the logarithm takes 1 + d / a from a + d, which d rounded to a
// double would lose.
double ScaledDeviance(double a, DoubleDouble d) {
    const double t = (d.hi + d.lo) / a;
    if (t > -0.3 && t < 0.5) {
        return a * Log1pMinusX(t);
    }
    const DoubleDouble sum = DoubleDouble{a, 0} + d;
    return a * Log((sum.hi + sum.lo) / a) - (d.hi + d.lo);
}

// log of x^a (1 - x)^b / B(a, b), 0 < x < 1.
double LogPowerTerm(double x, double a, double b) {
    // d = x (a + b) - a, exactly enough: a + b and x times it in double-double.
    const DoubleDouble total = TwoSum(a, b);
    const DoubleDouble d =
        TwoProduct(x, total.hi) + DoubleDouble{x * total.lo, 0} - DoubleDouble{a, 0};
    const double deviance = ScaledDeviance(a, d) + ScaledDeviance(b, -d);
    const double stirling = StirlingError(total.hi) - StirlingError(a) - StirlingError(b);
    return deviance + 0.5 * Log(a / total.hi * b) - kHalfLog2Pi + stirling;
}

// The continued fraction of I_x(a, b) = term * fraction / a (Lentz's method),
// which settles quickly for x below about (a + 1) / (a + b + 2).
double BetaFraction(double x, double a, double b) {
    // 1 / (1 + d1 / (1 + d2 / (1 + ...))) with d(2m+1) = -(a + m)(a + b + m) x /
    // ((a + 2m)(a + 2m + 1)) and d(2m) = m (b - m) x / ((a + 2m - 1)(a + 2m)).
    detail::LentzFraction fraction(1, 1);
    fraction.Step(-(a + b) * x / (a + 1), 1);
    for (int m = 1; m < 100000000; ++m) {
        const double m2 = 2.0 * m;
        fraction.Step(m * (b - m) * x / ((a - 1 + m2) * (a + m2)), 1);
        const double factor =
            fraction.Step(-(a + m) * (a + b + m) * x / ((a + m2) * (a + 1 + m2)), 1);
        if (std::fabs(factor - 1) < 2e-16) {
            break;
        }
    }
    return fraction.Value();
}

struct TailAndDensity {
    double tail = 0;     // I_x(a, b)
    double density = 0;  // the beta density at x
};

TailAndDensity Evaluate(double x, double a, double b) {
    const double term = Exp(LogPowerTerm(x, a, b));
    const double density = term / x / (1 - x);
    if (x * (a + b + 2) < a + 1) {
        return {term * BetaFraction(x, a, b) / a, density};
    }
    return {1 - term * BetaFraction(1 - x, b, a) / b, density};
}

}  // namespace

double BetaPowerTerm(double x, double a, double b) {
    if (x <= 0 || x >= 1) {
        return 0;
    }
    return Exp(LogPowerTerm(x, a, b));
}

double BetaLowerTail(double x, double a, double b) {
    if (std::isnan(x)) {
        return x;
    }
    if (x <= 0) {
        return 0;
    }
    if (x >= 1) {
        return 1;
    }
    return Evaluate(x, a, b).tail;
}

double BetaQuantile(double a, double b, double tail, double start) {
    if (!(tail > 0 && tail < 1) || !(a > 0) || !(b > 0)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // Newton's method on log I_x = log tail in log x, where the lower tail
    // is nearly a power of x: x <- x exp((log tail - log I) I / (x f)).
    // The bracket [low, high] holds the root; a step that leaves it halves it.
    double low = 0;
    double high = 1;
    double x = std::clamp(start, 1e-300, 1 - 1e-16);
    const double logTail = Log(tail);
    for (int i = 0; i < 200; ++i) {
        const TailAndDensity at = Evaluate(x, a, b);
        (at.tail < tail ? low : high) = x;
        if (!(at.tail > 0) || !(at.density > 0)) {
            // Far out in a tail the density underflows: halve the bracket
            // (in logarithms while it spans orders of magnitude).
            x = low > 0 && high < 2 * low ? low + (high - low) / 2
                                          : std::sqrt(std::max(low, 1e-300) * high);
            continue;
        }
        const double change = (logTail - Log(at.tail)) * at.tail / (x * at.density);
        double next = x + x * Expm1(std::clamp(change, -50.0, 50.0));
        if (!(next > low && next < high)) {
            next = low > 0 ? std::sqrt(low * high) : high / 1024;
            if (next == low || next == high) {
                next = low + (high - low) / 2;
            }
        }
        if (std::fabs(next - x) <= 2.3e-16 * x || next == low || next == high) {
            return next;
        }
        x = next;
    }
    return x;
}

}  // namespace kelvara
