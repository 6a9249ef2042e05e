// Post-test probabilities written from Bayes' theorem on the counts, for the
// tests to check the program against.
#pragma once

namespace kelvara::reference {

// P(disorder | positive) and P(disorder | negative) at pre-test probability
// p, from sensitivity a / (a + c) and specificity d / (b + d).
struct BayesProbabilities {
    double positive;
    double negative;
};

inline BayesProbabilities ByBayes(double a, double b, double c, double d, double p) {
    const double sens = a / (a + c);
    const double spec = d / (b + d);
    return {p * sens / (p * sens + (1 - p) * (1 - spec)),
            p * (1 - sens) / (p * (1 - sens) + (1 - p) * spec)};
}

// The probability p with its odds multiplied by `ratio`.
inline double WithRatio(double p, double ratio) {
    const double odds = p / (1 - p) * ratio;
    return odds / (1 + odds);
}

}  // namespace kelvara::reference
