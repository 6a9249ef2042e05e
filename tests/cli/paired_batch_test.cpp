// kelvara-report --paired --batch: one comparison of two tests per CSV row,
// checked against published values and computations written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "binomial.h"
#include "command_run.h"
#include "kelvara/csv.h"
#include "paired_batch.h"
#include "paired_command.h"

namespace kelvara::cli {
namespace {

using test_support::CommandRun;
using test_support::RunWith;

// These are the two-sided normal quantiles for 95% and 90% limits. The Wilson and log-ratio limits
// below are rebuilt from them and must match the program to 1e-12.
constexpr double kZ95 = 1.959963984540054;  // R: qnorm(0.975)
constexpr double kZ90 = 1.644853626951472;  // R: qnorm(0.95)

// These are the eight count columns. The s cells hold patients with the disorder and the r cells
// those without; the first digit is test 1's result and the second test 2's, with 1 meaning
// positive.
constexpr std::string_view kHeader = "id,s11,s10,s01,s00,r11,r10,r01,r00\n";
// The CASS data (Weiner et al. 1979): the exercise test as test 1, the
// chest-pain history as test 2.
constexpr std::string_view kCassRow = "CASS,473,29,81,25,22,46,44,151\n";

// The output read back: the header's names and each row's fields by name.
struct Output {
    // Column names in header order, including the ones the program adds, such as line, messages
    // and error.
    std::vector<std::string> names;
    std::vector<std::map<std::string, std::string>> rows;

    // A missing column fails the test but still returns a reference, to a static empty string, so
    // the caller can carry on.
    const std::string& Text(std::size_t row, const std::string& name) const {
        const auto found = rows.at(row).find(name);
        EXPECT_NE(found, rows.at(row).end()) << "no column " << name;
        static const std::string kNone;
        return found == rows.at(row).end() ? kNone : found->second;
    }
    // The number in a column; not-a-number when it is empty.
    double Number(std::size_t row, const std::string& name) const {
        // The output leaves a value empty when it is not defined. Mapping that to NaN lets the
        // checks spot such cells with isnan; anything else goes through strtod.
        const std::string& text = Text(row, name);
        return text.empty() ? std::nan("") : std::strtod(text.c_str(), nullptr);
    }
};

// The first line is the header. Each later line is split into fields keyed by the header names, so
// checks can address columns by name whatever their order.
Output Parse(const std::string& out) {
    Output parsed;
    std::istringstream lines(out);
    std::string line;
    std::vector<std::string> fields;
    bool first = true;
    while (std::getline(lines, line)) {
        // SplitCsvLine returns an empty text on success and its error otherwise, so every output
        // line must be well-formed CSV.
        EXPECT_EQ(SplitCsvLine(line, fields), "") << line;
        if (first) {
            parsed.names = fields;
            first = false;
            continue;
        }
        // Each row must have one field per header name. The loop bound also keeps a longer row
        // from reading past the names.
        EXPECT_EQ(fields.size(), parsed.names.size()) << line;
        std::map<std::string, std::string> row;
        for (std::size_t k = 0; k < fields.size() && k < parsed.names.size(); ++k) {
            row[parsed.names[k]] = fields[k];
        }
        parsed.rows.push_back(std::move(row));
    }
    return parsed;
}

// Calls RunPairedBatch directly on the text as standard input, skipping command-line parsing.
// Default settings give 95% Wilson limits, as the first test checks.
CommandRun RunPaired(const std::string& input, const PairedBatchSettings& settings = {}) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunPairedBatch(in, out, err, settings);
    return {status, out.str(), err.str()};
}

// Wilson's score interval, from its closed form.
std::pair<double, double> Wilson(double x, double n, double z) {
    // Wilson's interval has centre p + z²/(2n) and half-width z·sqrt(p(1−p)/n + z²/(4n²)), both
    // divided by 1 + z²/n. n must be positive.
    const double p = x / n;
    const double centre = p + z * z / (2 * n);
    const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n));
    const double scale = 1 + z * z / n;
    return {(centre - half) / scale, (centre + half) / scale};
}

