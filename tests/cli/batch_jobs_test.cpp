// kelvara-report --batch on several threads: exactly the bytes of one
// thread, whatever the number of jobs and the size of their chunks.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "batch.h"
#include "command_run.h"

namespace kelvara::cli {
namespace {

using test_support::CommandRun;
using test_support::kExpectedUsage;
using test_support::RunBatchWith;
using test_support::RunWith;

// Inputs whose rows depend on the lines before them: a header or none, the
// number of fields fixed late, blank lines, a byte order mark, bad rows of
// every kind, CR LF, an overlong line, and no line end at the end.
std::vector<std::string> MixedInputs() {
    std::string many = "\xEF\xBB\xBFid,a,b,c,d\r\n";
    for (int i = 0; i < 300; ++i) {
        switch (i % 11) {
            case 0:
                many += "\n";
                break;
            case 1:
                many += std::string("S") + std::to_string(i) + ",1,x,3,4\n";
                break;
            case 2:
                many += "1,2,3,4\n";
                break;
            case 3:
                many += std::string("\"q, ") + std::to_string(i) + "\",0,0,0,0\r\n";
                break;
            case 4:
                many += "\"open,1,2,3,4\n";
                break;
            case 5:
                many += "S,1e400,2,3,4\n";
                break;
            case 6:
                many += std::string(kMaxBatchLine + 3, '7') + "\n";
                break;
            default:
                many += std::string("S") + std::to_string(i) + "," + std::to_string(i) + "," +
                        std::to_string(i % 5) + ",20," + std::to_string(300 - i) + "\n";
        }
    }
    many += "last,1,2,3,4";
    return {
        many,
        // The number of fields is fixed only at the fourth line.
        "x,y,z\n\n1,2,3\nS1,1,2,3,4\n1,2,3,4\nS2,5,6,7,8\n",
        // A first line that is no header, in a file with no 4 or 5 fields at all.
        "1,2\n3\n,\n",
        "",
        "\n\n   \n",
    };
}

TEST(BatchJobs, AnyJobsWriteTheBytesOfOne) {
    const std::vector<std::string> inputs = MixedInputs();
    for (std::size_t n = 0; n < inputs.size(); ++n) {
        for (const bool ci : {false, true}) {
            const CommandRun one = RunBatchWith(inputs[n], {ci, false, 1});
            for (const unsigned jobs : {2u, 3u, 8u}) {
                for (const std::size_t chunk :
                     {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{1024}}) {
                    SCOPED_TRACE(testing::Message() << "input " << n << ", ci " << ci << ", jobs "
                                                    << jobs << ", chunks of " << chunk);
                    const CommandRun many = RunBatchWith(inputs[n], {ci, false, jobs, chunk});
                    EXPECT_EQ(many.status, one.status);
                    EXPECT_EQ(many.out, one.out);
                    EXPECT_EQ(many.err, one.err);
                }
            }
        }
    }
    // The inputs hold what they are meant to: bad rows of each kind.
    const CommandRun mixed = RunBatchWith(inputs[0], {});
    EXPECT_EQ(mixed.status, 3);
    for (const char* error : {"cell b is not a number", "a quoted field is not closed",
                              "cell a is too large", "line longer than", "expected 5 fields"}) {
        EXPECT_NE(mixed.err.find(error), std::string::npos) << error;
    }
}

// On a terminal the progress line may show other counts with several jobs
// (it moves a chunk at a time); everything else on standard error is the same.
TEST(BatchJobs, ProgressLineStaysSensible) {
    std::string input;
    for (int i = 0; i < 140000; ++i) {
        input += i % 50000 == 7 ? "1,x,3,4\n" : "45,15,20,30\n";
    }
    const CommandRun one = RunBatchWith(input, {false, true, 1});
    const CommandRun two = RunBatchWith(input, {false, true, 2, 1000});
    EXPECT_EQ(two.out, one.out);
    EXPECT_EQ(two.status, 3);
    const std::regex progress("\rkelvara-report: [0-9]+ rows(?!,)");
    EXPECT_EQ(std::regex_replace(two.err, progress, ""), std::regex_replace(one.err, progress, ""));
    EXPECT_TRUE(two.err.ends_with("\r\x1b[Kkelvara-report: 140000 rows, 3 bad\n")) << two.err;
    // Two progress lines: past 65536 and past 131072 rows.
    const auto shown = std::distance(std::sregex_iterator(two.err.begin(), two.err.end(), progress),
                                     std::sregex_iterator());
    EXPECT_EQ(shown, 2);
}

TEST(BatchJobs, CommandTakesJobs) {
    const std::string input = "id,a,b,c,d\nS1,45,15,20,30\nS2,1,x,3,4\nS3,1,2,3,4\n";
    const CommandRun one = RunWith({"--jobs", "1", "--batch", "-"}, input);
    EXPECT_EQ(one.status, 3);
    for (const std::vector<std::string_view>& args :
         std::vector<std::vector<std::string_view>>{{"--jobs", "2", "--batch", "-"},
                                                    {"--batch", "-", "--jobs=3"},
                                                    {"--batch", "-"},
                                                    {"--jobs", "256", "--batch=-"}}) {
        const CommandRun run = RunWith(args, input);
        EXPECT_EQ(run.status, one.status);
        EXPECT_EQ(run.out, one.out);
        EXPECT_EQ(run.err, one.err);
    }
}

TEST(BatchJobs, WrongJobsAreWrongUsage) {
    const std::vector<std::vector<std::string_view>> cases = {
        {"--jobs", "0", "--batch", "-"},     {"--jobs", "257", "--batch", "-"},
        {"--jobs", "-1", "--batch", "-"},    {"--jobs", "x", "--batch", "-"},
        {"--jobs", "1.5", "--batch", "-"},   {"--jobs=", "--batch", "-"},
        {"--batch", "-", "--jobs"},          {"--jobs", "2", "--jobs", "2", "--batch", "-"},
        {"--jobs", "2", "1", "2", "3", "4"}, {"--jobs", " 2", "--batch", "-"},
    };
    for (const auto& args : cases) {
        const CommandRun run = RunWith(args);
        EXPECT_EQ(run.status, 2) << args[0] << " " << args[1];
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  kExpectedUsage);
    }
}

}  // namespace
}  // namespace kelvara::cli
