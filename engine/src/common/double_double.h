// Double-double arithmetic: a number held as the unevaluated sum of two
// doubles, hi + lo with |lo| at most half a unit in the last place of hi,
// good to about 106 bits. Built from the four basic operations alone
// (Dekker's splitting, no fused multiply-add), each of which IEEE 754 rounds
// alike on every platform, so the results are the same to the bit wherever
// the engine runs.
#pragma once

namespace kelvara::detail {

struct DoubleDouble {
    double hi = 0;
    double lo = 0;
};

// a + b exactly, as the rounded sum and its error (Knuth's two-sum).
inline DoubleDouble TwoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    const double err = (a - (s - bb)) + (b - bb);
    return {s, err};
}

// a + b exactly when |a| >= |b| (or a is 0).
inline DoubleDouble QuickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a * b exactly, as the rounded product and its error (Dekker). The
// operands are split into halves of 26 bits; |a|, |b| below 1e300.
inline DoubleDouble TwoProduct(double a, double b) {
    constexpr double kSplitter = 134217729.0;  // 2^27 + 1
    const double p = a * b;
    const double ta = kSplitter * a;
    const double ahi = ta - (ta - a);
    const double alo = a - ahi;
    const double tb = kSplitter * b;
    const double bhi = tb - (tb - b);
    const double blo = b - bhi;
    const double err = ((ahi * bhi - p) + ahi * blo + alo * bhi) + alo * blo;
    return {p, err};
}

inline DoubleDouble operator+(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble s = TwoSum(a.hi, b.hi);
    const DoubleDouble t = TwoSum(a.lo, b.lo);
    const DoubleDouble u = QuickTwoSum(s.hi, s.lo + t.hi);
    return QuickTwoSum(u.hi, u.lo + t.lo);
}

inline DoubleDouble operator-(DoubleDouble a) {
    return {-a.hi, -a.lo};
}

inline DoubleDouble operator-(DoubleDouble a, DoubleDouble b) {
    return a + (-b);
}

inline DoubleDouble operator*(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble p = TwoProduct(a.hi, b.hi);
    return QuickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline DoubleDouble operator*(DoubleDouble a, double b) {
    const DoubleDouble p = TwoProduct(a.hi, b);
    return QuickTwoSum(p.hi, p.lo + a.lo * b);
}

inline DoubleDouble operator/(DoubleDouble a, DoubleDouble b) {
    // A quotient in double, then one correction from the exact remainder.
    const double q1 = a.hi / b.hi;
    const DoubleDouble r = a - b * q1;
    const double q2 = r.hi / b.hi;
    const DoubleDouble r2 = r - b * q2;
    const double q3 = r2.hi / b.hi;
    const DoubleDouble q = QuickTwoSum(q1, q2);
    return q + DoubleDouble{q3, 0};
}

inline DoubleDouble operator/(DoubleDouble a, double b) {
    const double q1 = a.hi / b;
    const DoubleDouble p = TwoProduct(q1, b);
    const double q2 = (((a.hi - p.hi) - p.lo) + a.lo) / b;
    return QuickTwoSum(q1, q2);
}

}  // namespace kelvara::detail
