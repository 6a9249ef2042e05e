#include "portable_math.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "continued_fraction.h"
#include "double_double.h"

namespace kelvara {

namespace {

using detail::DoubleDouble;
using detail::TwoProduct;
using detail::TwoSum;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// log 2 in two parts: the first has its last 21 bits zero, so that k times
// it is exact for every exponent k of a double.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kLog2e = 1.44269504088896338700e+00;
constexpr double kHalfLog2Pi = 0.91893853320467274178;  // log(2 pi) / 2
constexpr double kSqrtPi = 1.7724538509055160273;
constexpr DoubleDouble kTwoOverSqrtPi{1.1283791670955126, 1.533545961316588e-17};
constexpr DoubleDouble kOneOverSqrtPi{0.5641895835477563, 7.66772980658294e-18};
constexpr DoubleDouble kLn2{0.6931471805599453, 2.3190468138462996e-17};

// 2^k as a double, for -1022 <= k <= 1023.
double PowerOfTwo(int k) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

// y 2^k, with one rounding however small the result.
double Scale(double y, int k) {
    if (k > 1023) {
        return y * PowerOfTwo(1023) * PowerOfTwo(k - 1023);
    }
    if (k >= -1021) {
        return y * PowerOfTwo(k);
    }
    // A subnormal result: the first product is exact, the second rounds.
    return y * PowerOfTwo(k + 54) * PowerOfTwo(-54);
}

// e^r - 1 for |r| <= 0.35: its Taylor series to the 14th power, whose
// remainder is below 1e-17 relative there, as r + r^2 p(r) with
// p(r) = sum of r^k / (k + 2)! for k = 0 to 12, evaluated by Estrin's scheme
// (pairs, then pairs of pairs): the same terms as Horner's rule in a quarter
// of its chain of dependent steps.
double Expm1Kernel(double r) {
    constexpr double a[13] = {1.0 / 2,          1.0 / 6,           1.0 / 24,
                              1.0 / 120,        1.0 / 720,         1.0 / 5040,
                              1.0 / 40320,      1.0 / 362880,      1.0 / 3628800,
                              1.0 / 39916800,   1.0 / 479001600,   1.0 / 6227020800,
                              1.0 / 87178291200};
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double r8 = r4 * r4;
    const double low = (a[0] + a[1] * r) + (a[2] + a[3] * r) * r2 +
                       ((a[4] + a[5] * r) + (a[6] + a[7] * r) * r2) * r4;
    const double high = (a[8] + a[9] * r) + (a[10] + a[11] * r) * r2 + a[12] * r4;
    return r + r2 * (low + high * r8);
}

// Splits x > 0 (finite) into f and k with x = (1 + f) 2^k, sqrt(1/2) <= 1 + f < sqrt(2).
void SplitForLog(double x, double& f, int& k) {
    k = 0;
    if (x < std::numeric_limits<double>::min()) {
        x *= 18014398509481984.0;  // 2^54
        k = -54;
    }
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    k += static_cast<int>(bits >> 52) - 1023;
    double m = std::bit_cast<double>((bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);
    if (m > 1.4142135623730951) {
        m /= 2;
        ++k;
    }
    f = m - 1;  // exact
}

// log(1 + f) - f + f^2/2 ... in the form log(1 + f) = f - (h - s (h + R)),
// h = f^2 / 2, s = f / (2 + f), R = 2 (s^2/3 + s^4/5 + ...); returns
// h - s (h + R), for sqrt(1/2) - 1 <= f < sqrt(2) - 1 (|s| < 0.172). R's
// series to s^24 by Estrin's scheme in z = s^2.
double LogKernelCorrection(double f) {
    const double s = f / (2 + f);
    const double z = s * s;
    constexpr double c[12] = {2.0 / 3,  2.0 / 5,  2.0 / 7,  2.0 / 9,  2.0 / 11, 2.0 / 13,
                              2.0 / 15, 2.0 / 17, 2.0 / 19, 2.0 / 21, 2.0 / 23, 2.0 / 25};
    const double z2 = z * z;
    const double z4 = z2 * z2;
    const double z8 = z4 * z4;
    const double low = (c[0] + c[1] * z) + (c[2] + c[3] * z) * z2 +
                       ((c[4] + c[5] * z) + (c[6] + c[7] * z) * z2) * z4;
    const double high = (c[8] + c[9] * z) + (c[10] + c[11] * z) * z2;
    const double r = (low + high * z8) * z;
    const double h = f * f / 2;
    return h - s * (h + r);
}

// The Stirling series of the error of Stirling's formula, for z >= 10:
// the sum of B_2k / (2k (2k - 1) z^(2k - 1)) to k = 8.
double StirlingSeries(double z) {
    const double w = 1 / (z * z);
    const double coefficients[] = {-3617.0 / 122400, 1.0 / 156,  -691.0 / 360360, 1.0 / 1188,
                                   -1.0 / 1680,      1.0 / 1260, -1.0 / 360};
    double p = 0;
    for (const double c : coefficients) {
        p = (p + c) * w;
    }
    return (1.0 / 12 + p) / z;
}

// The series of P(a, x): e^-x x^a / Gamma(a + 1) (1 + x/(a+1) + x^2/((a+1)(a+2)) + ...).
double GammaPSeries(double a, double x) {
    double term = 1;
    double sum = 1;
    for (int n = 1; n < 100000; ++n) {
        term *= x / (a + n);
        sum += term;
        if (term < sum * 1e-17) {
            break;
        }
    }
    return sum * Exp(a * Log(x) - x - LogGamma(a + 1));
}

// Q(a, x) from its continued fraction (modified Lentz), for x > a + 1.
double GammaQFraction(double a, double x) {
    // 1 / (x + 1 - a + (-1 (1 - a)) / (x + 3 - a + (-2 (2 - a)) / (x + 5 - a + ...))).
    detail::LentzFraction fraction(1, x + 1 - a);
    for (int i = 1; i < 100000; ++i) {
        if (std::fabs(fraction.Step(-i * (i - a), x + 1 - a + 2 * i) - 1) < 1e-16) {
            break;
        }
    }
    return Exp(a * Log(x) - x - LogGamma(a)) * fraction.Value();
}

// e^y for -40 <= y <= 0 in double-double: y = k log 2 + r, |r| <= 0.35,
// and e^r from its Taylor series to 1e-33.
DoubleDouble ExpDoubleDouble(DoubleDouble y) {
    const double k = std::floor(y.hi / kLn2.hi + 0.5);
    const DoubleDouble r = y - kLn2 * k;
    DoubleDouble sum{1, 0};
    DoubleDouble term{1, 0};
    for (int n = 1; n < 40; ++n) {
        term = term * r / static_cast<double>(n);
        sum = sum + term;
        if (std::fabs(term.hi) < 1e-34) {
            break;
        }
    }
    const double scale = std::ldexp(1.0, static_cast<int>(k));  // exact: 2^k is a normal double
    return {sum.hi * scale, sum.lo * scale};
}

}  // namespace

namespace detail {

// erf(x) for 0 <= x <= 3, from sum (-1)^n x^(2n+1) / (n! (2n+1)): the
// largest term is below e^(x^2) < 1e4, so some 28 of the 32 digits remain.
DoubleDouble ErfSeries(DoubleDouble x) {
    const DoubleDouble square = x * x;
    DoubleDouble power = x;  // (-1)^n x^(2n+1) / n!
    DoubleDouble sum = x;
    for (int n = 1; n < 200; ++n) {
        power = -(power * square) / static_cast<double>(n);
        const DoubleDouble term = power / static_cast<double>(2 * n + 1);
        sum = sum + term;
        if (std::fabs(term.hi) < 1e-34 * std::fabs(sum.hi)) {
            break;
        }
    }
    return sum * kTwoOverSqrtPi;
}

// erfc(x) for 2.8 <= x <= 6 from Laplace's continued fraction,
// erfc(x) = e^(-x^2) / sqrt(pi) / (x + (1/2) / (x + 1 / (x + (3/2) / (x + ...)))),
// taken from its 160th term back, past where it settles to 1e-32 there.
DoubleDouble ErfcFraction(DoubleDouble x) {
    DoubleDouble t = x;
    for (int k = 160; k >= 1; --k) {
        t = x + DoubleDouble{k / 2.0, 0} / t;
    }
    return ExpDoubleDouble(-(x * x)) * kOneOverSqrtPi / t;
}

}  // namespace detail

double Exp(double x) {
    if (std::isnan(x)) {
        return x;
    }
    if (x > 709.782712893384) {
        return kInf;
    }
    if (x < -745.1332191019412) {
        return 0;
    }
    const double k = std::floor(x * kLog2e + 0.5);
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;
    return Scale(1 + Expm1Kernel(r), static_cast<int>(k));
}

double Expm1(double x) {
    if (std::isnan(x)) {
        return x;
    }
    if (std::fabs(x) <= 0.34) {
        return Expm1Kernel(x);
    }
    if (x > 709.782712893384) {
        return kInf;
    }
    if (x < -40) {
        return -1;
    }
    const double k = std::floor(x * kLog2e + 0.5);
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;
    const double e = Expm1Kernel(r);
    const double scale = Scale(1, static_cast<int>(k));
    return scale * e + (scale - 1);  // 2^k (e + 1) - 1
}

double Log(double x) {
    if (std::isnan(x) || x < 0) {
        return kNaN;
    }
    if (x == 0) {
        return -kInf;
    }
    if (x == kInf) {
        return x;
    }
    double f = 0;
    int k = 0;
    SplitForLog(x, f, k);
    const double dk = k;
    return dk * kLn2Hi - ((LogKernelCorrection(f) - dk * kLn2Lo) - f);
}

double Log1p(double x) {
    if (std::isnan(x) || x < -1) {
        return kNaN;
    }
    if (x == -1) {
        return -kInf;
    }
    if (x == kInf) {
        return x;
    }
    if (x > -0.2928932188134524 && x < 0.41421356237309503) {
        return x - LogKernelCorrection(x);  // 1 + x in [sqrt(1/2), sqrt(2)): f = x exactly
    }
    // 1 + x = u + c exactly; log(u + c) = log u + log(1 + c/u), with c/u
    // below a unit in the last place.
    const DoubleDouble sum = TwoSum(1, x);
    return Log(sum.hi) + sum.lo / sum.hi;
}

double Log1pMinusX(double x) {
    if (x > -0.3 && x < 0.5) {
        // log(1 + x) = 2 (s + s^3/3 + s^5/5 + ...) with s = x / (2 + x), and
        // x - 2s = s x: the difference is -s x + 2 s^3 (1/3 + s^2/5 + ...).
        const double s = x / (2 + x);
        const double z = s * s;
        constexpr double kCoefficients[] = {1.0 / 27, 1.0 / 25, 1.0 / 23, 1.0 / 21, 1.0 / 19,
                                            1.0 / 17, 1.0 / 15, 1.0 / 13, 1.0 / 11, 1.0 / 9,
                                            1.0 / 7,  1.0 / 5,  1.0 / 3};
        double r = 0;
        for (const double c : kCoefficients) {
            r = r * z + c;
        }
        return 2 * s * z * r - s * x;
    }
    return Log1p(x) - x;
}

double IntegerPower(double x, int n) {
    DoubleDouble power{x, 0};
    for (int i = 1; i < n; ++i) {
        power = power * x;
    }
    return power.hi + power.lo;
}

double LogGamma(double x) {
    if (std::isnan(x) || x <= 0) {
        return kNaN;
    }
    if (x == kInf) {
        return x;
    }
    if (x >= 10) {
        return (x - 0.5) * Log(x) - x + kHalfLog2Pi + StirlingSeries(x);
    }
    // log Gamma(x) = log Gamma(x + m) - log(x (x + 1) ... (x + m - 1)).
    double product = 1;
    double z = x;
    while (z < 10) {
        product *= z;
        z += 1;
    }
    return (z - 0.5) * Log(z) - z + kHalfLog2Pi + StirlingSeries(z) - Log(product);
}

double StirlingError(double z) {
    // delta(z) = delta(z + 1) + (z + 1/2) log(1 + 1/z) - 1, each step's term
    // near 1/(12 z^2) and exact to a few units of 1e-16.
    double sum = 0;
    while (z < 10) {
        const double t = 1 / z;
        sum += (z + 0.5) * Log1pMinusX(t) + (0.5 * t);
        z += 1;
    }
    return sum + StirlingSeries(z);
}

double Erfc(double x) {
    if (std::isnan(x)) {
        return x;
    }
    if (x < 0) {
        return 2 - Erfc(-x);
    }
    // 1 - erf(x) below 1, with erf(x) in double-double; beyond, Laplace's
    // continued fraction (200 terms settle it to 5e-17 from 1 on, 64 from 2
    // on), taken from its end back, which keeps its rounding errors from
    // adding up:
    // erfc(x) = e^(-x^2) / sqrt(pi) / (x + (1/2) / (x + 1 / (x + (3/2) / ...))).
    if (x < 1) {
        const DoubleDouble value = DoubleDouble{1, 0} - detail::ErfSeries({x, 0});
        return value.hi + value.lo;
    }
    if (x > 27.3) {
        return 0;
    }
    double t = x;
    for (int k = x < 2 ? 200 : 64; k >= 1; --k) {
        t = x + (k / 2.0) / t;
    }
    // e^(-x^2) with x^2 = hi + lo exactly: e^(-hi) (1 - lo).
    const DoubleDouble square = TwoProduct(x, x);
    return Exp(-square.hi) * (1 - square.lo) / kSqrtPi / t;
}

double GammaP(double a, double x) {
    if (std::isnan(a) || std::isnan(x) || !(a > 0) || x < 0) {
        return kNaN;
    }
    if (x == 0) {
        return 0;
    }
    return x < a + 1 ? GammaPSeries(a, x) : 1 - GammaQFraction(a, x);
}

double GammaQ(double a, double x) {
    if (std::isnan(a) || std::isnan(x) || !(a > 0) || x < 0) {
        return kNaN;
    }
    if (x == 0) {
        return 1;
    }
    return x < a + 1 ? 1 - GammaPSeries(a, x) : GammaQFraction(a, x);
}

}  // namespace kelvara
