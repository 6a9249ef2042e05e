#include <cmath>

#include "portable_math.h"

namespace kelvara {

namespace {

// pi/2 in three parts, the first two with their last bits zero, so that k
// times them is exact for the quadrant numbers k of the angles we reduce.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624879595063154e-21;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;

// The Taylor series of sin r - r and cos r - (1 - r^2/2) on |r| <= pi/4,
// far enough that the first term left out is below 1e-17 of the sum.
double SinKernel(double r) {
    const double z = r * r;
    const double p =
        -1.0 / 6 +
        z * (1.0 / 120 +
             z * (-1.0 / 5040 +
                  z * (1.0 / 362880 +
                       z * (-1.0 / 39916800 +
                            z * (1.0 / 6227020800 +
                                 z * (-1.0 / 1307674368000 + z * (1.0 / 355687428096000)))))));
    return r + r * z * p;
}

double CosKernel(double r) {
    const double z = r * r;
    const double p =
        1.0 / 24 +
        z * (-1.0 / 720 +
             z * (1.0 / 40320 +
                  z * (-1.0 / 3628800 +
                       z * (1.0 / 479001600 +
                            z * (-1.0 / 87178291200 +
                                 z * (1.0 / 20922789888000 + z * (-1.0 / 6402373705728000)))))));
    const double half = z / 2;
    const double w = 1 - half;
    // 1 - z/2 rounded, with what its rounding lost added back.
    return w + (((1 - w) - half) + z * z * p);
}

}  // namespace

CosSin CosSinOf(double t) {
    if (!std::isfinite(t)) {
        return {std::nan(""), std::nan("")};
    }
    const double k = std::nearbyint(t * kTwoOverPi);
    const double r = ((t - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
    const double s = SinKernel(r);
    const double c = CosKernel(r);
    switch (static_cast<long long>(std::fmod(k, 4.0) + 4) % 4) {
        case 0:
            return {c, s};
        case 1:
            return {-s, c};
        case 2:
            return {-c, -s};
        default:
            return {s, -c};
    }
}

}  // namespace kelvara
