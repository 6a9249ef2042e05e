// Second, independent computations for the paired comparison, written here
// from the definitions and not from the program's formulas.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "kelvara/paired.h"

namespace kelvara::paired_reference {

// Bisection of a sign change: `beyond(x)` is false at `inside`, true at
// `outside`.
inline double Bisect(double inside, double outside, const std::function<bool(double)>& beyond) {
    for (int i = 0; i < 300; ++i) {
        const double middle = (inside + outside) / 2;
        (beyond(middle) ? outside : inside) = middle;
    }
    return (inside + outside) / 2;
}

// The restricted maximum likelihood estimate of the probability q of the
// "test 1 only" cell when p2 - p1 = delta: the multinomial log likelihood
//   only2 ln(q + delta) + only1 ln q + rest ln(1 - 2q - delta)
// is concave in q, so its maximum is where its derivative changes sign,
// found by bisection over the q that keep every cell probability >= 0.
inline double RestrictedQ(double only1, double only2, double n, double delta) {
    const double rest = n - only1 - only2;
    const double low = std::max(0.0, -delta);
    const double high = (1 - delta) / 2;
    const auto slope = [&](double q) {
        double s = 0;
        s += only2 > 0 ? only2 / (q + delta) : 0;
        s += only1 > 0 ? only1 / q : 0;
        s -= rest > 0 ? 2 * rest / (1 - 2 * q - delta) : 0;
        return s;
    };
    return Bisect(low, high, [&](double q) { return slope(q) < 0; });
}

// Tango's score statistic at delta with the restricted estimate above.
inline double ScoreStatistic(double only1, double only2, double n, double delta) {
    const double q = RestrictedQ(only1, only2, n, delta);
    const double variance = n * (2 * q + delta * (1 - delta));
    return (only2 - only1 - n * delta) / std::sqrt(variance);
}

// The score interval: the deltas where |statistic| = z, by bisection.
inline Limits ScoreInterval(double only1, double only2, double n, double z) {
    const double estimate = (only2 - only1) / n;
    const double lower = estimate <= -1 ? -1.0 : Bisect(estimate, -1, [&](double d) {
        return ScoreStatistic(only1, only2, n, d) > z;
    });
    const double upper = estimate >= 1 ? 1.0 : Bisect(estimate, 1, [&](double d) {
        return ScoreStatistic(only1, only2, n, d) < -z;
    });
    return {lower, upper};
}

// Wilson's limits from the closed form of the score equation's roots.
inline Limits WilsonClosedForm(double x, double n, double z) {
    const double z2 = z * z;
    const double centre = 2 * x + z2;
    const double half = z * std::sqrt(z2 + 4 * x * (1 - x / n));
    return {(centre - half) / (2 * (n + z2)), (centre + half) / (2 * (n + z2))};
}

// Newcombe's method 10 for paired data, in his own orientation: the
// interval of p1 - p2 for the table A (both), B (1 only), C (2 only), D.
inline Limits NewcombeMethod10(double a, double b, double c, double d, double z) {
    const double n = a + b + c + d;
    const double p1 = (a + b) / n;
    const double p2 = (a + c) / n;
    const Limits w1 = WilsonClosedForm(a + b, n, z);
    const Limits w2 = WilsonClosedForm(a + c, n, z);
    const double product = (a + b) * (c + d) * (a + c) * (b + d);
    double phi = 0;
    if (product > 0) {
        double numerator = a * d - b * c;
        if (a * d > b * c) {
            numerator = std::max(a * d - b * c - n / 2, 0.0);
        }
        phi = numerator / std::sqrt(product);
    }
    const double dl =
        std::sqrt((p1 - w1.lower) * (p1 - w1.lower) - 2 * phi * (p1 - w1.lower) * (w2.upper - p2) +
                  (w2.upper - p2) * (w2.upper - p2));
    const double eu =
        std::sqrt((w1.upper - p1) * (w1.upper - p1) - 2 * phi * (w1.upper - p1) * (p2 - w2.lower) +
                  (p2 - w2.lower) * (p2 - w2.lower));
    return {p1 - p2 - dl, p1 - p2 + eu};
}

// P[Bin(m, 1/2) = k] from log-gamma.
inline double BinomialHalf(double m, double k) {
    return std::exp(std::lgamma(m + 1) - std::lgamma(k + 1) - std::lgamma(m - k + 1) -
                    m * std::log(2.0));
}

// A statistic of the eight counts.
using CellFunction = std::function<double(const std::array<double, kPairedCellCount>&)>;

// The delta method's variance for a sample from one multinomial of the
// eight cells, with the gradient by central differences on the proportions:
//   Var = (sum p g^2 - (sum p g)^2) / N,  g = d stat / d p.
inline double DeltaVariance(const CellFunction& stat,
                            const std::array<double, kPairedCellCount>& cells) {
    double n = 0;
    for (const double x : cells) {
        n += x;
    }
    std::array<double, kPairedCellCount> p{};
    for (std::size_t i = 0; i < kPairedCellCount; ++i) {
        p[i] = cells[i] / n;
    }
    double sumG = 0;
    double sumG2 = 0;
    for (std::size_t i = 0; i < kPairedCellCount; ++i) {
        const double h = 1e-6 * std::max(p[i], 1e-3);
        std::array<double, kPairedCellCount> up = p;
        std::array<double, kPairedCellCount> down = p;
        up[i] += h;
        down[i] -= h;
        const double g = (stat(up) - stat(down)) / (2 * h);
        sumG += p[i] * g;
        sumG2 += p[i] * g * g;
    }
    return (sumG2 - sumG * sumG) / n;
}

}  // namespace kelvara::paired_reference