// A root of an increasing `f` between `low` and `high`, by bisection.
double Root(double low, double high, const std::function<double(double)>& f) {
    // Needs f(low) < 0 <= f(high). Each step keeps the sign change inside the half it moves to,
    // and 200 halvings of [0, 1] go far below the spacing of doubles.
    for (int i = 0; i < 200; ++i) {
        const double middle = (low + high) / 2;
        (f(middle) < 0 ? low : high) = middle;
    }
    return (low + high) / 2;
}

TEST(PairedBatch, CassRowGivesThePublishedComparison) {
    const CommandRun run = RunPaired(std::string(kHeader) + std::string(kCassRow));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Output out = Parse(run.out);
    ASSERT_EQ(out.rows.size(), 1u);
    EXPECT_EQ(out.Text(0, "line"), "2");
    EXPECT_EQ(out.Text(0, "id"), "CASS");
    EXPECT_EQ(out.Text(0, "s11"), "473");
    EXPECT_EQ(out.Text(0, "r00"), "151");
    EXPECT_EQ(out.Text(0, "messages"), "");
    EXPECT_EQ(out.Text(0, "error"), "");

    // Each test's own proportions: test 1 is positive in s11 and s10, test
    // 2 in s11 and s01; each is negative without the disorder in r00 and
    // the other test's "only" cell.
    const struct {
        std::string name;
        double x;
        double n;
    } proportions[] = {
        {"sens1", 473 + 29, 608},
        {"sens2", 473 + 81, 608},
        {"spec1", 44 + 151, 263},
        {"spec2", 46 + 151, 263},
    };
    // With the disorder there are 473 + 29 + 81 + 25 = 608 patients, without it 22 + 46 + 44 + 151
    // = 263. So sens1 is 502 / 608 and spec1 is 195 / 263.
    for (const auto& p : proportions) {
        SCOPED_TRACE(p.name);
        EXPECT_NEAR(out.Number(0, p.name), p.x / p.n, 1e-15);
        const auto [lower, upper] = Wilson(p.x, p.n, kZ95);
        EXPECT_NEAR(out.Number(0, p.name + "_lower"), lower, 1e-12);
        EXPECT_NEAR(out.Number(0, p.name + "_upper"), upper, 1e-12);
    }

    // Published: difference 0.0855, Tango 0.0528 to 0.1197, Newcombe 0.0523
    // to 0.1193, McNemar exact p 7.29e-7 and chi-square 24.58.
    EXPECT_NEAR(out.Number(0, "sensDiff"), (81.0 - 29.0) / 608, 1e-15);
    // 52 / 608 = 0.08553, which rounds to the published 0.0855. Published figures have four
    // decimals, hence a tolerance of half a unit in the last place.
    EXPECT_NEAR(out.Number(0, "sensDiff"), 0.0855, 5e-5);
    EXPECT_NEAR(out.Number(0, "sensDiff_lower"), 0.0528, 5e-5);
    EXPECT_NEAR(out.Number(0, "sensDiff_upper"), 0.1197, 5e-5);
    EXPECT_NEAR(out.Number(0, "sensDiffNewcombe_lower"), 0.0523, 5e-5);
    EXPECT_NEAR(out.Number(0, "sensDiffNewcombe_upper"), 0.1193, 5e-5);
    EXPECT_NEAR(out.Number(0, "sensMcNemarExactP"), 7.29e-7, 0.005e-7);
    EXPECT_NEAR(out.Number(0, "sensMcNemarChi2"), 24.58, 0.005);

    // McNemar's test from its definition: 110 discordant pairs, 29 of them
    // "test 1 only", each way with probability 1/2.
    double atMost = 0;
    // The two-sided exact p doubles the lower tail of Binomial(110, 1/2) at 29, the smaller
    // discordant count.
    for (int k = 0; k <= 29; ++k) {
        atMost += reference::BinomialProbability(110, k, 0.5);
    }
    const double at29 = reference::BinomialProbability(110, 29, 0.5);
    // This is the McNemar chi-square without continuity correction: (81 − 29)² / 110 = 2704 / 110
    // ≈ 24.58.
    const double chi2 = (81.0 - 29.0) * (81.0 - 29.0) / 110;
    EXPECT_NEAR(out.Number(0, "sensMcNemarExactP"), 2 * atMost, 1e-9 * 2 * atMost);
    // The mid-p counts the observed outcome only half on each side: 2·P(X ≤ 29) − P(X = 29).
    EXPECT_NEAR(out.Number(0, "sensMcNemarMidP"), 2 * atMost - at29, 1e-9 * atMost);
    EXPECT_NEAR(out.Number(0, "sensMcNemarChi2"), chi2, 1e-12);
    // For one degree of freedom, the chi-square upper tail at x equals erfc(sqrt(x / 2)).
    EXPECT_NEAR(out.Number(0, "sensMcNemarAsymptoticP"), std::erfc(std::sqrt(chi2 / 2)), 1e-15);
    // Without the disorder: 46 pairs "test 2 negative only", 44 "test 1".
    EXPECT_NEAR(out.Number(0, "specDiff"), (46.0 - 44.0) / 263, 1e-15);
    // Specificity uses the 46 + 44 = 90 discordant pairs without the disorder, so the chi-square
    // is (46 − 44)² / 90.
    EXPECT_NEAR(out.Number(0, "specMcNemarChi2"), 4.0 / 90, 1e-15);

    // Published relative measures with their log-method limits.
    const struct {
        std::string name;
        double estimate, lower, upper;
    } ratios[] = {
        {"sensRatio", 1.1036, 1.0614, 1.1475},
        {"fpfRatio", 0.9706, 0.7354, 1.2811},
        {"lrNegRatio", 0.5043, 0.3782, 0.6724},
    };
    for (const auto& r : ratios) {
        SCOPED_TRACE(r.name);
        EXPECT_NEAR(out.Number(0, r.name), r.estimate, 5e-5);
        EXPECT_NEAR(out.Number(0, r.name + "_lower"), r.lower, 5e-5);
        EXPECT_NEAR(out.Number(0, r.name + "_upper"), r.upper, 5e-5);
    }
    // The relative sensitivity from Cheng and Macaluso's variance.
    const double half = kZ95 * std::sqrt((29.0 + 81.0) / (502.0 * 554.0));
    // 554 / 502 ≈ 1.1036 is test 2's positives over test 1's among the 608. The limits scale it by
    // exp(∓half), where half is z times the square root of the 110 discordant pairs over 502 ·
    // 554.
    EXPECT_NEAR(out.Number(0, "sensRatio"), 554.0 / 502.0, 1e-15);
    EXPECT_NEAR(out.Number(0, "sensRatio_lower"), 554.0 / 502.0 * std::exp(-half), 1e-12);
    EXPECT_NEAR(out.Number(0, "sensRatio_upper"), 554.0 / 502.0 * std::exp(half), 1e-12);
}

