// The interval methods every analysis builds on: the interval of one
// proportion (five methods), Newcombe's difference of two independent
// proportions, the log method for a ratio, Woolf's for an odds ratio, and
// kappa's standard error; with the normal point of a confidence level.
// Plain C++, no Qt.
#pragma once

namespace kelvara {

// The two-sided point of the standard normal distribution at the level 0.95
// (the double, 0.94999999999999995559...): the double nearest its quantile
// 1.95996398454005385560... ZForLevel(0.95) gives this very double.
inline constexpr double kZ95 = 1.9599639845400538;
// The confidence level unless one is chosen.
inline constexpr double kDefaultLevel = 0.95;

// How the interval of a proportion x out of n is formed.
enum class ProportionMethod {
    Wilson,        // Wilson's score interval (1927)
    WilsonCC,      // the same with continuity correction (Newcombe 1998, method 4)
    Exact,         // Clopper and Pearson (1934), from the beta quantiles
    Jeffreys,      // the beta(x + 1/2, n - x + 1/2) quantiles; 0 at x = 0, 1 at x = n
    AgrestiCoull,  // Agresti and Coull (1998), adding z^2 / 2 to x and n - x
};

struct Limits {
    double lower = 0;
    double upper = 0;
};

// A confidence level is a number strictly between 0 and 1.
bool IsValidLevel(double level);
// The two-sided normal point of a level: the (1 + level) / 2 quantile of the
// standard normal distribution, rounded to the nearest double. Not-a-number
// for a level that is not valid.
double NormalPointForLevel(double level);
// The same, with kZ95 (the very same double) at the default level without
// the cost of computing it: what the intervals use.
double ZForLevel(double level);
// The probability outside the interval on each side, (1 - level) / 2.
double TailForLevel(double level);

// The lower limit of x successes out of n (0 <= x <= n, n > 0) by `method`,
// with z = ZForLevel(level) and tail = TailForLevel(level). Every method
// gives the interval of n - x as the mirror image of that of x, so the upper
// limit of x is 1 - ProportionLowerLimit(n - x). Wilson-cc and Agresti-Coull
// are clipped to [0, 1].
double ProportionLowerLimit(ProportionMethod method, double x, double n, double z, double tail);

// The interval of x out of n by `method` at `level` (valid).
Limits ProportionLimits(ProportionMethod method, double x, double n, double level);

// Wilson score interval of x successes out of n (0 <= x <= n, n > 0).
Limits WilsonInterval(double x, double n, double z = kZ95);

// Newcombe's hybrid score interval (his method 10) for p1 - p2 of two
// independent proportions from their own limits w1 and w2: the square-and-add
// of the distances from each estimate to its limits.
Limits NewcombeCombine(double p1, Limits w1, double p2, Limits w2);
// The same with Wilson's limits of p1 = x1 / n1 and p2 = x2 / n2 (n1, n2 > 0).
Limits NewcombeDifference(double x1, double n1, double x2, double n2, double z = kZ95);

// exp(log ratio -+ z sqrt(variance)): the log method's interval of a ratio
// whose logarithm has that variance (Simel, Samsa and Matchar 1991 for a
// ratio of two independent proportions, with variance 1/x1 - 1/n1 + 1/x2 -
// 1/n2; Woolf's for an odds ratio, with the sum of the cells' reciprocals).
Limits LogScaleInterval(double ratio, double variance, double z);
// Woolf's logit interval of the odds ratio ad / bc (every cell above 0).
Limits WoolfInterval(double a, double b, double c, double d, double z);

// Standard error of kappa for a 2 x 2 table without the hypothesis of no
// agreement (Fleiss, Cohen and Everitt 1969). N > 0 and chance agreement < 1.
double KappaStandardError(double a, double b, double c, double d);

// sqrt(x^2 + y^2) from the four basic operations and the square root, which
// every platform rounds alike (std::hypot's last bit differs between C
// libraries). For differences of proportions, far from overflow.
double SquareAddRoot(double x, double y);

}  // namespace kelvara
