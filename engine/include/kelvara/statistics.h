// The statistics of the report, computed from a checked table.
#pragma once

#include "kelvara/contingency_table.h"

namespace kelvara {

// Two-tailed probability of a standard normal z, 2 (1 - Phi(|z|)), by the
// five-term polynomial approximation 26.2.17 of Abramowitz and Stegun.
// Returns 0.9999 for z exactly 0; an infinite z gives 0, not-a-number gives
// not-a-number.
double ZtoProb(double z);

// Every named value of one calculation, each computed once, in the order the
// report needs them. Divisions by zero that no guard catches give infinite or
// not-a-number values; nothing here throws or stops.
struct Statistics {
    // Classification and predictive power.
    double Prevalence = 0;
    double Sensitivity = 0;
    double Specificity = 0;
    double PPP = 0;
    double NPP = 0;
    double FalsePosRate = 0;
    double FalseNegRate = 0;
    double MisleadingPos = 0;
    double MisleadingNeg = 0;
    double IPPP = 0;
    double QPPP = 0;
    double INPP = 0;
    double QNPP = 0;
    // Ratios and agreement.
    double ObsAgreement = 0;
    double ChanceAgreement = 0;
    double Kappa = 0;
    double SeKappa = 0;
    double Z = 0;
    double Prob = 0;  // ZtoProb(Z) before the report's p rule
    double OddsRatio = 0;
    double LRPos = 0;
    double LRNeg = 0;
    double DiagOddsRatio = 0;
    double ErrorRate = 0;
    double GIndex = 0;
    double PhiCoef = 0;
    // Effect sizes.
    double ARR = 0;
    double YoudenJ = 0;
    double NNT = 0;
    double AUC = 0;
    // Conditional probabilities, unguarded.
    double PresentGivenPositive = 0;  // a / Row1Sum
    double PresentGivenNegative = 0;  // c / Row2Sum
    double AbsentGivenPositive = 0;   // b / Row1Sum
    double AbsentGivenNegative = 0;   // d / Row2Sum
    double PositiveGivenPresent = 0;  // a / Col1Sum
    double PositiveGivenAbsent = 0;   // b / Col2Sum
    double NegativeGivenPresent = 0;  // c / Col1Sum
    double NegativeGivenAbsent = 0;   // d / Col2Sum
};

Statistics ComputeStatistics(const ContingencyTable& table);

// How many times this thread has run ComputeStatistics: a seam for the tests
// that check an analysis computes a table's statistics once.
unsigned long StatisticsComputationsOnThisThread();

}  // namespace kelvara