TEST(PairedBatch, LevelAndMethodChooseTheLimits) {
    const std::string input = std::string(kHeader) + std::string(kCassRow);
    PairedBatchSettings at90;
    // Only the level changes and the method stays the default, so test 1's sensitivity limits are
    // Wilson's at the 90% z.
    at90.intervals.level = 0.9;
    const Output level = Parse(RunPaired(input, at90).out);
    ASSERT_EQ(level.rows.size(), 1u);
    const auto [lower, upper] = Wilson(502, 608, kZ90);
    EXPECT_NEAR(level.Number(0, "sens1_lower"), lower, 1e-12);
    EXPECT_NEAR(level.Number(0, "sens1_upper"), upper, 1e-12);
    // The ratio's limits follow the level too: the same variance, with the 90% z.
    const double half = kZ90 * std::sqrt(110.0 / (502.0 * 554.0));
    EXPECT_NEAR(level.Number(0, "sensRatio_upper"), 554.0 / 502.0 * std::exp(half), 1e-12);

    // Clopper-Pearson: the p whose upper (lower) binomial tail at 502 of 608
    // is 2.5%, summed term by term.
    PairedBatchSettings exact;
    exact.intervals.method = ProportionMethod::Exact;
    const Output cp = Parse(RunPaired(input, exact).out);
    ASSERT_EQ(cp.rows.size(), 1u);
    // The lower limit is the p at which P(X ≥ 502) under Binomial(608, p) equals 2.5%. That tail
    // grows with p, as Root requires.
    const double cpLower =
        Root(0, 1, [](double p) { return reference::BinomialUpperTail(608, 502, p) - 0.025; });
    // The upper limit is the p at which P(X ≤ 502), that is 1 − P(X ≥ 503), falls to 2.5%. The
    // sign is set so the function grows with p.
    const double cpUpper = Root(
        0, 1, [](double p) { return 0.025 - (1 - reference::BinomialUpperTail(608, 503, p)); });
    EXPECT_NEAR(cp.Number(0, "sens1_lower"), cpLower, 1e-9);
    EXPECT_NEAR(cp.Number(0, "sens1_upper"), cpUpper, 1e-9);
    // The comparison's own intervals do not depend on the method.
    const Output wilson = Parse(RunPaired(input).out);
    // Compared as text, so the Tango limits must be byte-identical whichever proportion method is
    // chosen.
    EXPECT_EQ(cp.Text(0, "sensDiff_lower"), wilson.Text(0, "sensDiff_lower"));
}

