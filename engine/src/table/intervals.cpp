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
constexpr std::string_view kReasonLevel = "the confidence level is not between 0 and 1";
constexpr std::string_view kReasonMethod = "the proportion method is not known";
constexpr std::string_view kReasonLimits = "the limits could not be computed";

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

// The method texts of every kind for every proportion method, made once. The
// intervals built on proportion limits name the limits they combine; at
// Wilson's, Newcombe's and Altman's texts stay as they were published.
struct MethodTexts {
    std::string proportion, g, newcombe, nnt, auc;
};

const MethodTexts& TextsFor(ProportionMethod method) {
    static const auto texts = [] {
        std::array<MethodTexts, std::size(kProportionMethods)> all{};
        for (std::size_t i = 0; i < all.size(); ++i) {
            const ProportionMethodSpec& spec = kProportionMethods[i];
            const std::string limits(spec.limits);
            const std::string named =
                spec.method == ProportionMethod::Wilson ? "" : ", " + limits + " limits";
            all[i] = {std::string(spec.text), "2 x " + limits + " limits of Po - 1",
                      std::string(kMethodNewcombe) + named, std::string(kMethodNnt) + named,
                      "MOVER, " + limits + " limits of Sens and Spec"};
        }
        return all;
    }();
    const auto index = static_cast<std::size_t>(&ProportionMethodInfo(method) - kProportionMethods);
    return texts[index];
}

