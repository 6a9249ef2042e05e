#include "kelvara/intervals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "kelvara/report.h"

namespace kelvara {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Why an interval is not defined.
constexpr std::string_view kReasonNotFinite = "a cell is not a finite number";
constexpr std::string_view kReasonNegative = "a cell is negative";
constexpr std::string_view kReasonNotWhole = "a cell is not a whole count";
constexpr std::string_view kReasonTooLarge = "the counts are too large (N above 2^53)";
constexpr std::string_view kReasonRow1 = "row 1 total (a + b) is 0";
constexpr std::string_view kReasonRow2 = "row 2 total (c + d) is 0";
constexpr std::string_view kReasonCol1 = "column 1 total (a + c) is 0";
constexpr std::string_view kReasonCol2 = "column 2 total (b + d) is 0";
constexpr std::string_view kReasonTotal = "N is 0";
constexpr std::string_view kReasonLogit = "the logit method needs all four cells above 0";
constexpr std::string_view kReasonChance = "chance agreement is 1";

// Above 2^53 a double no longer holds every whole number, so totals and
// counts would be rounded.
constexpr double kTwo53 = 9007199254740992.0;

// The report label without its leading blanks and its dot leader.
std::string_view TrimLabel(std::string_view label) {
    while (!label.empty() && label.front() == ' ') {
        label.remove_prefix(1);
    }
    while (!label.empty() && (label.back() == ' ' || label.back() == '.')) {
        label.remove_suffix(1);
    }
    return label;
}

std::string_view ShortLabel(int entry) {
    static const auto labels = [] {
        std::array<std::string_view, kEntryCount> trimmed{};
        for (int i = 0; i < kEntryCount; ++i) {
            trimmed[static_cast<std::size_t>(i)] = TrimLabel(EntryLabel(i));
        }
        return trimmed;
    }();
    return labels[static_cast<std::size_t>(entry)];
}

// Why a proportion out of the cells `set` has no interval when they sum to 0.
std::string_view ZeroTotalReason(unsigned set) {
    switch (set) {
        case kRow1:
            return kReasonRow1;
        case kRow2:
            return kReasonRow2;
        case kCol1:
            return kReasonCol1;
        case kCol2:
            return kReasonCol2;
        default:
            return kReasonTotal;
    }
}

// A set of cells as it is written in a reason: "a", "b + d".
std::string CellsText(unsigned set) {
    std::string text;
    for (unsigned k = 0; k < 4; ++k) {
        if ((set & (1u << k)) != 0) {
            text += text.empty() ? "" : " + ";
            text += static_cast<char>('a' + k);
        }
    }
    return text;
}

// Why the log method refuses entry `entry`: one of its two counts is 0.
std::string_view LogRatioReason(int entry) {
    static const auto reasons = [] {
        std::array<std::string, kEntryCount> texts{};
        for (int i = 0; i < kEntryCount; ++i) {
            const IntervalSpec& iv = kEntries[i].interval;
            if (iv.kind == IntervalKind::LogRatio) {
                texts[static_cast<std::size_t>(i)] = "the log method needs " + CellsText(iv.x) +
                                                     " > 0 and " + CellsText(iv.x2) + " > 0";
            }
        }
        return texts;
    }();
    return reasons[static_cast<std::size_t>(entry)];
}

std::string_view MethodText(IntervalKind kind) {
    switch (kind) {
        case IntervalKind::Proportion:
            return kMethodWilson;
        case IntervalKind::LogRatio:
            return kMethodLog;
        case IntervalKind::OddsRatio:
            return kMethodWoolf;
        case IntervalKind::Kappa:
            return kMethodKappa;
        case IntervalKind::GIndex:
            return kMethodG;
        case IntervalKind::RowDifference:
            return kMethodNewcombe;
        case IntervalKind::NumberNeededToTreat:
            return kMethodNnt;
        case IntervalKind::AreaUnderCurve:
            return kMethodAuc;
        case IntervalKind::None:
            break;
    }
    return {};
}

// The first reason that rules out every interval of the table, or "".
std::string_view TableReason(const ContingencyTable& t) {
    const double cells[] = {t.a, t.b, t.c, t.d()};
    for (const double cell : cells) {
        if (!std::isfinite(cell)) {
            return kReasonNotFinite;
        }
    }
    for (const double cell : cells) {
        if (cell < 0) {
            return kReasonNegative;
        }
    }
    for (const double cell : cells) {
        if (std::trunc(cell) != cell) {
            return kReasonNotWhole;
        }
    }
    // Each cell is at most the sum, so a sum within range keeps them exact.
    if (!(((t.a + t.b) + t.c) + t.d() <= kTwo53)) {
        return kReasonTooLarge;
    }
    return {};
}

// The lower Wilson limit of x out of n, from the product of the two roots of
// the score equation, x^2 / (n (n + z^2)), divided by the upper root: this
// avoids the cancellation of centre - half-width when x is small.
double WilsonLower(double x, double n, double z) {
    if (x == 0) {
        return 0;
    }
    const double z2 = z * z;
    const double denominator = n + z2;
    const double centre = (x + z2 / 2) / denominator;
    const double half = z * std::sqrt(x * (n - x) / n + z2 / 4) / denominator;
    return (x / n) * (x / denominator) / (centre + half);
}

// sqrt(x^2 + y^2) from the four basic operations and the square root, which
// every platform rounds alike; std::hypot's last bit differs between C
// libraries (the desktop's and the WebAssembly build's), and with it the
// unrounded limits the JSON and the batch write. The arguments here are
// differences of proportions, far from overflow.
double Hypot(double x, double y) { return std::sqrt(x * x + y * y); }

}  // namespace