// A table from a fixed sequence, with zeros now and then.
std::array<int, 8> DrawnCounts(unsigned& state) {
    // The tables depend only on the incoming state, so the same seed always gives the same tables,
    // and the state is advanced for the next call.
    std::array<int, 8> cells{};
    for (int& cell : cells) {
        state = state * 1103515245u + 12345u;
        // Takes the bits above the lowest eight, reduced to 0..399. Draws under 40 become 0,
        // roughly one cell in ten; other cells lie in 40..399.
        const unsigned draw = (state >> 8) % 400;
        cell = draw < 40 ? 0 : static_cast<int>(draw);
    }
    // One more patient in s11 and r11 keeps both groups non-empty, so every drawn row computes
    // instead of failing as a bad row.
    cells[0] += 1;  // patients with and without the disorder
    cells[4] += 1;
    return cells;
}

// Builds one input CSV line: the id, then the eight counts in header order.
std::string Row(std::string_view id, const std::array<int, 8>& c) {
    std::string row(id);
    for (const int count : c) {
        row += ',' + std::to_string(count);
    }
    return row + '\n';
}

TEST(PairedBatch, SwappingTheTestsNegatesDifferencesAndInvertsRatios) {
    std::string input(kHeader);
    // Starts with the CASS table, one with no discordant pairs and one where test 1 is never
    // positive with the disorder; 40 drawn tables from seed 7 follow.
    std::vector<std::array<int, 8>> tables = {
        {473, 29, 81, 25, 22, 46, 44, 151}, {30, 0, 0, 10, 4, 0, 0, 50}, {0, 0, 6, 4, 3, 2, 1, 20}};
    unsigned state = 7;
    for (int i = 0; i < 40; ++i) {
        tables.push_back(DrawnCounts(state));
    }
    for (const auto& c : tables) {
        input += Row("t", c);
        // Swapping the tests exchanges each group's "only" cells, s10 with s01 and r10 with r01;
        // the concordant cells stay put.
        input += Row("swapped", {c[0], c[2], c[1], c[3], c[4], c[6], c[5], c[7]});
    }
    const CommandRun run = RunPaired(input);
    ASSERT_EQ(run.status, 0) << run.err;
    const Output out = Parse(run.out);
    ASSERT_EQ(out.rows.size(), 2 * tables.size());
    // Two values count as the same if they agree within 1e-12 relative (absolute below magnitude
    // 1), or if both are not defined.
    const auto same = [](double a, double b) {
        return (std::isnan(a) && std::isnan(b)) ||
               std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(a));
    };
    // A ratio of 0 one way has no value (a division by 0) the other.
    const auto inverse = [&same](double a, double b) {
        // If a is not defined, its swap must be not defined or 0, and a 0 must swap to not
        // defined. Otherwise a must be about 1 / b.
        return std::isnan(a) ? std::isnan(b) || b == 0 : (a == 0 ? std::isnan(b) : same(a, 1 / b));
    };
    // Rows alternate: each table sits at an even index with its swap right after.
    for (std::size_t i = 0; i < out.rows.size(); i += 2) {
        SCOPED_TRACE(testing::Message() << "table " << i / 2);
        const auto one = [&](const std::string& name) { return out.Number(i, name); };
        const auto two = [&](const std::string& name) { return out.Number(i + 1, name); };
        for (const std::string stat : {"sens", "spec"}) {
            for (const std::string suffix : {"", "_lower", "_upper"}) {
                // Each test's own proportions do not involve the other test, so they must move
                // across as the same text.
                EXPECT_EQ(out.Text(i, stat + "1" + suffix), out.Text(i + 1, stat + "2" + suffix));
                EXPECT_EQ(out.Text(i, stat + "2" + suffix), out.Text(i + 1, stat + "1" + suffix));
            }
            const std::string diff = stat + "Diff";
            EXPECT_TRUE(same(one(diff), -two(diff)));
            for (const std::string& limits : {diff, diff + "Newcombe"}) {
                // Negation also swaps the ends: one row's lower limit is minus the other row's
                // upper limit.
                EXPECT_TRUE(same(one(limits + "_lower"), -two(limits + "_upper"))) << limits;
                EXPECT_TRUE(same(one(limits + "_upper"), -two(limits + "_lower"))) << limits;
            }
            for (const std::string p : {"ExactP", "MidP", "AsymptoticP", "Chi2"}) {
                // McNemar's statistics depend symmetrically on the two discordant counts, so they
                // must not change.
                EXPECT_TRUE(same(one(stat + "McNemar" + p), two(stat + "McNemar" + p))) << p;
            }
        }
        for (const std::string ratio : {"sensRatio", "specRatio", "fpfRatio", "ppvRatio",
                                        "npvRatio", "lrPosRatio", "lrNegRatio"}) {
            // Inverting a ratio also swaps its limits, lower for upper.
            EXPECT_TRUE(inverse(one(ratio), two(ratio))) << ratio;
            EXPECT_TRUE(inverse(one(ratio + "_lower"), two(ratio + "_upper"))) << ratio;
            EXPECT_TRUE(inverse(one(ratio + "_upper"), two(ratio + "_lower"))) << ratio;
        }
    }
}

