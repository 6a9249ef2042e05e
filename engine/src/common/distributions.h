// The normal and beta distributions the intervals and tests rest on, in
// plain double (double-double where a result needs more) and the engine's own
// elementary functions, so that every platform gives the same bits.
#pragma once

namespace kelvara {

// The double nearest the two-sided normal point of a level 0 < level < 1,
// the (1 + level) / 2 quantile of the standard normal distribution (the
// nearest but in a case within about 1e-15 of a unit in the last place of
// a tie). Not-a-number for any other level.
double NormalPointNearest(double level);

// x^a (1 - x)^b / B(a, b) for 0 <= x <= 1, a, b >= 1/2, to about 1e-14
// relative times the size of its logarithm, however large a and b.
double BetaPowerTerm(double x, double a, double b);
// The regularized incomplete beta function I_x(a, b), the distribution
// function of beta(a, b) at x, for a, b >= 1/2.
double BetaLowerTail(double x, double a, double b);
// The x at which I_x(a, b) = tail, for 0 < tail < 1 and a, b >= 1/2,
// searched from `start` (any point in (0, 1); the nearer the fewer steps).
double BetaQuantile(double a, double b, double tail, double start);

}  // namespace kelvara
