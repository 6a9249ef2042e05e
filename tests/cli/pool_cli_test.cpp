// kelvara-report --pool: the telomerase data (Glas et al. 2003, ten studies)
// against the published fits, its JSON's layout, bad rows, too few studies,
// the post-test section and standard input.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "command_run.h"

namespace kelvara::cli {
namespace {

using test_support::CommandRun;
using test_support::ReadFile;
using test_support::RunWith;

// The data folder sits beside the golden folder whose path the build supplies as
// KELVARA_GOLDEN_DIR.
const std::string kTelomeraseFile = KELVARA_GOLDEN_DIR "/../data/telomerase.csv";

// Within `relative` of `expected`, relative to its size.
void ExpectClose(double actual, double expected, double relative, const std::string& what) {
    // The tolerance scales with the size of `expected`; when `expected` is 0 it shrinks to 0 and
    // demands exact equality.
    EXPECT_NEAR(actual, expected, relative * std::abs(expected)) << what;
}

// The numbers of the text line that begins with `label` (followed by two
// blanks or more), in order: the estimate and, when shown, the limits.
std::vector<double> RowNumbers(const std::string& text, const std::string& label) {
    // Only the first line starting with `label` followed by two blanks is read, so a longer label
    // sharing the prefix does not match.
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.starts_with(label + "  ")) {
            continue;
        }
        // getline leaves a trailing "\r" from CRLF output, but >> treats it as whitespace, so it
        // never sticks to the last number.
        std::istringstream words(line.substr(label.size()));
        std::vector<double> numbers;
        std::string word;
        while (words >> word) {
            try {
                std::size_t used = 0;
                const double v = std::stod(word, &used);
                // A word only partly numeric ends the list; so does one that stod rejects (caught
                // below). In "7 / 29" the 7 is kept and "/" stops the reading.
                if (used != word.size()) {
                    break;
                }
                numbers.push_back(v);
            } catch (const std::exception&) {
                break;
            }
        }
        return numbers;
    }
    // A missing line is a non-fatal failure; the empty result then fails the callers' size checks.
    ADD_FAILURE() << "no line " << label;
    return {};
}

// Stata metandi's published GLMM fit of the telomerase data: summary
// sensitivity 0.7672 (0.6982-0.8243), specificity 0.9122 (0.7498-0.9730), DOR
// 34.23 (12.14-96.51), LR+ 8.74 (2.97-25.73), LR- 0.2553 (0.2063-0.3158);
// E(logit Se) 1.19234 (SE 0.18030), E(logit Sp) 2.34072 (SE 0.63436),
// variances 0.18298 and 3.31329, correlation -1. metandi's 5 quadrature
// nodes move its optimum by about 1e-3.
TEST(PoolCommand, JsonHasTheLayoutAndThePublishedGlmmFit) {
    // --json comes before --pool here; JSON on success must leave stderr empty.
    const CommandRun run = RunWith({"--json", "--pool", kTelomeraseFile});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const nlohmann::json j = nlohmann::json::parse(run.out);
    // Checks only that each top-level section exists; the values are tested below.
    for (const char* key : {"model", "level", "studies", "excluded", "notes", "pooled",
                            "univariate", "leaveOneOut"}) {
        EXPECT_TRUE(j.contains(key)) << key;
    }
    EXPECT_EQ(j["model"], "glmm");
    EXPECT_EQ(j["level"], 0.95);
    ASSERT_EQ(j["studies"].size(), 10u);
    const nlohmann::json& first = j["studies"][0];
    EXPECT_EQ(first["line"], 2);
    EXPECT_EQ(first["id"], "T01");
    EXPECT_EQ(first["a"], 25);
    EXPECT_EQ(first["b"], 1);
    EXPECT_EQ(first["c"], 8);
    EXPECT_EQ(first["d"], 25);
    // Wilson's interval of 25 / 33, by its formula.
    const double z = 1.959963984540054;
    const double n = 33;
    const double p = 25 / n;
    const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
    const double half = z / (1 + z * z / n) * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n));
    // The study's point estimate is the plain 25 / 33; only the limits are Wilson's.
    EXPECT_NEAR(first["sensitivity"]["estimate"].get<double>(), p, 1e-15);
    EXPECT_NEAR(first["sensitivity"]["lower"].get<double>(), centre - half, 1e-12);
    EXPECT_NEAR(first["sensitivity"]["upper"].get<double>(), centre + half, 1e-12);
    EXPECT_TRUE(first["specificity"].contains("estimate"));
    EXPECT_TRUE(j["excluded"].empty());

    const nlohmann::json& pooled = j["pooled"];
    struct Published {
        const char* member;
        double estimate, lower, upper;
    };
    for (const Published& e :
         {Published{"sensitivity", 0.7672, 0.6982, 0.8243},
          Published{"specificity", 0.9122, 0.7498, 0.9730}, Published{"dor", 34.23, 12.14, 96.51},
          Published{"lrPositive", 8.74, 2.97, 25.73},
          Published{"lrNegative", 0.2553, 0.2063, 0.3158}}) {
        const nlohmann::json& v = pooled[e.member];
        ExpectClose(v["estimate"], e.estimate, 2e-3, e.member);
        ExpectClose(v["lower"], e.lower, 2e-3, e.member);
        ExpectClose(v["upper"], e.upper, 2e-3, e.member);
    }
    ExpectClose(pooled["logitSensitivity"]["estimate"], 1.19234, 1e-3, "logit Se");
    ExpectClose(pooled["logitSensitivity"]["se"], 0.18030, 2e-3, "SE logit Se");
    ExpectClose(pooled["logitSpecificity"]["estimate"], 2.34072, 1e-3, "logit Sp");
    ExpectClose(pooled["logitSpecificity"]["se"], 0.63436, 2e-3, "SE logit Sp");
    ExpectClose(pooled["tau2Sensitivity"], 0.18298, 2e-3, "tau2 Se");
    ExpectClose(pooled["tau2Specificity"], 3.31329, 2e-3, "tau2 Sp");
    // The correlation sits at its bound of -1, so it is checked absolutely, not relatively.
    EXPECT_NEAR(pooled["rho"].get<double>(), -1, 1e-9);
    for (const char* key : {"covariance", "logLikelihood", "iterations", "converged"}) {
        EXPECT_TRUE(pooled.contains(key)) << key;
    }
    for (const char* key : {"Lambda", "Theta", "beta", "sigma2theta", "sigma2alpha"}) {
        EXPECT_TRUE(pooled["hsroc"].contains(key)) << key;
    }
    for (const char* ratio : {"dor", "lrPositive", "lrNegative"}) {
        for (const char* key : {"estimate", "lower", "upper", "tau2", "q", "qP", "i2"}) {
            EXPECT_TRUE(j["univariate"][ratio].contains(key)) << ratio << " " << key;
        }
    }
    ASSERT_EQ(j["leaveOneOut"].size(), 10u);
    EXPECT_EQ(j["leaveOneOut"][9]["id"], "T10");
    bool boundNote = false;
    // Any one of the notes may mention the bound; the flag stays true once set.
    for (const auto& note : j["notes"]) {
        boundNote =
            boundNote || note.get<std::string>().find("at its bound of -1") != std::string::npos;
    }
    EXPECT_TRUE(boundNote) << j["notes"];
}

