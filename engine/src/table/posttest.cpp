/*
 * Reads a pre-test probability from the user's text and turns the likelihood ratios' intervals
 * into post-test probabilities and predictive values. The table form of ComputePostTest asks
 * ComputeIntervals for the two ratio entries only. The span form finds each row by entry index,
 * multiplies the pre-test odds by the estimate and its limits, and converts the odds back to
 * probabilities. PostTestRows lays the results out as six report rows. ReadPretest returns either
 * a value strictly between 0 and 1 or an error message.
 */
#include "kelvara/posttest.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "kelvara/entries.h"
#include "kelvara/number_format.h"

namespace kelvara {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The report entry that shows `member`.
constexpr int EntryIndexOf(double Statistics::*member) {
    // Run at compile time here, so kLRPosEntry and kLRNegEntry are constants the static_assert
    // below can check; it returns -1 when no entry shows the member.
    for (int i = 0; i < kEntryCount; ++i) {
        if (kEntries[i].value == member) {
            return i;
        }
    }
    return -1;
}
constexpr int kLRPosEntry = EntryIndexOf(&Statistics::LRPos);
constexpr int kLRNegEntry = EntryIndexOf(&Statistics::LRNeg);
static_assert(kEntries[kLRPosEntry].interval.kind == IntervalKind::LogRatio &&
                  kEntries[kLRNegEntry].interval.kind == IntervalKind::LogRatio,
              "both likelihood ratios have a log-method interval");

// If no row carries the entry, the result is a row marked not defined, with NaN numbers and a
// reason, so every post-test value built from it becomes NaN.
IntervalRow RowOf(std::span<const IntervalRow> intervals, int entry) {
    for (const IntervalRow& row : intervals) {
        if (row.entry == entry) {
            return row;
        }
    }
    return {entry, {}, {}, kNaN, false, kNaN, kNaN, {}, "no interval of the likelihood ratio"};
}

// The shortest text of a double, or with `precision` significant digits.
std::string ShortText(double v, int precision = -1) {
    // With no precision, to_chars gives the shortest text that reads back to the same double.
    std::array<char, 48> buffer;  // written by to_chars before it is read
    const auto result = precision < 0
                            ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), v)
                            : std::to_chars(buffer.data(), buffer.data() + buffer.size(), v,
                                            std::chars_format::general, precision);
    return std::string(buffer.data(), result.ptr);
}

// A piece of the user's text, short enough for a message.
std::string Quoted(std::string_view text) {
    constexpr std::size_t kLimit = 40;
    std::string quoted = "\"";
    quoted += text.substr(0, kLimit);
    quoted += text.size() > kLimit ? "...\"" : "\"";
    return quoted;
}

// Probability of odds: 1 for infinite odds, not-a-number for negative ones.
double ProbabilityOf(double odds) {
    // Written as !(odds >= 0) so that NaN is caught as well as negative odds.
    if (!(odds >= 0)) {
        return kNaN;
    }
    // Odds 3 give 3 / 4 = 0.75.
    return std::isinf(odds) ? 1.0 : odds / (1 + odds);
}

// One minus the probability of odds, without the cancellation of 1 - p.
double ComplementOf(double odds) {
    if (!(odds >= 0)) {
        return kNaN;
    }
    // Odds 3 give 0.25. For large odds, 1 / (1 + odds) keeps digits that 1 - p would lose.
    return std::isinf(odds) ? 0.0 : 1 / (1 + odds);
}

PostTestResult ResultFor(const IntervalRow& row, double pretestOdds) {
    PostTestResult result;
    result.likelihoodRatio = row.estimate;
    result.defined = row.defined;
    result.ratioLower = row.lower;
    result.ratioUpper = row.upper;
    result.reason = row.reason;
    // An infinite ratio with pre-test odds above 0 gives infinite odds and probability 1; a NaN
    // estimate gives NaN throughout.
    result.odds = pretestOdds * row.estimate;
    result.probability = ProbabilityOf(result.odds);
    result.lower = kNaN;
    result.upper = kNaN;
    // The limits are left as NaN unless the interval is defined.
    if (row.defined) {
        result.lower = ProbabilityOf(pretestOdds * row.lower);
        result.upper = ProbabilityOf(pretestOdds * row.upper);
    }
    return result;
}

}  // namespace