std::string_view MethodText(IntervalKind kind, ProportionMethod method) {
    const MethodTexts& texts = TextsFor(method);
    switch (kind) {
        case IntervalKind::Proportion:
            return texts.proportion;
        case IntervalKind::LogRatio:
            return kMethodLog;
        case IntervalKind::OddsRatio:
            return kMethodWoolf;
        case IntervalKind::Kappa:
            return kMethodKappa;
        case IntervalKind::GIndex:
            return texts.g;
        case IntervalKind::RowDifference:
            return texts.newcombe;
        case IntervalKind::NumberNeededToTreat:
            return texts.nnt;
        case IntervalKind::AreaUnderCurve:
            return texts.auc;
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

}  // namespace

namespace {

// The intervals of one table: each kind of interval a function of its own,
// sharing the table's sums and the proportion limits already computed.
class TableIntervals {
  public:
    TableIntervals(const ContingencyTable& t, const IntervalOptions& options)
        : cells_{t.a, t.b, t.c, t.d()},
          method_(options.method),
          z_(ZForLevel(options.level)),
          tail_(TailForLevel(options.level)) {}

    // Fills a row whose entry, estimate and method are set; the table passed
    // TableReason.
    void Fill(IntervalRow& row, const IntervalSpec& iv) {
        switch (iv.kind) {
            case IntervalKind::Proportion:
                return ProportionRow(row, iv);
            case IntervalKind::LogRatio:
                return LogRatioRow(row, iv);
            case IntervalKind::OddsRatio:
                return OddsRatioRow(row);
            case IntervalKind::Kappa:
                return KappaRow(row);
            case IntervalKind::GIndex:
                return GIndexRow(row);
            case IntervalKind::RowDifference:
                return RowDifferenceRow(row, iv);
            case IntervalKind::NumberNeededToTreat:
                return NumberNeededToTreatRow(row);
            case IntervalKind::AreaUnderCurve:
                return AreaUnderCurveRow(row);
            case IntervalKind::None:
                break;
        }
    }

  private:
    // The sum of a set of cells. Once the table passes TableReason every cell
    // is a whole number and every sum is below 2^53, so sums are exact.
    double Sum(unsigned set) const {
        double total = 0;
        for (unsigned k = 0; k < 4; ++k) {
            if ((set & (1u << k)) != 0) {
                total += cells_[k];
            }
        }
        return total;
    }

    static void Set(IntervalRow& row, Limits limits) {
        if (std::isnan(limits.lower) || std::isnan(limits.upper)) {
            row.reason = kReasonLimits;
            return;
        }
        row.defined = true;
        row.lower = limits.lower;
        row.upper = limits.upper;
        row.reason = {};
    }

    // Lower limits of x out of n, each computed once: a proportion's upper
    // limit is 1 minus the lower limit of its complement, the complements are
    // proportions of the report too, the conditional probabilities repeat
    // them, and G, J, ARR, NNT and AUC use them. Twelve pairs at most.
    double LowerLimit(double x, double n) {
        for (std::size_t k = 0; k < knownCount_; ++k) {
            if (known_[k].x == x && known_[k].n == n) {
                return known_[k].lower;
            }
        }
        const double lower = ProportionLowerLimit(method_, x, n, z_, tail_);
        if (knownCount_ < known_.size()) {
            known_[knownCount_++] = {x, n, lower};
        }
        return lower;
    }

    Limits Proportion(double x, double n) {
        Limits limits{LowerLimit(x, n), 1 - LowerLimit(n - x, n)};
        // At the largest counts (about 1e13 and more) the beta quantiles'
        // last digits can cross each other: no lower limit passes its upper.
        if (limits.lower > limits.upper) {
            limits.lower = limits.upper = limits.lower / 2 + limits.upper / 2;
        }
        return limits;
    }

    // Newcombe's interval of J = a / row1 - c / row2, computed once for J,
    // ARR and NNT. Row 1 and row 2 are the two groups.
    std::string_view RowReason() const {
        return Sum(kRow1) == 0 ? kReasonRow1 : (Sum(kRow2) == 0 ? kReasonRow2 : std::string_view());
    }
    Limits Youden() {
        if (!youdenKnown_) {
            const double row1 = Sum(kRow1);
            const double row2 = Sum(kRow2);
            const double a = cells_[0];
            const double c = cells_[2];
            youden_ = NewcombeCombine(a / row1, Proportion(a, row1), c / row2, Proportion(c, row2));
            youdenKnown_ = true;
        }
        return youden_;
    }

    void ProportionRow(IntervalRow& row, const IntervalSpec& iv) {
        const double n = Sum(iv.n);
        if (n == 0) {
            row.reason = ZeroTotalReason(iv.n);
            return;
        }
        Limits limits = Proportion(Sum(iv.x), n);
        // Nor, for the methods that hold the estimate, do they pass the
        // report's value there.
        if (method_ != ProportionMethod::Jeffreys && method_ != ProportionMethod::AgrestiCoull) {
            limits.lower = std::min(limits.lower, row.estimate);
            limits.upper = std::max(limits.upper, row.estimate);
        }
        Set(row, limits);
    }

    // A ratio of two independent proportions (Simel, Samsa and Matchar 1991):
    // var log = 1/x1 - 1/n1 + 1/x2 - 1/n2.
    void LogRatioRow(IntervalRow& row, const IntervalSpec& iv) {
        const double x1 = Sum(iv.x);
        const double n1 = Sum(iv.n);
        const double x2 = Sum(iv.x2);
        const double n2 = Sum(iv.n2);
        if (!(x1 > 0 && x2 > 0)) {
            row.reason = LogRatioReason(row.entry);
            return;
        }
        Set(row, LogScaleInterval((x1 / n1) / (x2 / n2), 1 / x1 - 1 / n1 + 1 / x2 - 1 / n2, z_));
    }

    void OddsRatioRow(IntervalRow& row) {
        const auto& [a, b, c, d] = cells_;
        if (!(a > 0 && b > 0 && c > 0 && d > 0)) {
            row.reason = kReasonLogit;
            return;
        }
        Set(row, WoolfInterval(a, b, c, d, z_));
    }

    void KappaRow(IntervalRow& row) {
        const auto& [a, b, c, d] = cells_;
        const double total = Sum(kAllCells);
        const double chance = (Sum(kRow1) * Sum(kCol1) + Sum(kRow2) * Sum(kCol2)) / (total * total);
        if (total == 0) {
            row.reason = kReasonTotal;
        } else if (chance == 1) {
            row.reason = kReasonChance;
        } else {
            // Kappa itself, without the report's stand-in for exactly 0.
            const double kappa = ((a + d) / total - chance) / (1 - chance);
            const double se = KappaStandardError(a, b, c, d);
            Set(row, {kappa - z_ * se, kappa + z_ * se});
        }
    }

    void GIndexRow(IntervalRow& row) {
        const double total = Sum(kAllCells);
        if (total == 0) {
            row.reason = kReasonTotal;
            return;
        }
        const Limits po = Proportion(cells_[0] + cells_[3], total);
        Set(row, {2 * po.lower - 1, 2 * po.upper - 1});
    }

    void RowDifferenceRow(IntervalRow& row, const IntervalSpec& iv) {
        row.reason = RowReason();
        if (row.reason.empty()) {
            // Newcombe's interval of p2 - p1 is the mirror image of that of
            // p1 - p2, to the last bit.
            const Limits j = Youden();
            Set(row, iv.sign > 0 ? j : Limits{-j.upper, -j.lower});
        }
    }

    // 1 / J maps [L, U] onto [1 / U, 1 / L] when 0 is outside it, and onto
    // everything outside (1 / L, 1 / U) when 0 is inside.
    void NumberNeededToTreatRow(IntervalRow& row) {
        row.reason = RowReason();
        if (row.reason.empty()) {
            const Limits j = Youden();
            Set(row, {j.upper == 0 ? -kInf : 1 / j.upper, j.lower == 0 ? kInf : 1 / j.lower});
            row.spansNoEffect = j.lower < 0 && j.upper > 0;
        }
    }

    // Sens and Spec are proportions of the two independent columns. Their
    // mean takes the square-and-add of their limits, as method 10 does for a
    // difference.
    void AreaUnderCurveRow(IntervalRow& row) {
        const double col1 = Sum(kCol1);
        const double col2 = Sum(kCol2);
        if (col1 == 0) {
            row.reason = kReasonCol1;
            return;
        }
        if (col2 == 0) {
            row.reason = kReasonCol2;
            return;
        }
        const double sens = cells_[0] / col1;
        const double spec = cells_[3] / col2;
        const Limits ws = Proportion(cells_[0], col1);
        const Limits wp = Proportion(cells_[3], col2);
        const double mean = (sens + spec) / 2;
        Set(row, {mean - SquareAddRoot(sens - ws.lower, spec - wp.lower) / 2,
                  mean + SquareAddRoot(ws.upper - sens, wp.upper - spec) / 2});
    }

    struct Known {
        double x, n, lower;
    };

    std::array<double, 4> cells_;
    ProportionMethod method_;
    double z_;
    double tail_;
    std::array<Known, 16> known_{};
    std::size_t knownCount_ = 0;
    bool youdenKnown_ = false;
    Limits youden_{kNaN, kNaN};
};

}  // namespace

std::array<IntervalRow, kIntervalCount> ComputeIntervals(const ContingencyTable& t,
                                                         const Statistics& s,
                                                         const IntervalOptions& options) {
    const ProportionMethod method = options.method;
    const bool methodKnown = ParseProportionMethod(ProportionMethodName(method)) == method;
    const std::string_view tableReason = !IsValidLevel(options.level)
                                             ? kReasonLevel
                                             : (!methodKnown ? kReasonMethod : TableReason(t));
    TableIntervals intervals(t, options);
    std::array<IntervalRow, kIntervalCount> rows{};
    std::size_t next = 0;
    for (int entry = 0; entry < kEntryCount; ++entry) {
        const EntrySpec& spec = kEntries[entry];
        if (spec.interval.kind == IntervalKind::None) {
            continue;
        }
        IntervalRow& row = rows[next++];
        if (((options.entries >> entry) & 1) == 0) {
            continue;  // not asked for
        }
        row.entry = entry;
        row.name = spec.name;
        row.label = ShortLabel(entry);
        row.estimate = s.*spec.value;
        row.kind = spec.interval.kind;
        row.method = MethodText(spec.interval.kind, method);
        row.lower = kNaN;
        row.upper = kNaN;
        row.reason = tableReason;
        if (tableReason.empty()) {
            intervals.Fill(row, spec.interval);
        }
    }
    return rows;
}

Limits ProportionInterval(double x, double n, const IntervalOptions& options) {
    return ProportionLimits(options.method, x, n, options.level);
}

std::vector<IntervalRow> ConfidenceIntervals(const ContingencyTable& table,
                                             const IntervalOptions& options) {
    const auto rows = ComputeIntervals(table, ComputeStatistics(table), options);
    return std::vector<IntervalRow>(rows.begin(), rows.end());
}

}  // namespace kelvara
