// Fuzzes the comparison of two tests on the same patients, asserting what
// every paired interval and test must satisfy whatever the counts hold.
//
// The input is texts separated by '|': the eight counts s11 s10 s01 s00 r11
// r10 r01 r00, read as --paired reads them, then the level (read as the
// command line reads it, or any number strictly between 0 and 1 read from
// the text; the default level otherwise). A text that is no count is read as
// the digits it holds, so that most inputs reach the statistics.

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kelvara/number_format.h"
#include "kelvara/paired.h"
#include "value_forms.h"

namespace {

using kelvara::PairedComparison;
using kelvara::PairedDifference;
using kelvara::PairedInterval;
using kelvara::PairedTable;
using kelvara::fuzz::Quoted;

// Cuts the input at every '|' into views of the same bytes, so a trailing '|' yields an empty last
// part and an input with no '|' yields one part.
std::vector<std::string_view> Split(std::string_view input) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t bar = input.find('|');
        parts.push_back(input.substr(0, bar));
        if (bar == std::string_view::npos) {
            break;
        }
        input.remove_prefix(bar + 1);
    }
    // Pads with empty views up to the eight counts plus the level, so later indexing never runs
    // past the end; longer inputs keep their extra parts, which are only quoted in messages.
    parts.resize(std::max<std::size_t>(parts.size(), kelvara::kPairedCellCount + 1));
    return parts;
}

// A count from any text: as --paired reads it when it can, else its first
// digits (at most twelve), so that the counts stay whole and small enough.
double CountOf(std::string_view text, std::string_view name) {
    std::string error;
    // The reading of --paired is tried first, so a well-formed count takes the same path a user's
    // would.
    if (const auto count = kelvara::ReadPairedCount(text, name, error)) {
        return *count;
    }
    // A text that fails that reading must leave an error naming its cell, such as "cell s11 ...".
    KELVARA_REQUIRE(error.starts_with("cell " + std::string(name) + " "),
                    "a bad count's message names its cell: " + error);
    double value = 0;
    int digits = 0;
    for (const char ch : text) {
        // Every non-digit is skipped and digits past the twelfth are ignored, so "a1-b2" gives 12,
        // an empty text gives 0, and the value stays below 1e12, whole and exact in a double.
        if (ch >= '0' && ch <= '9' && digits < 12) {
            value = value * 10 + (ch - '0');
            ++digits;
        }
    }
    return value;
}

void CheckDifference(const PairedDifference& d, const std::string& where) {
    const auto& t = d.tango;
    // Tango's estimate is the difference itself, and it is used as the point that Newcombe's
    // limits must also hold.
    KELVARA_REQUIRE(t.defined && t.estimateDefined, "a difference always has its interval" + where);
    KELVARA_REQUIRE(-1 <= t.lower && t.lower <= t.estimate && t.estimate <= t.upper && t.upper <= 1,
                    "Tango's limits hold the difference within [-1, 1]" + where);
    const auto& n = d.newcombe;
    KELVARA_REQUIRE(-1 <= n.lower && n.lower <= t.estimate && t.estimate <= n.upper && n.upper <= 1,
                    "Newcombe's limits hold the difference within [-1, 1]" + where);
    const auto& m = d.mcnemar;
    // The mid-p value halves the probability of the observed count, so it can never exceed the
    // exact p.
    KELVARA_REQUIRE(0 <= m.midp && m.midp <= m.exact && m.exact <= 1,
                    "0 <= mid-p <= exact p <= 1" + where);
    // Without discordant pairs the McNemar statistic has a zero denominator, so it is defined only
    // when some pairs disagree.
    KELVARA_REQUIRE(m.chiSquareDefined == (m.discordant > 0),
                    "chi-square defined exactly when there are discordant pairs" + where);
    if (m.chiSquareDefined) {
        KELVARA_REQUIRE(m.chiSquare >= 0 && m.chiSquareCorrected <= m.chiSquare &&
                            0 <= m.asymptotic && m.asymptotic <= 1,
                        "chi-square >= corrected >= 0, p in [0, 1]" + where);
    }
}