Limits WilsonInterval(double x, double n, double z) {
    // The interval of the complement is the mirror image, so the upper limit
    // is 1 minus the lower limit of n - x; both are free of cancellation.
    return {WilsonLower(x, n, z), 1 - WilsonLower(n - x, n, z)};
}

Limits NewcombeDifference(double x1, double n1, double x2, double n2, double z) {
    const double p1 = x1 / n1;
    const double p2 = x2 / n2;
    const Limits w1 = WilsonInterval(x1, n1, z);
    const Limits w2 = WilsonInterval(x2, n2, z);
    const double difference = p1 - p2;
    const double below = Hypot(p1 - w1.lower, w2.upper - p2);
    const double above = Hypot(w1.upper - p1, p2 - w2.lower);
    return {difference - below, difference + above};
}

double KappaStandardError(double a, double b, double c, double d) {
    const double n = ((a + b) + c) + d;
    const double pa = a / n;
    const double pb = b / n;
    const double pc = c / n;
    const double pd = d / n;
    const double r1 = pa + pb;
    const double r2 = pc + pd;
    const double c1 = pa + pc;
    const double c2 = pb + pd;
    const double po = pa + pd;
    const double pe = r1 * c1 + r2 * c2;
    const double kappa = (po - pe) / (1 - pe);
    const double w = 1 - kappa;
    // Agreement cells, disagreement cells, and the square of the mean term.
    const double agree = pa * std::pow(1 - (r1 + c1) * w, 2) + pd * std::pow(1 - (r2 + c2) * w, 2);
    const double disagree = w * w * (pb * std::pow(c1 + r2, 2) + pc * std::pow(c2 + r1, 2));
    const double mean = std::pow(kappa - pe * w, 2);
    // The sum is a variance and never negative; rounding can take a zero
    // (perfect agreement) a hair below.
    const double sum = std::max(0.0, agree + disagree - mean);
    return std::sqrt(sum) / ((1 - pe) * std::sqrt(n));
}

