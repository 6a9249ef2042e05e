// The paired table: reading and checking its counts, each test's own table
// and summary, and the comparison as a whole.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "kelvara/entries.h"
#include "kelvara/number_format.h"
#include "kelvara/paired.h"
#include "kelvara/statistics.h"

namespace kelvara {

namespace {

// Above 2^53 a double no longer holds every whole number.
constexpr double kTwo53 = 9007199254740992.0;

// The report entries a test's summary shows, in its order.
constexpr std::array<std::string_view, kPairedSummaryCount> kSummaryNames = {
    "Sensitivity", "Specificity", "PPP", "NPP", "LRPos", "LRNeg"};

// A linear search of `kEntries` by name, giving -1 when none matches. It is constexpr so the mask
// and the static_assert below can use it at compile time.
constexpr int EntryIndex(std::string_view name) {
    for (int i = 0; i < kEntryCount; ++i) {
        if (kEntries[i].name == name) {
            return i;
        }
    }
    return -1;
}

// One bit per summary entry, at that entry's index, which is the form `entries` takes in the
// interval options. The static_assert below rules out a -1 index, which could not be a shift
// count.
constexpr std::uint64_t SummaryEntries() {
    std::uint64_t bits = 0;
    for (const std::string_view name : kSummaryNames) {
        bits |= std::uint64_t{1} << EntryIndex(name);
    }
    return bits;
}

// Each summary name must be an entry that has an interval, so ComputeIntervals fills a named row
// for each of the six.
static_assert(
    [] {
        for (const std::string_view name : kSummaryNames) {
            if (EntryIndex(name) < 0 ||
                kEntries[EntryIndex(name)].interval.kind == IntervalKind::None) {
                return false;
            }
        }
        return true;
    }(),
    "every statistic of a test's summary is a report entry with an interval");

// A decimal number in full: what NumberLength reads is the whole text.
bool IsWholeNumberText(std::string_view text) {
    // A trailing character that NumberLength leaves unread, as in "12x", makes this false.
    return !text.empty() && NumberLength(text) == text.size();
}

// The summary of one test's table: the six rows of the single table's
// intervals. A predictive value whose test never (or always) is positive has
// no estimate, where the report shows 0.
TestSummary Summarise(const ContingencyTable& single, const IntervalOptions& options) {
    // Works on a copy, so the caller's entry mask is left as it was, while only the six summary
    // entries are computed.
    IntervalOptions chosen = options;
    chosen.entries = SummaryEntries();
    const auto rows = ComputeIntervals(single, ComputeStatistics(single), chosen);
    TestSummary summary{};
    for (std::size_t k = 0; k < kPairedSummaryCount; ++k) {
        const int entry = EntryIndex(kSummaryNames[k]);
        for (const IntervalRow& row : rows) {
            // Rows of entries that were not asked for keep an empty name, so the name test keeps
            // them from matching.
            if (row.entry == entry && !row.name.empty()) {
                summary[k] = row;
            }
        }
    }
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // A zero row 1 total means the test is never positive, so PPP (slot 2) has no estimate.
    // Likewise, a zero row 2 total leaves NPP (slot 3) without one.
    if (single.Row1Sum == 0) {
        summary[2].estimate = kNaN;
    }
    if (single.Row2Sum == 0) {
        summary[3].estimate = kNaN;
    }
    return summary;
}

std::int64_t Whole(double v) {
    // Truncation toward zero. It is exact for counts that passed PairedTableError: whole, and
    // totalling at most 2^53.
    return static_cast<std::int64_t>(v);
}

}  // namespace

std::array<double, kPairedCellCount> PairedCells(const PairedTable& t) {
    // The fixed cell order: s11 s10 s01 s00 r11 r10 r01 r00. PairedTableFromCells reads it back.
    return {t.s11, t.s10, t.s01, t.s00, t.r11, t.r10, t.r01, t.r00};
}

PairedTable PairedTableFromCells(const std::array<double, kPairedCellCount>& c) {
    return {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]};
}

PairedTable SwapTests(const PairedTable& t) {
    // Exchanges the discordant cells (s10 with s01, r10 with r01), so test 1 and test 2 trade
    // places.
    return {t.s11, t.s01, t.s10, t.s00, t.r11, t.r01, t.r10, t.r00};
}

std::optional<double> ReadPairedCount(std::string_view text, std::string_view cellName,
                                      std::string& error) {
    const std::string_view cell = TrimBlanks(text);
    const std::string name = "cell " + std::string(cellName);
    // An empty cell skips this text check and is left to TextToNumber and the checks after it.
    if (!cell.empty() && !IsWholeNumberText(cell)) {
        constexpr std::size_t kShown = 40;
        std::string shown;
        // Echoes at most 40 characters of the text, with control bytes shown as '?', so a bad cell
        // cannot garble the message.
        for (const char ch : cell.substr(0, kShown)) {
            const auto byte = static_cast<unsigned char>(ch);
            shown += (byte < 0x20 || byte == 0x7F) ? '?' : ch;
        }
        error = name + " is not a number: \"" + shown + (cell.size() > kShown ? "...\"" : "\"");
        return std::nullopt;
    }
    const double value = TextToNumber(cell);
    // A number too big for a double reads as not finite.
    if (!std::isfinite(value)) {
        error = name + " is too large";
        return std::nullopt;
    }
    if (value < 0) {
        error = name + " is negative";
        return std::nullopt;
    }
    if (std::trunc(value) != value) {
        error = name + " is not a whole count";
        return std::nullopt;
    }
    return value + 0.0;  // -0 reads as 0
}