void CheckRatio(const PairedInterval& r, const std::string& where) {
    // A ratio whose estimate is undefined must have no interval either, and it must give a reason.
    if (!r.estimateDefined) {
        KELVARA_REQUIRE(std::isnan(r.estimate) && !r.defined && !r.reason.empty(),
                        "a ratio without estimate has a reason" + where);
        return;
    }
    KELVARA_REQUIRE(r.estimate >= 0 && std::isfinite(r.estimate), "a ratio is >= 0" + where);
    if (!r.defined) {
        KELVARA_REQUIRE(std::isnan(r.lower) && std::isnan(r.upper) && !r.reason.empty(),
                        "an undefined interval has no limits and a reason" + where);
        return;
    }
    KELVARA_REQUIRE(
        r.reason.empty() && 0 <= r.lower && r.lower <= r.estimate && r.estimate <= r.upper,
        "a ratio's limits are >= 0 and hold it" + where);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> parts = Split(input);
    std::array<double, kelvara::kPairedCellCount> cells{};
    for (std::size_t k = 0; k < cells.size(); ++k) {
        cells[k] = CountOf(parts[k], kelvara::kPairedCellNames[k]);
    }
    const PairedTable table = kelvara::PairedTableFromCells(cells);
    // Tables this error rejects produce no comparison, so only tables that the command would
    // accept reach the checks.
    const std::string problem = kelvara::PairedTableError(table);
    if (!problem.empty()) {
        return 0;
    }
    kelvara::IntervalOptions options;
    const std::string_view level = parts[kelvara::kPairedCellCount];
    // The level is chosen as in the intervals target: a parsed level first, then any number
    // strictly between 0 and 1, else the default.
    if (const auto parsed = kelvara::ParseLevel(level)) {
        options.level = *parsed;
    } else if (const double read = kelvara::TextToNumber(level); kelvara::IsValidLevel(read)) {
        options.level = read;
    }
    // The description is built once and quotes every part, the padding included, so each failure
    // shows the whole input.
    std::string where = " for";
    for (const std::string_view part : parts) {
        where += ' ';
        where += Quoted(part);
    }
    const PairedComparison c = kelvara::ComparePairedTests(table, options);
    CheckDifference(c.sensitivity, where);
    CheckDifference(c.specificity, where);
    for (const PairedInterval& r : c.relative) {
        CheckRatio(r, where);
    }
    // The other orientation: differences negated, ratios inverted.
    const PairedComparison s = kelvara::ComparePairedTests(kelvara::SwapTests(table), options);
    KELVARA_REQUIRE(c.sensitivity.tango.estimate == -s.sensitivity.tango.estimate &&
                        c.specificity.tango.estimate == -s.specificity.tango.estimate,
                    "swapping the tests negates the differences" + where);
    // Tango's limits must mirror exactly, bit for bit, while Newcombe's are compared only to
    // within 1e-12.
    KELVARA_REQUIRE(c.sensitivity.tango.lower == -s.sensitivity.tango.upper &&
                        c.sensitivity.tango.upper == -s.sensitivity.tango.lower &&
                        c.specificity.tango.lower == -s.specificity.tango.upper,
                    "swapping the tests exchanges Tango's limits" + where);
    KELVARA_REQUIRE(std::fabs(c.sensitivity.newcombe.lower + s.sensitivity.newcombe.upper) < 1e-12,
                    "swapping the tests exchanges Newcombe's limits" + where);
    // The ratios are compared index by index; a defined pair such as 2 and 0.5 must multiply to 1
    // within 1e-9.
    for (std::size_t k = 0; k < c.relative.size(); ++k) {
        KELVARA_REQUIRE(c.relative[k].defined == s.relative[k].defined,
                        "swapping the tests keeps a ratio's interval defined or not" + where);
        if (c.relative[k].defined) {
            KELVARA_REQUIRE(std::fabs(c.relative[k].estimate * s.relative[k].estimate - 1) < 1e-9,
                            "swapping the tests inverts the ratios" + where);
        }
    }
    // The text form of every result table is joined and searched, so a NaN in any cell fails the
    // check.
    std::string text;
    for (const kelvara::ResultTable& result : kelvara::PairedResultTables(c)) {
        kelvara::AppendResultTableText(text, result, "\n");
    }
    KELVARA_REQUIRE(text.find("NaN") == std::string::npos, "no NaN shown" + where);
    const std::string json = kelvara::PairedComparisonJson(c);
    // Both substrings are looked for anywhere in the JSON, so an undefined or infinite value must
    // be written as null.
    KELVARA_REQUIRE(json.find("nan") == std::string::npos && json.find("inf") == std::string::npos,
                    "the JSON holds numbers or null" + where);
    return 0;
}
