// The elementary functions the engine's results depend on, written here
// from the four basic operations and the square root, which IEEE 754 rounds
// alike on every platform: the C libraries' own (glibc natively, wasi-libc in
// WebAssembly) differ from one another in the last bit now and then, and a
// report is to be the same to the byte wherever it is made. Each is within
// about a unit in the last place of the true value.
#pragma once

#include "double_double.h"

namespace kelvara {

double Exp(double x);
double Log(double x);
double Log1p(double x);
double Expm1(double x);
// log(1 + x) - x, without the cancellation of the difference near 0.
double Log1pMinusX(double x);
// x^n for a whole n >= 1, correctly rounded but for a near tie: the product
// carried in double-double and rounded once.
double IntegerPower(double x, int n);
// The complementary error function, to about 1e-15 relative.
double Erfc(double x);
// log(Gamma(x)) for x > 0.
double LogGamma(double x);
// The error of Stirling's formula for log Gamma(z), z >= 1/2:
// LogGamma(z) - ((z - 1/2) log z - z + log(2 pi) / 2), to about 1e-15
// absolute.
double StirlingError(double z);
// The regularized incomplete gamma functions P(a, x) and Q(a, x) = 1 - P,
// for a > 0, x >= 0.
double GammaP(double a, double x);
double GammaQ(double a, double x);

// cos t and sin t, for |t| up to about 1e6 (the angles of the pictures'
// regions and ellipses), within a unit or two in the last place.
struct CosSin {
    double cos = 1;
    double sin = 0;
};
CosSin CosSinOf(double t);

namespace detail {

// erf(x) for 0 <= x <= 3 in double-double, to about 1e-28.
DoubleDouble ErfSeries(DoubleDouble x);
// erfc(x) for 2.8 <= x <= 6 in double-double, to about 1e-30 relative.
DoubleDouble ErfcFraction(DoubleDouble x);

}  // namespace detail

}  // namespace kelvara
