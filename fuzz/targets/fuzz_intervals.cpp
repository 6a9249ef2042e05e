// Fuzzes the confidence intervals of any table the report accepts, asserting
// what every interval must satisfy whatever the cells hold.
//
// The input is texts separated by '|': the cells a, b, c and d, read as the
// Calculate command reads them. Parts after the fourth are left for the
// options of the intervals (level, method, post-test figures) to come; each
// new option reads its part in Case and adds its checks next to those here.

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kelvara/contingency_table.h"
#include "kelvara/intervals.h"
#include "kelvara/statistics.h"
#include "value_forms.h"

namespace {

using kelvara::IntervalRow;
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
    c.parts.resize(std::max<std::size_t>(c.parts.size(), 4));
    return c;
}

std::string Limits(const IntervalRow& row) {
    return std::string(row.name) + " [" + std::to_string(row.lower) + ", " +
           std::to_string(row.upper) + "] estimate " + std::to_string(row.estimate);
}

// What holds for each interval on its own.
void CheckRow(const IntervalRow& row, const Case& c) {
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
    if (row.method == kelvara::kMethodWilson) {
        // Proportions, and Wilson's interval always holds its estimate.
        KELVARA_REQUIRE(row.lower >= 0 && row.upper <= 1, "a proportion outside [0, 1]: " + what);
        KELVARA_REQUIRE(row.lower <= row.estimate && row.estimate <= row.upper,
                        "the estimate outside its Wilson interval: " + what);
    } else if (row.method == kelvara::kMethodAuc) {
        KELVARA_REQUIRE(row.lower >= 0 && row.upper <= 1, "AUC outside [0, 1]: " + what);
    } else if (row.method == kelvara::kMethodNewcombe || row.method == kelvara::kMethodG) {
        KELVARA_REQUIRE(row.lower >= -1 && row.upper <= 1,
                        "a difference of proportions outside [-1, 1]: " + what);
    } else if (row.method == kelvara::kMethodLog || row.method == kelvara::kMethodWoolf) {
        KELVARA_REQUIRE(row.lower >= 0, "a ratio below 0: " + what);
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
    const auto computed = kelvara::ComputeIntervals(table, statistics);
    const std::vector<IntervalRow> rows = kelvara::ConfidenceIntervals(table);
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
        CheckRow(row, c);
    }
    CheckRelations(rows, c);
    return 0;
}