// R mada's published Reitsma fit of the same data: Se 0.76 (0.69-0.82), Sp
// 0.88 (0.72-0.95), between-study variances 0.19 (logit Se) and 2.37 (logit
// FPR), correlation +1 with logit FPR, so -1 with logit specificity.
TEST(PoolCommand, ReitsmaModelMatchesThePublishedFit) {
    // The model is chosen with the "--model=reitsma" form, given after the file.
    const CommandRun run = RunWith({"--pool", kTelomeraseFile, "--model=reitsma", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["model"], "reitsma");
    const nlohmann::json& pooled = j["pooled"];
    // A tolerance of 0.005 matches the published values' two decimals.
    EXPECT_NEAR(pooled["sensitivity"]["estimate"].get<double>(), 0.76, 0.005);
    EXPECT_NEAR(pooled["sensitivity"]["lower"].get<double>(), 0.69, 0.005);
    EXPECT_NEAR(pooled["sensitivity"]["upper"].get<double>(), 0.82, 0.005);
    EXPECT_NEAR(pooled["specificity"]["estimate"].get<double>(), 0.88, 0.005);
    EXPECT_NEAR(pooled["specificity"]["lower"].get<double>(), 0.72, 0.005);
    EXPECT_NEAR(pooled["specificity"]["upper"].get<double>(), 0.95, 0.005);
    EXPECT_NEAR(pooled["tau2Sensitivity"].get<double>(), 0.19, 0.005);
    // The published 2.37 is the variance of logit FPR; since logit FPR = -logit Sp, the variance
    // is the same.
    EXPECT_NEAR(pooled["tau2Specificity"].get<double>(), 2.37, 0.005);
    EXPECT_NEAR(pooled["rho"].get<double>(), -1, 1e-6);
}

TEST(PoolCommand, TextShowsStudiesNotesAndPooledEstimates) {
    const CommandRun run = RunWith({"--pool", kTelomeraseFile});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string& text = run.out;
    // Each section header is framed by CRLF, and the sections must come in the order studies,
    // notes, pooled.
    const std::size_t studies = text.find("\r\nStudies\r\n");
    const std::size_t notes = text.find("\r\nModel and Notes\r\n");
    const std::size_t pooled = text.find("\r\nPooled Estimates\r\n");
    ASSERT_NE(studies, std::string::npos) << text;
    ASSERT_NE(notes, std::string::npos) << text;
    ASSERT_NE(pooled, std::string::npos) << text;
    EXPECT_LT(studies, notes);
    EXPECT_LT(notes, pooled);
    EXPECT_NE(text.find("at its bound of -1\r\n"), std::string::npos);
    // 7 / 29 of the tenth study, and metandi's rounded sensitivity.
    // (The note "7 / 29" begins with a number too.)
    const std::vector<double> t10 = RowNumbers(text, "T10 specificity");
    ASSERT_EQ(t10.size(), 4u);
    // The note's "7 / 29" yields 7 as the fourth number, after the estimate and its limits.
    EXPECT_EQ(t10[3], 7);
    EXPECT_NEAR(t10[0], 7.0 / 29, 5e-5);
    // The doubles parsed from the four-decimal text must equal these literals exactly.
    EXPECT_EQ(RowNumbers(text, "Sensitivity"), (std::vector<double>{0.7672, 0.6982, 0.8243}));
    // Without --pretest there is no post-test section.
    EXPECT_EQ(text.find("Post-test"), std::string::npos);
}

// The post-test probabilities from the printed pooled ratios: pre-test odds
// x LR, as a probability.
TEST(PoolCommand, PretestFromThePooledRatios) {
    const CommandRun run =
        RunWith({"--pool", kTelomeraseFile, "--pretest", "12%", "--level", "90%"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Pre-test odds 0.12 / 0.88 are about 0.1364; for an LR of 8.74, 1.1918 / 2.1918 gives about
    // 0.544.
    const double odds = 0.12 / 0.88;
    const auto probability = [odds](double ratio) { return odds * ratio / (1 + odds * ratio); };
    const std::vector<double> positive = RowNumbers(run.out, "LR(+)");
    const std::vector<double> negative = RowNumbers(run.out, "LR(-)");
    const std::vector<double> afterPositive =
        RowNumbers(run.out, "Post-test probability, positive result");
    const std::vector<double> afterNegative =
        RowNumbers(run.out, "Post-test probability, negative result");
    ASSERT_EQ(positive.size(), 3u);
    ASSERT_EQ(negative.size(), 3u);
    ASSERT_EQ(afterPositive.size(), 3u);
    ASSERT_EQ(afterNegative.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        // Both printed to four decimals.
        EXPECT_NEAR(afterPositive[k], probability(positive[k]), 1e-4) << k;
        EXPECT_NEAR(afterNegative[k], probability(negative[k]), 1e-4) << k;
    }
    // The limits header follows --level, here 90%.
    EXPECT_NE(run.out.find("\r\nPost-test Probability\r\n90% limits: "), std::string::npos);

    const CommandRun json =
        RunWith({"--json", "--pool", kTelomeraseFile, "--pretest=0.12", "--level=0.9"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json j = nlohmann::json::parse(json.out);
    const nlohmann::json& lr = j["pooled"]["lrPositive"];
    const nlohmann::json& post = j["posttest"]["positive"];
    // JSON carries full precision, so the post-test values must match the pooled ratios to 1e-14.
    EXPECT_NEAR(post["probability"].get<double>(), probability(lr["estimate"]), 1e-14);
    EXPECT_NEAR(post["lower"].get<double>(), probability(lr["lower"]), 1e-14);
    EXPECT_NEAR(post["upper"].get<double>(), probability(lr["upper"]), 1e-14);
    EXPECT_EQ(j["posttest"]["pretest"], 0.12);
}

// Any bad row: each reported as --batch reports it, status 3, nothing pooled.
TEST(PoolCommand, BadRowsAreTheBatchsAndNothingIsPooled) {
    const std::string input = "id,a,b,c,d\nS1,25,1,8,25\nS2,17,x,4,11\nS3,1,2\nS4,1,-2,3,4\n";
    const CommandRun pool = RunWith({"--pool", "-"}, input);
    // The same input through --batch shows which of its messages --pool must repeat.
    const CommandRun batch = RunWith({"--batch", "-"}, input);
    EXPECT_EQ(pool.status, 3);
    EXPECT_EQ(pool.out, "");
    EXPECT_EQ(pool.err,
              "kelvara-report: line 3: cell b is not a number: \"x\"\n"
              "kelvara-report: line 4: expected 5 fields (id,a,b,c,d), found 3\n"
              "kelvara-report: line 5: cell b is negative\n");
    // The batch calculates a table with a negative count; the other two rows
    // it calls bad in the same words.
    EXPECT_TRUE(pool.err.starts_with(batch.err)) << batch.err;
}

TEST(PoolCommand, FewerThanTwoUsableStudies) {
    // No header row here, so S1 counts as a study; S2 has a = c = 0, so it has no diseased
    // patients.
    const CommandRun run = RunWith({"--pool", "-"}, "S1,25,1,8,25\nS2,0,3,0,11\n");
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.err, "kelvara-report: fewer than two studies can be pooled (1 usable of 2)\n");
    // The studies' table still says why the second was left out.
    EXPECT_NE(run.out.find("left out: no diseased"), std::string::npos) << run.out;
    // Empty input also ends with status 5.
    EXPECT_EQ(RunWith({"--pool", "-"}, "").status, 5);
    // In JSON mode a single study still gives parseable JSON on stdout, carrying an "error"
    // member.
    const CommandRun json = RunWith({"--json", "--pool", "-"}, "S1,25,1,8,25\n");
    EXPECT_EQ(json.status, 5);
    EXPECT_TRUE(nlohmann::json::parse(json.out).contains("error"));
}

TEST(PoolCommand, StandardInputReadsAsTheFile) {
    const CommandRun file = RunWith({"--json", "--pool", kTelomeraseFile});
    // The file's bytes fed as standard input must give byte-identical JSON.
    const CommandRun input = RunWith({"--json", "--pool", "-"}, ReadFile(kTelomeraseFile));
    EXPECT_EQ(input.status, 0);
    EXPECT_EQ(input.out, file.out);
}

// An input that cannot be read: status 4 and the reason, as for --batch.
TEST(PoolCommand, UnreadableInput) {
    const std::string folder = KELVARA_GOLDEN_DIR "/../data";
    const CommandRun run = RunWith({"--pool", folder});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, "");
    // The reason is the system's message for reading a directory, as on POSIX systems.
    EXPECT_EQ(run.err, "kelvara-report: cannot read " + folder + ": Is a directory\n");
}

TEST(PoolCommand, PlotsAsSvg) {
    for (const char* plot : {"forest", "sroc"}) {
        // Each plot goes to stdout as a complete SVG document ending in "</svg>\n".
        const CommandRun run = RunWith({"--pool", kTelomeraseFile, "--svg", plot});
        EXPECT_EQ(run.status, 0) << plot << run.err;
        EXPECT_TRUE(run.out.starts_with("<svg")) << plot;
        EXPECT_TRUE(run.out.ends_with("</svg>\n")) << plot;
    }
}

TEST(PoolCommand, WrongUsageAndBadValues) {
    struct Case {
        std::vector<std::string_view> args;
        std::string err;
    };
    // Misuse gets this multi-line usage text without the program prefix, while bad values get one
    // prefixed line.
    const std::string usage =
        "usage: kelvara-report --pool FILE [--json] [--model glmm|reitsma] [--level L]\n"
        "                      [--method M] [--pretest P] [--svg forest|sroc]\n"
        "                      [--covariate NAME [--categorical] [--baseline LEVEL]\n"
        "                       [--separate] [--comparative]]\n";
    // Usage cases include --svg with --json, --separate without --covariate, --covariate with
    // --pretest or with --svg and --json, and --comparative twice.
    const Case cases[] = {
        {{"--pool"}, usage},
        {{"--pool", "-", "--pool", "-"}, usage},
        {{"--pool", "-", "12"}, usage},
        {{"--pool", "-", "--ci"}, usage},
        {{"--pool", "-", "--svg", "sroc", "--json"}, usage},
        {{"--pool", "-", "--separate"}, usage},
        {{"--pool", "-", "--covariate", "g", "--pretest", "0.2"}, usage},
        {{"--pool", "-", "--covariate", "g", "--svg", "sroc", "--json"}, usage},
        {{"--pool", "-", "--covariate", "g", "--comparative", "--comparative"}, usage},
        {{"--pool", "-", "--model", "hsroc"},
         "kelvara-report: unknown model \"hsroc\"; valid models: glmm, reitsma\n"},
        {{"--pool", "-", "--svg", "roc"},
         "kelvara-report: unknown plot \"roc\"; valid plots: forest, sroc\n"},
        {{"--pool", "-", "--pretest", "12"},
         "kelvara-report: --pretest: The pre-test probability must lie between 0 and 1, both "
         "excluded: \"12\". For a percentage, write 12%.\n"},
    };
    for (const Case& c : cases) {
        // Every case gets the same two headerless rows on stdin, and nothing may reach stdout.
        const CommandRun run = RunWith(c.args, "1,2,3,4\n5,6,7,8\n");
        // The argument count is streamed to help tell failing cases apart.
        EXPECT_EQ(run.status, 2) << c.args.size();
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
    const CommandRun level = RunWith({"--pool", "-", "--level", "2"}, "");
    EXPECT_EQ(level.status, 2);
    // Only the message's start is pinned, so its wording after the quoted level may vary.
    EXPECT_TRUE(level.err.starts_with("kelvara-report: bad level \"2\"")) << level.err;
}

}  // namespace
}  // namespace kelvara::cli