PretestReading ReadPretest(std::string_view text, PretestScale bareScale) {
    PretestReading reading;
    std::string_view number = TrimBlanks(text);
    if (number.empty()) {
        reading.error = "The pre-test probability is empty.";
        return reading;
    }
    // Only a trailing percent sign is recognised, and blanks are allowed between the number and
    // the sign.
    const bool percentSign = number.back() == '%';
    if (percentSign) {
        number = TrimBlanks(number.substr(0, number.size() - 1));
    }
    const bool percent = percentSign || bareScale == PretestScale::Percent;
    // The whole text must be one number: NumberLength must cover every character, so "0.2x" is
    // rejected.
    if (number.empty() || NumberLength(number) != number.size()) {
        reading.error =
            "The pre-test probability " + Quoted(TrimBlanks(text)) + " is not a number.";
        return reading;
    }
    double value = 0;
    if (!percent) {
        value = TextToNumber(number);
    } else if (number.find_first_of("eE") == std::string_view::npos) {
        // Two places to the left in the decimal text itself, so that the
        // percentage reads exactly as the same probability written out.
        value = TextToNumber(std::string(number) + "e-2");
    } else {
        value = TextToNumber(number) / 100;
    }
    // An open interval: 0, 1, NaN and everything outside are all refused.
    if (value > 0 && value < 1) {
        reading.ok = true;
        reading.value = value;
        return reading;
    }
    if (percent) {
        reading.error = "The pre-test probability must lie between 0% and 100%, both excluded: " +
                        Quoted(TrimBlanks(text)) + ".";
    } else {
        reading.error = "The pre-test probability must lie between 0 and 1, both excluded: " +
                        Quoted(TrimBlanks(text)) + ".";
        // A bare number such as 25 gets the hint "write 25%".
        if (value > 1 && value < 100) {
            reading.error += " For a percentage, write " + std::string(number) + "%.";
        }
    }
    return reading;
}

std::string PretestPercentText(double probability) {
    // Six significant digits hide binary noise: 0.07 × 100 is 7.000000000000001 and prints as "7".
    return ShortText(probability * 100, 6);
}

PostTest ComputePostTest(std::span<const IntervalRow> intervals, double pretest,
                         const IntervalOptions& options) {
    PostTest post;
    post.pretest = pretest;
    // 1 - p is exact for p from 0.5 to 1 and has no cancellation below.
    post.pretestOdds = pretest / (1 - pretest);
    post.level = options.level;
    post.positive = ResultFor(RowOf(intervals, kLRPosEntry), post.pretestOdds);
    post.negative = ResultFor(RowOf(intervals, kLRNegEntry), post.pretestOdds);
    post.ppv = post.positive.probability;
    post.ppvLower = post.positive.lower;
    post.ppvUpper = post.positive.upper;
    // The NPV is the chance of no disorder after a negative result, taken from the negative
    // result's odds by ComplementOf.
    post.npv = ComplementOf(post.negative.odds);
    post.npvDefined = post.negative.defined;
    post.npvLower = kNaN;
    post.npvUpper = kNaN;
    if (post.npvDefined) {
        // Higher odds of the disorder, lower NPV: the limits swap.
        post.npvLower = ComplementOf(post.pretestOdds * post.negative.ratioUpper);
        post.npvUpper = ComplementOf(post.pretestOdds * post.negative.ratioLower);
    }
    return post;
}

std::array<PostTestRow, kPostTestRowCount> PostTestRows(const PostTest& post) {
    const auto withLimits = [](std::string_view label, double estimate, bool defined, double lower,
                               double upper, std::string_view reason) {
        // hasLimits is true here, so PostTestRowNote may explain an undefined interval; plain rows
        // never get a note.
        return PostTestRow{label, estimate, true, defined, lower, upper, reason};
    };
    const auto plain = [](std::string_view label, double estimate) {
        return PostTestRow{label, estimate, false, false, 0, 0, {}};
    };
    return {{
        plain("Pre-test probability p", post.pretest),
        plain("Pre-test odds", post.pretestOdds),
        withLimits("Post-test probability, positive result", post.positive.probability,
                   post.positive.defined, post.positive.lower, post.positive.upper,
                   post.positive.reason),
        withLimits("Post-test probability, negative result", post.negative.probability,
                   post.negative.defined, post.negative.lower, post.negative.upper,
                   post.negative.reason),
        withLimits("Positive predictive value at p", post.ppv, post.positive.defined, post.ppvLower,
                   post.ppvUpper, post.positive.reason),
        withLimits("Negative predictive value at p", post.npv, post.npvDefined, post.npvLower,
                   post.npvUpper, post.negative.reason),
    }};
}

std::string PostTestRowNote(const PostTestRow& row) {
    // The note appears only for a row with limits whose interval is not defined.
    return row.hasLimits && !row.defined ? NotDefinedNote(row.reason) : std::string();
}

std::string PostTestLimitsLine(const PostTest& post) {
    return LevelPercentText(post.level) + "% limits: " + std::string(kMethodPostTest);
}

PostTest ComputePostTest(const ContingencyTable& table, const Statistics& statistics,
                         double pretest, const IntervalOptions& options) {
    // The two likelihood ratios' intervals alone, at the options' level.
    IntervalOptions ratios = options;
    // One bit per entry index selects which intervals to compute, so both indices must be below
    // 64.
    ratios.entries = (std::uint64_t{1} << kLRPosEntry) | (std::uint64_t{1} << kLRNegEntry);
    return ComputePostTest(ComputeIntervals(table, statistics, ratios), pretest, options);
}

}  // namespace kelvara
