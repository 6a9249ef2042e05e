// kelvara-report --level and --method: the text, the JSON and the batch with
// the chosen intervals, and the usage errors.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "command_run.h"
#include "kelvara/intervals.h"

namespace kelvara::cli {
namespace {

using test_support::CommandRun;
using test_support::ReadFile;
using test_support::RunWith;

// The line of the intervals section that starts with `label`.
std::string LineOf(const std::string& text, const std::string& label) {
    const std::size_t start = text.find("\r\n" + label, text.find("% Confidence Intervals"));
    if (start == std::string::npos) {
        ADD_FAILURE() << "no line " << label;
        return {};
    }
    return text.substr(start + 2, text.find("\r\n", start + 2) - start - 2);
}

// The table 81 15 182 133: sensitivity 81/263 and false positive rate 15/148,
// two of Newcombe's (1998, Table I) examples.
const std::vector<std::string_view> kNewcombeCells = {"81", "15", "182", "133"};

// Takes the options by value so the caller's list stays unchanged, then appends the cells so the
// four counts come last on the command line.
std::vector<std::string_view> With(std::vector<std::string_view> options,
                                   const std::vector<std::string_view>& cells) {
    options.insert(options.end(), cells.begin(), cells.end());
    return options;
}

// Newcombe's published 95% limits of 81/263 and 15/148.
TEST(CiOptionsText, ExactAndContinuityCorrectedAsNewcombePublished) {
    struct Case {
        std::vector<std::string_view> options;
        std::string sensitivity;
        std::string falsePositives;
        std::string method;
        std::string limits;
    };
    // Each case gives the options plus the expected estimate, lower and upper limits, each
    // right-aligned in a 13-character field, followed by the method name. The second case also
    // covers the "--method=" form and shows that an explicit level of 0.95 gives the same heading
    // as the default.
    const Case cases[] = {
        {{"--ci", "--method", "exact"},
         "       0.3080       0.2527       0.3676",
         "       0.1014       0.0578       0.1617",
         "Clopper-Pearson exact",
         "Clopper-Pearson"},
        {{"--ci", "--method=wilson-cc", "--level", "0.95"},
         "       0.3080       0.2535       0.3682",
         "       0.1014       0.0598       0.1644",
         "Wilson score with continuity correction",
         "continuity-corrected Wilson"},
    };
    for (const Case& c : cases) {
        const CommandRun run = RunWith(With(c.options, kNewcombeCells));
        ASSERT_EQ(run.status, 0) << run.err;
        // The heading reads 95% whether the level is the default or given as 0.95. The z line
        // names the chosen method after "proportions: ", not the continuity-correction note.
        EXPECT_NE(run.out.find("\r\n95% Confidence Intervals\r\n"
                               "z = 1.9599639845400538, proportions: " +
                               c.method + "\r\n"),
                  std::string::npos);
        // The label is padded to a fixed width, and two spaces separate the last number from the
        // method.
        EXPECT_EQ(LineOf(run.out, "Sensitivity (true positive rate)"),
                  std::string("Sensitivity (true positive rate)            ") + c.sensitivity +
                      "  " + c.method);
        EXPECT_EQ(LineOf(run.out, "False Positive Rate"),
                  std::string("False Positive Rate                         ") + c.falsePositives +
                      "  " + c.method);
        // Appending two spaces to "G" matches only the row with that exact label and no other
        // label that starts with G. Its method text names the limits of the chosen method.
        EXPECT_TRUE(LineOf(run.out, "G  ").ends_with("  2 x " + c.limits + " limits of Po - 1"));
    }
}

TEST(CiOptionsText, LevelNamesTheHeadingAndZ) {
    // Passes the level in percentage form, with a trailing %.
    const CommandRun run = RunWith({"--ci", "--level", "90%", "45", "15", "20", "30"});
    ASSERT_EQ(run.status, 0);
    const std::size_t heading = run.out.find("\r\n90% Confidence Intervals\r\nz = ");
    ASSERT_NE(heading, std::string::npos);
    // zStart points just past "z = ", where the printed value begins.
    const std::size_t zStart = heading + std::string("\r\n90% Confidence Intervals\r\nz = ").size();
    const std::string zLine = run.out.substr(zStart, run.out.find("\r\n", zStart) - zStart);
    // z = 1.6448536269514..., the 0.95 quantile, read back from the text.
    const double z = std::stod(zLine);
    // 0.5 * erfc(z / sqrt 2) is the upper tail of the standard normal. A two-sided 90% interval
    // leaves 0.05 in each tail, so this pins z to within 1e-15.
    EXPECT_NEAR(0.5 * std::erfc(z / std::sqrt(2.0)), 0.05, 1e-15);
    EXPECT_NE(zLine.find(", no continuity correction"), std::string::npos) << zLine;
    // Wilson at 90%, 45 out of 65: the closed form written out.
    const double p = 45.0 / 65, n = 65;
    const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
    const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n);
    char expected[64];
    // Two adjacent 13-wide fields with four decimals reproduce the lower and upper columns, so
    // finding them proves both limits at the printed precision.
    std::snprintf(expected, sizeof expected, "%13.4f%13.4f", centre - half, centre + half);
    EXPECT_NE(LineOf(run.out, "Sensitivity").find(expected), std::string::npos) << expected;
}

// The defaults spelled out give the golden text and the report unchanged.
TEST(CiOptionsText, DefaultsSpelledOutAreTheGoldenText) {
    const std::string golden = ReadFile(std::string(KELVARA_GOLDEN_DIR) + "/ci_45_15_20_30.txt");
    // If the golden file were missing, ReadFile would give an empty string, and every comparison
    // below would be meaningless.
    ASSERT_FALSE(golden.empty());
    // Three spellings of the defaults are checked: a percentage level, a fraction joined with "="
    // plus an explicit wilson, and the options in a different order. Each one must give output
    // byte-identical to the golden file.
    for (const std::vector<std::string_view>& options :
         {std::vector<std::string_view>{"--ci", "--level", "95%"},
          std::vector<std::string_view>{"--ci", "--level=0.95", "--method", "wilson"},
          std::vector<std::string_view>{"--method", "wilson", "--ci"}}) {
        const CommandRun run = RunWith(With(options, {"45", "15", "20", "30"}));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, golden);
    }
}