TEST(PairedBatch, WhatIsNotDefinedIsEmptyWithItsReason) {
    const std::string input = std::string(kHeader) +
                              "none discordant,30,0,0,10,4,0,0,50\n"  // no discordant pairs
                              "never positive,0,0,6,4,3,2,1,20\n";    // test 1: s11 + s10 = 0
    const CommandRun run = RunPaired(input);
    ASSERT_EQ(run.status, 0) << run.err;
    // Nothing not defined may be printed as nan or inf; such cells stay empty and the reason goes
    // to the messages column.
    EXPECT_EQ(run.out.find("nan"), std::string::npos);
    EXPECT_EQ(run.out.find("inf"), std::string::npos);
    const Output out = Parse(run.out);
    ASSERT_EQ(out.rows.size(), 2u);
    // No discordant pairs: McNemar's exact p is 1, the chi-square has no
    // value, and no ratio has a variance.
    EXPECT_EQ(out.Number(0, "sensMcNemarExactP"), 1);
    // With s10 = s01 = 0 the chi-square is 0 / 0 and has no asymptotic p, while the exact p covers
    // the whole distribution and is 1.
    EXPECT_EQ(out.Text(0, "sensMcNemarChi2"), "");
    EXPECT_EQ(out.Text(0, "sensMcNemarAsymptoticP"), "");
    // The estimate is 30 / 30 = 1, but with no discordant pairs its variance has nothing to rest
    // on, so it has no limits.
    EXPECT_EQ(out.Number(0, "sensRatio"), 1);
    EXPECT_EQ(out.Text(0, "sensRatio_lower"), "");
    const std::string& messages = out.Text(0, "messages");
    EXPECT_NE(messages.find("sensMcNemarAsymptoticP, sensMcNemarChi2: not defined: no discordant "
                            "pairs"),
              std::string::npos)
        << messages;
    EXPECT_NE(messages.find("sensRatio interval: not defined: no discordant pairs"),
              std::string::npos)
        << messages;
    // Test 1 is never positive with the disorder: no relative sensitivity
    // (a division by 0), yet a difference 6 / 10.
    EXPECT_EQ(out.Text(1, "sensRatio"), "");
    // The relative LR(+) divides by test 1's LR(+), which is 0 here because test 1's sensitivity
    // is 0.
    EXPECT_EQ(out.Text(1, "lrPosRatio"), "");
    // sensDiff = 6 / 10 − 0 / 10, where 10 = 0 + 0 + 6 + 4.
    EXPECT_NEAR(out.Number(1, "sensDiff"), 0.6, 1e-15);
    EXPECT_NE(out.Text(1, "messages").find("sensRatio: not defined: s11 + s10 is 0"),
              std::string::npos)
        << out.Text(1, "messages");
}

