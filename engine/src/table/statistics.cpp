#include "kelvara/statistics.h"

#include <cmath>

#include "../common/portable_math.h"

namespace kelvara {

double ZtoProb(double z) {
    const double x = std::fabs(z);
    const double e = Exp((-x * x) / 2);
    const double f = 0.39894228 * e;
    const double t = 1 / (1 + 0.2316419 * x);
    // Each power of t rounded once (as a general power function does),
    // summed first to fifth.
    const double s = 0.31938153 * t + (-0.356563782) * IntegerPower(t, 2) +
                     1.781477937 * IntegerPower(t, 3) + (-1.821255978) * IntegerPower(t, 4) +
                     1.330274429 * IntegerPower(t, 5);
    double prob = 1 - f * s;
    prob = (1 - prob) * 2;
    if (z == 0) {
        prob = 0.9999;
    }
    return prob;
}

namespace {

double AsDouble(std::int64_t total) { return static_cast<double>(total); }

// a / total, or a / guard when the integer total is 0.
double Guarded(double numerator, std::int64_t total, double guard) {
    return total == 0 ? numerator / guard : numerator / AsDouble(total);
}

}  // namespace

namespace {
thread_local unsigned long statisticsComputations = 0;
}  // namespace

unsigned long StatisticsComputationsOnThisThread() {
    return statisticsComputations;
}

Statistics ComputeStatistics(const ContingencyTable& t) {
    ++statisticsComputations;
    const double a = t.a;
    const double b = t.b;
    const double c = t.c;
    const double d = t.d();
    const double n = AsDouble(t.GrandSum);
    Statistics s;

    // Classification and predictive power.
    s.Prevalence = (a + c) / n;
    s.Sensitivity = Guarded(a, t.Col1Sum, 1e-8);
    s.Specificity = Guarded(d, t.Col2Sum, 1e-8);
    s.PPP = Guarded(a, t.Row1Sum, 1e-8);
    s.NPP = Guarded(d, t.Row2Sum, 1e-7);
    s.FalsePosRate = b / AsDouble(t.Col2Sum);
    s.FalseNegRate = c / AsDouble(t.Col1Sum);
    s.MisleadingPos = 1 - s.PPP;
    s.MisleadingNeg = 1 - s.NPP;
    s.IPPP = s.PPP - s.Prevalence;
    s.QPPP = (s.PPP - s.Prevalence) / (1 - s.Prevalence);
    s.INPP = s.NPP - (1 - s.Prevalence);
    s.QNPP = (s.NPP - (1 - s.Prevalence)) / s.Prevalence;

    // Agreement. N squared is meant as the 64-bit product GrandSum * GrandSum;
    // that product overflows for N above 3,037,000,499, so it is formed in
    // double precision instead. Below that bound both give the same double:
    // N is exact as a double and each way rounds the exact square once.
    const double nSquared = n * n;
    s.ObsAgreement = (a + d) / n;
    s.ChanceAgreement = ((a + b) * (a + c) + (c + d) * (b + d)) / nSquared;
    s.Kappa = (s.ObsAgreement - s.ChanceAgreement) / (1 - s.ChanceAgreement);
    if (s.Kappa == 0) {
        s.Kappa = 0.000001;
    }
    const double r1 = AsDouble(t.Row1Sum) / n;
    const double r2 = AsDouble(t.Row2Sum) / n;
    const double c1 = AsDouble(t.Col1Sum) / n;
    const double c2 = AsDouble(t.Col2Sum) / n;
    const double k = 1 / ((1 - s.ChanceAgreement) * std::sqrt(n));
    const double sum = s.ChanceAgreement + s.ChanceAgreement * s.ChanceAgreement;
    const double q = r1 * c1 * (r1 + c1) + r2 * c2 * (r2 + c2);
    s.SeKappa = k * std::sqrt(sum - q);
    s.Z = s.SeKappa == 0 ? 0.000001 : s.Kappa / s.SeKappa;
    s.Prob = ZtoProb(s.Z);

    // Ratios.
    s.OddsRatio = c * b == 0 ? 0 : (d * a) / (c * b);
    s.LRPos = s.Sensitivity / (1 - s.Specificity);
    s.LRNeg = (1 - s.Sensitivity) / s.Specificity;
    s.DiagOddsRatio = s.LRPos / s.LRNeg;
    s.ErrorRate = (b + c) / n;
    s.GIndex = ((a / n + d / n) - b / n) - c / n;
    s.PhiCoef = (a * d - b * c) / std::sqrt((((a + b) * (a + c)) * (c + d)) * (b + d));

    // Effect sizes; row 1 and row 2 are the two groups.
    s.ARR = c / (c + d) - a / (a + b);
    s.YoudenJ = (a * d - b * c) / ((a + b) * (c + d));
    // Halfway cases round away from zero; an infinite or not-a-number
    // reciprocal stays as it is.
    s.NNT = std::round(1 / s.YoudenJ);
    s.AUC = (s.Sensitivity + s.Specificity) / 2;

    // Conditional probabilities, from the integer totals and unguarded.
    s.PresentGivenPositive = a / AsDouble(t.Row1Sum);
    s.PresentGivenNegative = c / AsDouble(t.Row2Sum);
    s.AbsentGivenPositive = b / AsDouble(t.Row1Sum);
    s.AbsentGivenNegative = d / AsDouble(t.Row2Sum);
    s.PositiveGivenPresent = a / AsDouble(t.Col1Sum);
    s.PositiveGivenAbsent = b / AsDouble(t.Col2Sum);
    s.NegativeGivenPresent = c / AsDouble(t.Col1Sum);
    s.NegativeGivenAbsent = d / AsDouble(t.Col2Sum);
    return s;
}

}  // namespace kelvara
