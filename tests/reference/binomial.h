// The binomial distribution enumerated term by term, and the exact plan's
// power from it, for the tests to check the program against.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelvara::reference {

// P(X = k) for X binomial(n, p), from the log of the binomial coefficient.
inline double BinomialProbability(std::int64_t n, std::int64_t k, double p) {
    if (k < 0 || k > n) {
        return 0;
    }
    const long double logCoefficient = std::lgamma(static_cast<long double>(n) + 1) -
                                       std::lgamma(static_cast<long double>(k) + 1) -
                                       std::lgamma(static_cast<long double>(n - k) + 1);
    return static_cast<double>(std::exp(logCoefficient + k * std::log(static_cast<long double>(p)) +
                                        (n - k) * std::log1p(-static_cast<long double>(p))));
}

// P(X >= x), summed term by term.
inline double BinomialUpperTail(std::int64_t n, std::int64_t x, double p) {
    long double sum = 0;
    for (std::int64_t k = std::max<std::int64_t>(x, 0); k <= n; ++k) {
        sum += BinomialProbability(n, k, p);
    }
    return static_cast<double>(sum);
}

// The least x whose Clopper-Pearson lower limit lies above p0: the limit lies
// above p0 exactly when P(X >= x | p0) < alpha / 2, the tail growing with p.
// The tail is summed from x = n down. n + 1 when no x out of n clears it.
inline std::int64_t LeastClearing(std::int64_t n, double p0, double level) {
    long double tail = 0;
    std::int64_t least = n + 1;
    for (std::int64_t x = n; x >= 0; --x) {
        tail += BinomialProbability(n, x, p0);
        if (!(tail < (1 - level) / 2)) {
            break;
        }
        least = x;
    }
    return least;
}

// The probability, when the true proportion is `expected`, that the lower
// limit of n patients' exact interval at `level` lies above `minimum`.
inline double ExactPowerByEnumeration(std::int64_t n, double expected, double minimum,
                                      double level) {
    return BinomialUpperTail(n, LeastClearing(n, minimum, level), expected);
}

}  // namespace kelvara::reference