std::array<IntervalRow, kIntervalCount> ComputeIntervals(const ContingencyTable& t,
                                                         const Statistics& s,
                                                         const IntervalOptions& options) {
    static_cast<void>(options);  // 95% and Wilson are the only choices so far
    const double cells[4] = {t.a, t.b, t.c, t.d()};
    // The sum of a set of cells. Once the table passes TableReason every cell
    // is a whole number and every sum is below 2^53, so sums are exact.
    const auto sum = [&cells](unsigned set) {
        double total = 0;
        for (unsigned k = 0; k < 4; ++k) {
            if ((set & (1u << k)) != 0) {
                total += cells[k];
            }
        }
        return total;
    };
    const double a = cells[0];
    const double b = cells[1];
    const double c = cells[2];
    const double d = cells[3];
    const double row1 = sum(kRow1);
    const double row2 = sum(kRow2);
    const double col1 = sum(kCol1);
    const double col2 = sum(kCol2);
    const double total = sum(kAllCells);
    const std::string_view tableReason = TableReason(t);

    // Proportion limits of x out of n, each pair computed once: the
    // conditional probabilities repeat proportions met before, and AUC and G
    // use them too.
    struct Known {
        double x, n;
        Limits limits;
    };
    std::array<Known, 12> known{};
    std::size_t knownCount = 0;
    const auto proportion = [&](double x, double n) {
        for (std::size_t k = 0; k < knownCount; ++k) {
            if (known[k].x == x && known[k].n == n) {
                return known[k].limits;
            }
        }
        const Limits limits = WilsonInterval(x, n);
        if (knownCount < known.size()) {
            known[knownCount++] = {x, n, limits};
        }
        return limits;
    };
    // Newcombe's interval of J = a / row1 - c / row2, computed once for J,
    // ARR and NNT. Row 1 and row 2 are the two groups.
    const std::string_view rowReason =
        row1 == 0 ? kReasonRow1 : (row2 == 0 ? kReasonRow2 : std::string_view());
    bool youdenKnown = false;
    Limits youdenLimits{kNaN, kNaN};
    const auto youden = [&] {
        if (!youdenKnown) {
            youdenLimits = NewcombeDifference(a, row1, c, row2);
            youdenKnown = true;
        }
        return youdenLimits;
    };
    const auto logScale = [](double ratio, double variance) {
        const double se = std::sqrt(std::max(0.0, variance));
        const double logRatio = std::log(ratio);
        return Limits{std::exp(logRatio - kZ95 * se), std::exp(logRatio + kZ95 * se)};
    };

    std::array<IntervalRow, kIntervalCount> rows{};
    std::size_t next = 0;
    for (int entry = 0; entry < kEntryCount; ++entry) {
        const EntrySpec& spec = kEntries[entry];
        const IntervalSpec& iv = spec.interval;
        if (iv.kind == IntervalKind::None) {
            continue;
        }
        IntervalRow& row = rows[next++];
        row.entry = entry;
        row.name = spec.name;
        row.label = ShortLabel(entry);
        row.estimate = s.*spec.value;
        row.kind = iv.kind;
        row.method = MethodText(iv.kind);
        row.defined = false;
        row.lower = kNaN;
        row.upper = kNaN;
        row.reason = tableReason;
        if (!tableReason.empty()) {
            continue;
        }
        const auto set = [&row](Limits limits) {
            row.defined = true;
            row.lower = limits.lower;
            row.upper = limits.upper;
            row.reason = {};
        };
        switch (iv.kind) {
            case IntervalKind::Proportion: {
                const double n = sum(iv.n);
                if (n == 0) {
                    row.reason = ZeroTotalReason(iv.n);
                } else {
                    set(proportion(sum(iv.x), n));
                }
                break;
            }
            case IntervalKind::LogRatio: {
                // A ratio of two independent proportions (Simel, Samsa and
                // Matchar 1991): var log = 1/x1 - 1/n1 + 1/x2 - 1/n2.
                const double x1 = sum(iv.x);
                const double n1 = sum(iv.n);
                const double x2 = sum(iv.x2);
                const double n2 = sum(iv.n2);
                if (!(x1 > 0 && x2 > 0)) {
                    row.reason = LogRatioReason(entry);
                } else {
                    set(logScale((x1 / n1) / (x2 / n2), 1 / x1 - 1 / n1 + 1 / x2 - 1 / n2));
                }
                break;
            }
            case IntervalKind::OddsRatio:
                if (!(a > 0 && b > 0 && c > 0 && d > 0)) {
                    row.reason = kReasonLogit;
                } else {
                    set(logScale((a * d) / (b * c), 1 / a + 1 / b + 1 / c + 1 / d));
                }
                break;
            case IntervalKind::Kappa: {
                const double chance = (row1 * col1 + row2 * col2) / (total * total);
                if (total == 0) {
                    row.reason = kReasonTotal;
                } else if (chance == 1) {
                    row.reason = kReasonChance;
                } else {
                    // Kappa itself, without the report's stand-in for exactly 0.
                    const double kappa = ((a + d) / total - chance) / (1 - chance);
                    const double se = KappaStandardError(a, b, c, d);
                    set({kappa - kZ95 * se, kappa + kZ95 * se});
                }
                break;
            }
            case IntervalKind::GIndex:
                if (total == 0) {
                    row.reason = kReasonTotal;
                } else {
                    const Limits po = proportion(a + d, total);
                    set({2 * po.lower - 1, 2 * po.upper - 1});
                }
                break;
            case IntervalKind::RowDifference:
                row.reason = rowReason;
                if (rowReason.empty()) {
                    // Newcombe's interval of p2 - p1 is the mirror image of
                    // that of p1 - p2, to the last bit.
                    const Limits j = youden();
                    set(iv.sign > 0 ? j : Limits{-j.upper, -j.lower});
                }
                break;
            case IntervalKind::NumberNeededToTreat:
                row.reason = rowReason;
                if (rowReason.empty()) {
                    // 1 / J maps [L, U] onto [1 / U, 1 / L] when 0 is outside
                    // it, and onto everything outside (1 / L, 1 / U) when 0 is
                    // inside.
                    const Limits j = youden();
                    set({j.upper == 0 ? -kInf : 1 / j.upper, j.lower == 0 ? kInf : 1 / j.lower});
                    row.spansNoEffect = j.lower < 0 && j.upper > 0;
                }
                break;
            case IntervalKind::AreaUnderCurve:
                // Sens and Spec are proportions of the two independent
                // columns. Their mean takes the square-and-add of their
                // limits, as method 10 does for a difference.
                if (col1 == 0) {
                    row.reason = kReasonCol1;
                } else if (col2 == 0) {
                    row.reason = kReasonCol2;
                } else {
                    const double sens = a / col1;
                    const double spec = d / col2;
                    const Limits ws = proportion(a, col1);
                    const Limits wp = proportion(d, col2);
                    const double mean = (sens + spec) / 2;
                    set({mean - Hypot(sens - ws.lower, spec - wp.lower) / 2,
                         mean + Hypot(ws.upper - sens, wp.upper - spec) / 2});
                }
                break;
            case IntervalKind::None:
                break;
        }
    }
    return rows;
}

std::vector<IntervalRow> ConfidenceIntervals(const ContingencyTable& table,
                                             const IntervalOptions& options) {
    const auto rows = ComputeIntervals(table, ComputeStatistics(table), options);
    return std::vector<IntervalRow>(rows.begin(), rows.end());
}

}  // namespace kelvara
