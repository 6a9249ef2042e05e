// kelvara-report --roc with several tests: cut-offs for two tests give the
// paired comparison's very bytes on counts tallied by hand; the JSON's
// comparison members in the file's column order; --group.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "command_run.h"

namespace kelvara::cli {
namespace {

using test_support::CommandRun;
using test_support::RunWith;

// Twelve patients; b has a missing value (patient 5), c is lower for the
// disorder, and `site` is a group column (site y has no patient without the
// disorder).
constexpr const char* kCsv =
    "id,dx,a,b,site,c\n"
    "1,1,5,3,x,1\n"
    "2,1,4,4,x,2\n"
    "3,1,2,1,y,2\n"
    "4,1,6,NA,x,1\n"
    "5,1,3,5,y,3\n"
    "6,0,1,2,x,4\n"
    "7,0,2,4,x,3\n"
    "8,0,4,1,x,5\n"
    "9,0,1,1,z,4\n"
    "10,0,3,2,z,2\n"
    "11,1,5,2,z,1\n"
    "12,0,2,3,z,5\n";

CommandRun Roc(std::vector<std::string_view> options) {
    std::vector<std::string_view> args = {"--roc", "-", "--reference", "dx"};
    args.insert(args.end(), options.begin(), options.end());
    return RunWith(args, kCsv);
}

TEST(RocCompareCommand, TwoCutoffsGiveThePairedComparisonsBytes) {
    // a >= 4 and b >= 3 on the eleven patients with both (patient 4 has no b):
    //   with the disorder:  1 (5,3) both, 2 (4,4) both, 3 (2,1) neither,
    //                       5 (3,5) b only, 11 (5,2) a only
    //   without:            6 (1,2) neither, 7 (2,4) b only, 8 (4,1) a only,
    //                       9 (1,1) neither, 10 (3,2) neither, 12 (2,3) b only
    const std::vector<std::string_view> counts = {"2", "1", "1", "1", "0", "1", "2", "3"};
    for (const std::vector<std::string_view>& options :
         {std::vector<std::string_view>{}, {"--json"}, {"--level", "90%", "--method", "exact"}}) {
        std::vector<std::string_view> roc = {"--test", "b", "--test", "a", "--cutoff", "b=3",
                                             "--cutoff", "a=4"};
        roc.insert(roc.end(), options.begin(), options.end());
        std::vector<std::string_view> paired = {"--paired"};
        paired.insert(paired.end(), options.begin(), options.end());
        paired.push_back("--");
        paired.insert(paired.end(), counts.begin(), counts.end());
        const CommandRun got = Roc(roc);
        const CommandRun expected = RunWith(paired);
        ASSERT_EQ(expected.status, 0) << expected.err;
        EXPECT_EQ(got.status, 0) << got.err;
        EXPECT_EQ(got.out, expected.out);
    }
}

TEST(RocCompareCommand, JsonComparesInTheFilesColumnOrder) {
    const CommandRun three = Roc({"--json", "--test", "c", "--test", "b", "--test", "a",
                                  "--direction", "c=lower"});
    ASSERT_EQ(three.status, 0) << three.err;
    const auto json = nlohmann::json::parse(three.out);
    const auto& pairs = json.at("comparisons");
    ASSERT_EQ(pairs.size(), 3u);
    const std::vector<std::pair<std::string, std::string>> order = {{"a", "b"}, {"a", "c"}, {"b", "c"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pairs[i].at("test1"), order[i].first);
        EXPECT_EQ(pairs[i].at("test2"), order[i].second);
        EXPECT_EQ(pairs[i].at("patients"), 11);
        const auto& d = pairs[i].at("difference");
        for (const char* member : {"estimate", "se", "lower", "upper", "z", "p", "pHolm"}) {
            EXPECT_TRUE(d.at(member).is_number()) << member;
        }
        EXPECT_GE(d.at("pHolm").get<double>(), d.at("p").get<double>());
        EXPECT_LE(std::abs(pairs[i].at("correlation").get<double>()), 1);
    }
    const auto& global = json.at("globalTest");
    EXPECT_EQ(global.at("patients"), 11);
    EXPECT_TRUE(global.at("chi2").is_number());
    EXPECT_FALSE(json.contains("groups"));

    // Two tests: no Holm p and no global test.
    const CommandRun two = Roc({"--json", "--test", "a", "--test", "b"});
    const auto json2 = nlohmann::json::parse(two.out);
    ASSERT_EQ(json2.at("comparisons").size(), 1u);
    EXPECT_FALSE(json2.at("comparisons")[0].at("difference").contains("pHolm"));
    EXPECT_FALSE(json2.contains("globalTest"));
}

TEST(RocCompareCommand, GroupsAndTheirWords) {
    const CommandRun run = Roc({"--json", "--test", "a", "--group", "site"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_FALSE(json.contains("comparisons"));
    const auto& groups = json.at("groups");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].at("test"), "a");
    const auto& areas = groups[0].at("areas");
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(areas[0].at("group"), "x");
    EXPECT_EQ(areas[1].at("group"), "y");
    EXPECT_EQ(areas[1].at("nonDiseased"), 0);
    EXPECT_TRUE(areas[1].at("auc").at("estimate").is_null());
    // Site x: a = 5, 4, 6 with the disorder against 1, 2, 4 without: 8.5 of
    // the 9 pairs ranked rightly (4 against 4 a tie).
    EXPECT_DOUBLE_EQ(areas[0].at("auc").at("estimate").get<double>(), 8.5 / 9);
    const auto& comparisons = groups[0].at("comparisons");
    ASSERT_EQ(comparisons.size(), 3u);
    EXPECT_EQ(comparisons[2].at("group1"), "y");
    EXPECT_EQ(comparisons[2].at("group2"), "z");
    EXPECT_TRUE(comparisons[2].at("difference").at("estimate").is_null());

    const CommandRun text = Roc({"--test", "a", "--test", "b", "--group", "site"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Comparison of Areas"), std::string::npos);
    EXPECT_NE(text.out.find("Areas by Group: a"), std::string::npos);
    EXPECT_NE(text.out.find("No patients without the disorder: no area."), std::string::npos);
    EXPECT_EQ(text.out.find("nan"), std::string::npos);

    const CommandRun bad = Roc({"--group", "dx"});
    EXPECT_EQ(bad.status, 3);
    const CommandRun asTest = Roc({"--group", "site", "--test", "site"});
    EXPECT_EQ(asTest.status, 3);
}

}  // namespace
}  // namespace kelvara::cli