TEST(PairedBatch, BadRowsAreWrittenWithTheirErrorAndReported) {
    const struct {
        std::string row;
        std::string error;
    } cases[] = {
        {"1,x,3,4,5,6,7,8", "cell s10 is not a number: \"x\""},
        {"1,2,-3,4,5,6,7,8", "cell s01 is negative"},
        {"1,2,3,4.5,5,6,7,8", "cell s00 is not a whole count"},
        {"1,2,3,4,5,6,7", "expected 8 fields (s11,s10,s01,s00,r11,r10,r01,r00), found 7"},
        {"0,0,0,0,5,6,7,8", "no patients with the disorder: s11 + s10 + s01 + s00 is 0"},
        {"1,2,3,4,0,0,,0", "no patients without the disorder: r11 + r10 + r01 + r00 is 0"},
        {"1,2,3,1e400,5,6,7,8", "cell s00 is too large"},
    };
    // A good row first fixes the layout: eight fields, no id.
    std::string input = "1,2,3,4,5,6,7,8\n";
    std::string expectedErr;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        input += cases[k].row + '\n';
        expectedErr +=
            "kelvara-report: line " + std::to_string(k + 2) + ": " + cases[k].error + '\n';
    }
    // One job and two jobs must give the same bytes. Chunks of three lines spread the seven bad
    // rows over several chunks.
    for (const unsigned jobs : {1u, 2u}) {
        PairedBatchSettings settings;
        settings.jobs = jobs;
        settings.chunkLines = 3;
        const CommandRun run = RunPaired(input, settings);
        // Status 3 marks a run with at least one bad row, though every row is still written.
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err, expectedErr);
        const Output out = Parse(run.out);
        ASSERT_EQ(out.rows.size(), std::size(cases) + 1);
        EXPECT_EQ(out.Text(0, "error"), "");
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            SCOPED_TRACE(cases[k].row);
            const std::map<std::string, std::string>& row = out.rows[k + 1];
            EXPECT_EQ(row.at("line"), std::to_string(k + 2));
            EXPECT_EQ(row.at("error"), cases[k].error);
            // A bad row fills only its line and error columns; every computed column stays empty.
            for (const auto& [name, text] : row) {
                if (name != "line" && name != "error") {
                    EXPECT_EQ(text, "") << name;
                }
            }
        }
    }
    // On a terminal each message first clears the progress line, and the
    // counts close the run.
    PairedBatchSettings progress;
    // With progress on, each message starts with a carriage return and the ANSI
    // erase-to-end-of-line sequence. A final count of rows and bad rows closes standard error.
    progress.progress = true;
    const CommandRun shown = RunPaired(input, progress);
    EXPECT_TRUE(shown.err.starts_with("\r\x1b[Kkelvara-report: line 2: ")) << shown.err;
    // Eight rows: the good one and the seven bad ones.
    EXPECT_TRUE(shown.err.ends_with("\r\x1b[Kkelvara-report: 8 rows, 7 bad\n")) << shown.err;
    // With an id column, a bad row keeps its id.
    const Output withId = Parse(RunPaired(std::string(kHeader) + "S7,1,2,3,4,5,x,7,8\n").out);
    // The header adds an id column here; the sixth count, r10, is the bad cell.
    ASSERT_EQ(withId.rows.size(), 1u);
    EXPECT_EQ(withId.Text(0, "id"), "S7");
    EXPECT_EQ(withId.Text(0, "error"), "cell r10 is not a number: \"x\"");
}

