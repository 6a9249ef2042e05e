// Fuzzes the confidence intervals of any table the report accepts, asserting
// what every interval must satisfy whatever the cells hold.
//
// The input is texts separated by '|': the cells a, b, c and d, read as the
// Calculate command reads them, then the options of the intervals: the
// proportion method (a name, or any text, whose first byte picks one) and the
// level (read as the command line reads it, or any number strictly between 0
// and 1 read from the text; the default level otherwise). Each further option
// reads its part in Case and adds its checks next to those here.

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kelvara/contingency_table.h"
#include "kelvara/intervals.h"
#include "kelvara/number_format.h"
#include "kelvara/statistics.h"
#include "value_forms.h"

namespace {

using kelvara::IntervalKind;
using kelvara::IntervalOptions;
using kelvara::IntervalRow;
using kelvara::ProportionMethod;
using kelvara::fuzz::Quoted;

struct Case {
    std::vector<std::string_view> parts;  // at least four: a, b, c, d, then options

    std::string Describe() const {
        std::string text = " for";
        for (const std::string_view part : parts) {
            text += ' ';
            text += Quoted(part);
        }
        return text;
    }
};

Case Split(std::string_view input) {
    Case c;
    while (true) {
        const std::size_t bar = input.find('|');
        c.parts.push_back(input.substr(0, bar));
        if (bar == std::string_view::npos) {
            break;
        }
        input.remove_prefix(bar + 1);
    }
    c.parts.resize(std::max<std::size_t>(c.parts.size(), 6));
    return c;
}

IntervalOptions OptionsOf(const Case& c) {
    IntervalOptions options;
    const std::string_view method = c.parts[4];
    if (const auto named = kelvara::ParseProportionMethod(method)) {
        options.method = *named;
    } else if (!method.empty()) {
        const auto pick =
            static_cast<unsigned char>(method.front()) % std::size(kelvara::kProportionMethods);
        options.method = kelvara::kProportionMethods[pick].method;
    }
    const std::string_view level = c.parts[5];
    if (const auto parsed = kelvara::ParseLevel(level)) {
        options.level = *parsed;
    } else if (const double read = kelvara::TextToNumber(level); kelvara::IsValidLevel(read)) {
        options.level = read;
    }
    return options;
}

// Whether a method's interval always holds the proportion itself. Jeffreys'
// can miss it at very low levels, and Agresti-Coull's moves its centre.
bool HoldsItsEstimate(ProportionMethod method) {
    return method == ProportionMethod::Wilson || method == ProportionMethod::WilsonCC ||
           method == ProportionMethod::Exact;
}

std::string Limits(const IntervalRow& row) {
    return std::string(row.name) + " [" + std::to_string(row.lower) + ", " +
           std::to_string(row.upper) + "] estimate " + std::to_string(row.estimate);
}

// What holds for each interval on its own.
void CheckRow(const IntervalRow& row, const IntervalOptions& options, const Case& c) {
    const std::string what = Limits(row) + c.Describe();
    KELVARA_REQUIRE(!row.name.empty() && !row.label.empty() && !row.method.empty(),
                    "an interval without name, label or method" + c.Describe());
    if (!row.defined) {
        KELVARA_REQUIRE(std::isnan(row.lower) && std::isnan(row.upper) && !row.reason.empty(),
                        "an undefined interval with limits or without a reason: " + what);
        return;
    }
    KELVARA_REQUIRE(row.reason.empty() && !std::isnan(row.lower) && !std::isnan(row.upper),
                    "a defined interval with a reason or a limit not a number: " + what);
    if (row.spansNoEffect) {
        // The number needed to treat around "no effect": everything outside
        // the gap between minus the NNT of harm and the NNT of benefit.
        KELVARA_REQUIRE(row.name == "NNT" && row.lower > 0 && row.upper < 0,
                        "an interval across no effect that is not NNT's two rays: " + what);
        return;
    }
    KELVARA_REQUIRE(row.lower <= row.upper, "lower above upper: " + what);
    switch (row.kind) {
        case IntervalKind::Proportion:
            KELVARA_REQUIRE(row.lower >= 0 && row.upper <= 1,
                            "a proportion outside [0, 1]: " + what);
            if (HoldsItsEstimate(options.method)) {
                KELVARA_REQUIRE(row.lower <= row.estimate && row.estimate <= row.upper,
                                "the estimate outside its interval: " + what);
            }
            break;
        case IntervalKind::AreaUnderCurve:
            KELVARA_REQUIRE(row.lower >= 0 && row.upper <= 1, "AUC outside [0, 1]: " + what);
            break;
        case IntervalKind::RowDifference:
        case IntervalKind::GIndex:
            KELVARA_REQUIRE(row.lower >= -1 && row.upper <= 1,
                            "a difference of proportions outside [-1, 1]: " + what);
            break;
        case IntervalKind::LogRatio:
        case IntervalKind::OddsRatio:
            KELVARA_REQUIRE(row.lower >= 0, "a ratio below 0: " + what);
            break;
        default:
            break;
    }
}

// A higher level widens every proportion's interval (or keeps it), for the
// methods whose limits move monotonically with the level.
void CheckWider(const std::vector<IntervalRow>& rows, const std::vector<IntervalRow>& wider,
                const IntervalOptions& options, const Case& c) {
    if (options.method == ProportionMethod::AgrestiCoull) {
        return;  // its centre moves with the level as well
    }
    // The beta quantiles of exact and Jeffreys are good to about 1e-9 at the
    // largest counts, where two levels' limits can meet within that.
    const bool quantiles =
        options.method == ProportionMethod::Exact || options.method == ProportionMethod::Jeffreys;
    const double slack = quantiles ? 1e-9 : 1e-12;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const IntervalRow& row = rows[k];
        if (row.kind != IntervalKind::Proportion || !row.defined) {
            continue;
        }
        KELVARA_REQUIRE(
            wider[k].defined && wider[k].lower <= row.lower + slack &&
                row.upper <= wider[k].upper + slack,
            "a higher level narrows " + Limits(row) + " to " + Limits(wider[k]) + c.Describe());
    }
}