std::string PairedTableError(const PairedTable& table) {
    const std::array<double, kPairedCellCount> cells = PairedCells(table);
    // Cells are checked in order and the first bad one is named. The totals are checked only once
    // every cell is a finite, non-negative whole number.
    for (std::size_t k = 0; k < kPairedCellCount; ++k) {
        const double v = cells[k];
        const std::string name = "cell " + std::string(kPairedCellNames[k]);
        if (!std::isfinite(v)) {
            return name + " is not a finite number";
        }
        if (v < 0) {
            return name + " is negative";
        }
        if (std::trunc(v) != v) {
            return name + " is not a whole count";
        }
    }
    // The check is written as !(sum <= 2^53), so a sum that does not compare also fails.
    if (!(table.WithDisorder() + table.WithoutDisorder() <= kTwo53)) {
        return "the counts are too large (their total is above 2^53)";
    }
    if (table.WithDisorder() == 0) {
        return "no patients with the disorder: s11 + s10 + s01 + s00 is 0";
    }
    if (table.WithoutDisorder() == 0) {
        return "no patients without the disorder: r11 + r10 + r01 + r00 is 0";
    }
    return std::string();
}

std::optional<PairedTable> ReadPairedTable(std::span<const std::string_view> texts,
                                           std::string& error) {
    if (texts.size() != kPairedCellCount) {
        error = "expected 8 counts (s11 s10 s01 s00 r11 r10 r01 r00), found " +
                std::to_string(texts.size());
        return std::nullopt;
    }
    std::array<double, kPairedCellCount> cells{};
    for (std::size_t k = 0; k < kPairedCellCount; ++k) {
        const std::optional<double> count = ReadPairedCount(texts[k], kPairedCellNames[k], error);
        if (!count) {
            return std::nullopt;
        }
        cells[k] = *count;
    }
    const PairedTable table = PairedTableFromCells(cells);
    error = PairedTableError(table);
    if (!error.empty()) {
        return std::nullopt;
    }
    return table;
}

// Collapses the pairs into one test's 2x2 table. With s11 = 30, s10 = 5, s01 = 10, s00 = 5, test 1
// gets a = 35 and c = 15, and test 2 gets a = 40 and c = 10. Any `test` other than 1 is taken as
// test 2.
ContingencyTable SingleTestTable(const PairedTable& t, int test) {
    // Test 1 is positive in s11, s10 (and r11, r10); test 2 in s11, s01.
    const bool first = test == 1;
    const double a = t.s11 + (first ? t.s10 : t.s01);
    const double b = t.r11 + (first ? t.r10 : t.r01);
    const double c = t.s00 + (first ? t.s01 : t.s10);
    const double d = t.r00 + (first ? t.r01 : t.r10);
    ContingencyTable single;
    single.a = a;
    single.b = b;
    single.c = c;
    // a, b and c are kept as doubles, while d and the totals are stored through Whole.
    single.CellD = Whole(d);
    single.Row1Sum = Whole(a + b);
    single.Row2Sum = Whole(c + d);
    single.Col1Sum = Whole(a + c);
    single.Col2Sum = Whole(b + d);
    single.GrandSum = Whole(((a + b) + c) + d);
    return single;
}

PairedComparison ComparePairedTests(const PairedTable& table, const IntervalOptions& options) {
    PairedComparison result;
    result.table = table;
    result.options = options;
    result.test1 = Summarise(SingleTestTable(table, 1), options);
    result.test2 = Summarise(SingleTestTable(table, 2), options);
    // z is derived once from the level and shared by both paired comparisons and every relative
    // measure. At the default level ZForLevel returns its constant.
    const double z = ZForLevel(options.level);
    // Sensitivity: positive on a test; specificity: negative on it, so the
    // pairs negative on test 1 alone are r01 and on test 2 alone r10.
    result.sensitivity = ComparePairedProportions(table.s11, table.s10, table.s01, table.s00, z);
    result.specificity = ComparePairedProportions(table.r00, table.r01, table.r10, table.r11, z);
    // Visits each RelativeMeasure by its index, 0 up to kRelativeMeasureCount - 1.
    for (std::size_t k = 0; k < kRelativeMeasureCount; ++k) {
        result.relative[k] = RelativeInterval(table, static_cast<RelativeMeasure>(k), z);
    }
    return result;
}

}  // namespace kelvara