TEST(CiOptionsJson, LevelAndMethodOnceAtTheTopAndEachIntervalsMethod) {
    const CommandRun run = RunWith(
        With({"--json", "--ci", "--level", "0.99", "--method", "jeffreys"}, kNewcombeCells));
    ASSERT_EQ(run.status, 0);
    const auto json = nlohmann::json::parse(run.out);
    // Exact equality holds because the same literal 0.99 is parsed on both sides.
    EXPECT_EQ(json["ci"]["level"].get<double>(), 0.99);
    EXPECT_EQ(json["ci"]["method"], "jeffreys");
    const double z = json["ci"]["z"].get<double>();
    // At the 99% level each tail is 0.005.
    EXPECT_NEAR(0.5 * std::erfc(z / std::sqrt(2.0)), 0.005, 1e-16);
    int proportions = 0;
    for (const auto& entry : json["entries"]) {
        // Only entries that carry an interval are checked. The level appears only once, at the
        // top.
        if (!entry.contains("ci")) {
            continue;
        }
        EXPECT_FALSE(entry["ci"].contains("level"));
        const std::string method = entry["ci"]["method"];
        // Proportions report "Jeffreys". Every other interval must not name Wilson, which shows
        // that no proportion fell back to the default method.
        if (method == "Jeffreys") {
            ++proportions;
        } else {
            EXPECT_EQ(method.find("Wilson"), std::string::npos) << method;
        }
    }
    EXPECT_EQ(proportions, 19);  // 11 proportions and the 8 conditional probabilities
    // Without --level and --method the JSON keeps its form: no "ci" at the top.
    const CommandRun plain = RunWith(With({"--json", "--ci"}, kNewcombeCells));
    // Uses the same cells without --level and --method.
    EXPECT_FALSE(nlohmann::json::parse(plain.out).contains("ci"));
}

TEST(CiOptionsBatch, SameColumnsComputedWithTheOptions) {
    // A CSV header and one data row are piped in, because "--batch -" reads from the second
    // argument of RunWith as standard input.
    const std::string input = "id,a,b,c,d\nNewcombe,81,15,182,133\n";
    const CommandRun plain = RunWith({"--ci", "--batch", "-"}, input);
    const CommandRun spelled =
        RunWith({"--ci", "--level", "95%", "--method", "wilson", "--batch", "-"}, input);
    // Spelling out the defaults must leave the batch output unchanged.
    EXPECT_EQ(spelled.out, plain.out);
    // Puts --batch before --ci to show that option order does not matter.
    const CommandRun exact = RunWith({"--batch", "-", "--ci", "--method", "exact"}, input);
    ASSERT_EQ(exact.status, 0) << exact.err;
    const auto header = exact.out.substr(0, exact.out.find('\n'));
    // The method changes the values but not the set or order of columns.
    EXPECT_EQ(header, plain.out.substr(0, plain.out.find('\n')));
    // The columns of the row by name.
    std::vector<std::string> names, values;
    std::stringstream headerStream(header);
    // The row starts just after the header's newline. Its last field keeps the trailing newline,
    // which std::stod ignores.
    std::stringstream rowStream(exact.out.substr(header.size() + 1));
    for (std::string field; std::getline(headerStream, field, ',');) {
        names.push_back(field);
    }
    for (std::string field; std::getline(rowStream, field, ',');) {
        values.push_back(field);
    }
    // Looks up a column by name. values.at throws if the row has fewer fields than the header.
    const auto value = [&](const std::string& name) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) {
                return std::stod(values.at(i));
            }
        }
        ADD_FAILURE() << "no column " << name;
        return 0.0;
    };
    // A tolerance of 0.00005 is half of the fourth decimal, so the batch must agree with the text
    // test's exact limits as printed.
    EXPECT_NEAR(value("Sensitivity_lower"), 0.2527, 0.00005);
    EXPECT_NEAR(value("Sensitivity_upper"), 0.3676, 0.00005);
    EXPECT_NEAR(value("FalsePosRate_lower"), 0.0578, 0.00005);
    EXPECT_NEAR(value("FalsePosRate_upper"), 0.1617, 0.00005);
}