const IntervalRow& Find(const std::vector<IntervalRow>& rows, std::string_view name) {
    for (const IntervalRow& row : rows) {
        if (row.name == name) {
            return row;
        }
    }
    kelvara::fuzz::Fail("no interval " + std::string(name));
}

// NNT is 1 / J and ARR is -J: their limits follow from J's.
void CheckRelations(const std::vector<IntervalRow>& rows, const Case& c) {
    const IntervalRow& j = Find(rows, "YoudenJ");
    const IntervalRow& nnt = Find(rows, "NNT");
    const IntervalRow& arr = Find(rows, "ARR");
    KELVARA_REQUIRE(nnt.defined == j.defined && arr.defined == j.defined,
                    "NNT, ARR and J are not defined together" + c.Describe());
    if (!j.defined) {
        return;
    }
    const std::string what = Limits(j) + ", " + Limits(nnt) + c.Describe();
    const double inf = INFINITY;
    KELVARA_REQUIRE(nnt.lower == (j.upper == 0 ? -inf : 1 / j.upper) &&
                        nnt.upper == (j.lower == 0 ? inf : 1 / j.lower),
                    "NNT's limits are not 1 / J's: " + what);
    KELVARA_REQUIRE(nnt.spansNoEffect == (j.lower < 0 && j.upper > 0),
                    "NNT spans no effect exactly when J's interval holds 0: " + what);
    KELVARA_REQUIRE(arr.lower == -j.upper && arr.upper == -j.lower,
                    "ARR's interval is not J's mirror image: " + what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Case c = Split(std::string_view(reinterpret_cast<const char*>(data), size));
    const kelvara::ContingencyTable table =
        kelvara::BuildTable(c.parts[0], c.parts[1], c.parts[2], c.parts[3]);
    if (kelvara::CheckTable(table).stop) {
        return 0;  // no report, so no intervals
    }
    const kelvara::Statistics statistics = kelvara::ComputeStatistics(table);
    const IntervalOptions options = OptionsOf(c);
    const auto computed = kelvara::ComputeIntervals(table, statistics, options);
    const std::vector<IntervalRow> rows = kelvara::ConfidenceIntervals(table, options);
    KELVARA_REQUIRE(rows.size() == static_cast<std::size_t>(kelvara::kIntervalCount),
                    "not every interval" + c.Describe());

    // The same statistics in the same order for any table, and the same
    // limits whichever way they are asked for.
    static const auto names = kelvara::ComputeIntervals({}, {});
    std::set<std::string_view> seen;
    int lastEntry = -1;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const IntervalRow& row = rows[k];
        KELVARA_REQUIRE(row.name == names[k].name && row.entry == names[k].entry,
                        "the intervals' order changes with the table" + c.Describe());
        KELVARA_REQUIRE(seen.insert(row.name).second && row.entry > lastEntry,
                        "intervals out of report order or named twice" + c.Describe());
        lastEntry = row.entry;
        const IntervalRow& same = computed[k];
        KELVARA_REQUIRE(same.defined == row.defined &&
                            (!row.defined || (same.lower == row.lower && same.upper == row.upper)),
                        "ComputeIntervals and ConfidenceIntervals differ" + c.Describe());
        CheckRow(row, options, c);
    }
    CheckRelations(rows, c);
    IntervalOptions higher = options;
    higher.level = options.level + (1 - options.level) / 2;
    if (higher.level > options.level && kelvara::IsValidLevel(higher.level)) {
        CheckWider(rows, kelvara::ConfidenceIntervals(table, higher), options, c);
    }
    return 0;
}