TEST(PairedBatch, AnyJobsWriteTheBytesOfOne) {
    // The input opens with a UTF-8 byte order mark ahead of the header.
    std::string input = "\xEF\xBB\xBF";  // a byte order mark
    input += kHeader;
    unsigned state = 20261214u;
    // At fixed spacings the lines become a row with a non-numeric cell, a blank CRLF line or a row
    // of four fields. Where spacings coincide, the else-if order decides.
    for (int i = 0; i < 3000; ++i) {
        const std::string id = std::to_string(i).insert(0, 1, 'r');
        if (i % 97 == 5) {
            input += id + ",1,2,x,4,5,6,7,8\n";
        } else if (i % 101 == 7) {
            input += "\r\n";
        } else if (i % 211 == 3) {
            input += id + ",1,2,3\n";
        } else {
            input += Row(id, DrawnCounts(state));
        }
    }
    // One job is the reference. Every mix of job count and chunk size must reproduce its status
    // and both streams byte for byte, so rows and messages keep input order.
    const CommandRun one = RunPaired(input);
    EXPECT_EQ(one.status, 3);
    // Bad and short rows are written too, so more than 2900 rows come out.
    EXPECT_GT(Parse(one.out).rows.size(), 2900u);
    for (const unsigned jobs : {2u, 3u}) {
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1024}}) {
            SCOPED_TRACE(testing::Message() << "jobs " << jobs << ", chunks of " << chunk);
            PairedBatchSettings settings;
            settings.jobs = jobs;
            settings.chunkLines = chunk;
            const CommandRun many = RunPaired(input, settings);
            EXPECT_EQ(many.status, one.status);
            EXPECT_EQ(many.out, one.out);
            EXPECT_EQ(many.err, one.err);
        }
    }
}

TEST(PairedBatchCommand, FileStandardInputAndStatuses) {
    const std::string input = std::string(kHeader) + std::string(kCassRow);
    // The file is written in binary so its bytes match the text given to the direct run, and it is
    // removed once all four runs are done.
    const std::string path = testing::TempDir() + "kelvara_paired_batch.csv";
    std::ofstream(path, std::ios::binary) << input;
    const CommandRun direct = RunPaired(input);
    // A file, the joined "--batch=FILE" form with options in another order, and "-" for standard
    // input must each give the direct run's bytes. A level of 0.95 gives the same output as the
    // default.
    const CommandRun fromFile = RunWith({"--paired", "--batch", path, "--jobs", "2"});
    const std::string joined = "--batch=" + path;
    const CommandRun fromJoined = RunWith({joined, "--paired", "--level=0.95"});
    const CommandRun fromStdin = RunWith({"--paired", "--batch", "-"}, input);
    std::remove(path.c_str());
    for (const CommandRun* run : {&fromFile, &fromJoined, &fromStdin}) {
        EXPECT_EQ(run->status, 0) << run->err;
        EXPECT_EQ(run->out, direct.out);
        EXPECT_EQ(run->err, "");
    }
    // The first output line is the header that PairedBatchHeader returns.
    EXPECT_EQ(direct.out.substr(0, direct.out.find('\n')), PairedBatchHeader());

    const CommandRun missing = RunWith({"--paired", "--batch", "/nonexistent/kelvara.csv"});
    // An unreadable file exits with 4, writes nothing to standard output, and puts the system's
    // error text after the path.
    EXPECT_EQ(missing.status, 4);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "kelvara-report: cannot read /nonexistent/kelvara.csv: No such file or directory\n");
    // 2 is neither a fraction nor a percentage in range, so the run stops with usage status 2.
    const CommandRun level = RunWith({"--paired", "--batch", "-", "--level", "2"}, input);
    EXPECT_EQ(level.status, 2);
    EXPECT_TRUE(level.err.starts_with("kelvara-report: bad level \"2\"")) << level.err;
}

TEST(PairedBatchCommand, WrongUsage) {
    // Each case is refused with status 2 and the paired usage. The cases are counts beside
    // --batch, --json or --ci with a batch, a second or empty --batch, --jobs of 0 or not a
    // number, and --jobs without --batch.
    const std::vector<std::vector<std::string_view>> cases = {
        {"--paired", "--batch", "-", "1", "2", "3", "4", "5", "6", "7", "8"},
        {"--paired", "--batch", "-", "--json"},
        {"--paired", "--batch", "a.csv", "--batch", "b.csv"},
        {"--paired", "--batch"},
        {"--paired", "--batch", "-", "--jobs", "0"},
        {"--paired", "--batch", "-", "--jobs", "x"},
        {"--paired", "--batch", "-", "--ci"},
        {"--paired", "--jobs", "2", "1", "2", "3", "4", "5", "6", "7", "8"},
    };
    for (const auto& args : cases) {
        const CommandRun run = RunWith(args);
        EXPECT_EQ(run.status, 2) << args.size();
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, kPairedUsage);
    }
}

}  // namespace
}  // namespace kelvara::cli
