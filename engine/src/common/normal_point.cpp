// The normal point of a confidence level, rounded to the nearest double:
// Halley's method in double on a residual taken in double-double, from the
// error function's Taylor series near 0 and its continued fraction in the
// tail, until the correction no longer moves the double.
#include <cmath>
#include <limits>

#include "distributions.h"
#include "portable_math.h"

namespace kelvara {

namespace {

using detail::DoubleDouble;
using detail::ErfcFraction;
using detail::ErfSeries;

constexpr DoubleDouble kOneOverSqrt2{0.7071067811865476, -4.833646656726457e-17};
constexpr double kSqrtTwoOverPi = 0.7978845608028654;
// Below this point z, erf(z / sqrt 2) is the quantity solved for; above it
// erfc(z / sqrt 2), whose value the series would lose.
constexpr double kTailPoint = 4;

// erf(z / sqrt 2) - level below the tail point, erfc(z / sqrt 2) - (1 - level)
// above it (the sign then turned so that it rises with z); level >= 1/2 in
// the tail, where 1 - level is exact.
DoubleDouble Residual(double z, double level) {
    const DoubleDouble x = kOneOverSqrt2 * z;
    if (z <= kTailPoint) {
        return ErfSeries(x) - DoubleDouble{level, 0};
    }
    return DoubleDouble{1 - level, 0} - ErfcFraction(x);
}

// A first guess within about 1e-3: the rational approximation of
// Abramowitz and Stegun 26.2.23 to the upper point of the tail (1 - level) / 2.
double FirstGuess(double level) {
    const double tail = (1 - level) / 2;
    const double t = std::sqrt(-2 * Log(tail));
    return t - (2.515517 + t * (0.802853 + t * 0.010328)) /
                   (1 + t * (1.432788 + t * (0.189269 + t * 0.001308)));
}

}  // namespace

double NormalPointNearest(double level) {
    if (!(level > 0 && level < 1)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // Near 0, z = sqrt(pi / 2) level (1 + pi level^2 / 12 + ...).
    double z = level < 1e-3 ? level / kSqrtTwoOverPi : FirstGuess(level);
    double previous = -1;
    for (int i = 0; i < 40; ++i) {
        // Halley's step: the residual r rises with slope phi and curvature
        // -z phi, so the root is near z - (r / phi) / (1 + z r / (2 phi)).
        const double slope = kSqrtTwoOverPi * Exp(-(z * z) / 2);
        const DoubleDouble residual = Residual(z, level);
        const double newton = (residual.hi + residual.lo) / slope;
        const double step = -newton / (1 + z * newton / 2);
        const double next = z + step;  // the double nearest z + step
        if (next == z || next == previous) {
            // A step below half a unit in the last place, or one that goes
            // back and forth between two doubles: the nearer of the two.
            if (next != z && std::fabs(step) > std::fabs(next - z) / 2) {
                return next;
            }
            return z;
        }
        previous = z;
        z = next;
    }
    return z;
}

}  // namespace kelvara
