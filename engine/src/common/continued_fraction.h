// The modified Lentz method for a continued fraction
//   a1 / (b1 + a2 / (b2 + a3 / (b3 + ...))),
// one term at a time: the value so far, and the factor the last term moved
// it by, whose distance from 1 tells when to stop.
#pragma once

#include <cmath>
#include <limits>

namespace kelvara::detail {

class LentzFraction {
  public:
    // The fraction a1 / b1 before any further term.
    LentzFraction(double a1, double b1) : d_(1 / Guard(b1)), value_(a1 * d_) {}

    // Takes the term a / (b + ...) and returns the factor it moved the value by.
    double Step(double a, double b) {
        d_ = 1 / Guard(b + a * d_);
        c_ = Guard(b + a / c_);
        const double factor = c_ * d_;
        value_ *= factor;
        return factor;
    }

    double Value() const { return value_; }

  private:
    // A zero denominator is moved off zero, as the method prescribes.
    static double Guard(double x) { return std::fabs(x) < 1e-300 ? 1e-300 : x; }

    double c_ = std::numeric_limits<double>::infinity();
    double d_;
    double value_;
};

}  // namespace kelvara::detail