TEST(CiOptionsUsage, BadLevelOrMethodStopsWithTheValidOnes) {
    struct Case {
        std::vector<std::string_view> args;
        std::string errorPart;  // "": the usage line
    };
    // The expected message is built from ProportionMethodList, so the test follows whatever
    // methods the library lists.
    const std::string methods = "valid methods: " + ProportionMethodList();
    const std::string levels =
        "valid levels: a fraction between 0 and 1 (0.9) or a percentage "
        "between 0% and 100% (90%)";
    // Method names must match exactly: "Exact" and the prefix "clopper" are rejected. The level
    // bounds are exclusive, so 1, 100%, 0 and negatives fail, and "95" without % is not accepted
    // as a fraction. --level or --method without --ci names the two options. A missing or empty
    // value, a repeated option or an unknown option ends with the usage text.
    const Case cases[] = {
        {{"--ci", "--method", "Exact", "1", "2", "3", "4"}, "unknown method \"Exact\"; " + methods},
        {{"--ci", "--method=clopper", "1", "2", "3", "4"},
         "unknown method \"clopper\"; " + methods},
        {{"--ci", "--level", "95", "1", "2", "3", "4"}, "bad level \"95\"; " + levels},
        {{"--ci", "--level", "1", "1", "2", "3", "4"}, "bad level \"1\"; " + levels},
        {{"--ci", "--level=100%", "1", "2", "3", "4"}, "bad level \"100%\"; " + levels},
        {{"--ci", "--level", "0", "1", "2", "3", "4"}, "bad level \"0\"; " + levels},
        {{"--ci", "--level", "-0.5", "1", "2", "3", "4"}, "bad level \"-0.5\"; " + levels},
        {{"--ci", "--batch", "-", "--method", "x"}, "unknown method \"x\"; " + methods},
        {{"--level", "0.9", "1", "2", "3", "4"}, "--level and --method"},
        {{"--method", "exact", "--batch", "-"}, "--level and --method"},
        {{"--ci", "1", "2", "3", "4", "--level"}, ""},
        {{"--ci", "--level=", "1", "2", "3", "4"}, ""},
        {{"--ci", "--level", "0.9", "--level", "0.8", "1", "2", "3", "4"}, ""},
        {{"--ci", "--method", "exact", "--method=exact", "1", "2", "3", "4"}, ""},
        {{"--ci", "--levels", "0.9", "1", "2", "3", "4"}, ""},
    };
    for (const Case& c : cases) {
        // Standard input supplies one CSV row, for the cases that read a batch.
        const CommandRun run = RunWith(c.args, "1,2,3,4\n");
        // Every case here must exit with status 2 and write nothing to standard output.
        EXPECT_EQ(run.status, 2) << c.errorPart;
        EXPECT_EQ(run.out, "");
        if (c.errorPart.empty()) {
            // Calling rfind with position 0 tests for a prefix.
            EXPECT_EQ(run.err.rfind("usage: kelvara-report", 0), 0u) << run.err;
        } else {
            EXPECT_EQ(run.err.rfind("kelvara-report: ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
            // The only newline is the last character, so each error is exactly one line.
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        }
    }
}

TEST(CiOptionsUsage, HelpListsTheMethodsAndTheLevel) {
    const CommandRun help = RunWith({"--help"});
    EXPECT_NE(help.out.find("  --level L "), std::string::npos);
    EXPECT_NE(help.out.find("  --method M "), std::string::npos);
    // Help must contain the same method list that the error messages use.
    EXPECT_NE(help.out.find(ProportionMethodList()), std::string::npos);
}

}  // namespace
}  // namespace kelvara::cli
