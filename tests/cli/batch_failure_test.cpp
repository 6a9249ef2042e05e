// kelvara-report --batch when reading fails, and cells too large for a
// double: the run never aborts, keeps what it has written, and says why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "batch.h"
#include "byte_source.h"
#include "command_run.h"
#include "kelvara/number_format.h"

namespace kelvara::cli {
namespace {

using test_support::CommandRun;
using test_support::RunBatchWith;
using test_support::RunWith;

// Gives its text a few bytes at a time, then fails with `error`.
class FailingSource : public ByteSource {
  public:
    FailingSource(std::string text, std::size_t step, int error)
        : text_(std::move(text)), step_(step), error_(error) {}

    ReadResult Read(char* buffer, std::size_t size) override {
        if (at_ == text_.size()) {
            return {0, error_};
        }
        const std::size_t count = std::min({size, step_, text_.size() - at_});
        std::copy_n(text_.data() + at_, count, buffer);
        at_ += count;
        return {count, 0};
    }

  private:
    std::string text_;
    std::size_t step_;
    int error_;
    std::size_t at_ = 0;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A read that fails after some lines: the rows of the whole lines before it
// come out, in order and flushed, then the message; the unfinished line is
// dropped, whatever the number of jobs and the size of their chunks.
TEST(BatchReadFailure, MidwayKeepsTheRowsBeforeItInOrder) {
    std::string whole = "id,a,b,c,d\n";
    for (int i = 1; i <= 40; ++i) {
        whole +=
            std::string("S") + std::to_string(i) + (i % 7 == 0 ? ",1,x,3,4\n" : ",45,15,20,30\n");
    }
    const std::string unfinished = "S41,45,15,2";
    const std::string expectedErr =
        "kelvara-report: line 8: cell b is not a number: \"x\"\n"
        "kelvara-report: line 15: cell b is not a number: \"x\"\n"
        "kelvara-report: line 22: cell b is not a number: \"x\"\n"
        "kelvara-report: line 29: cell b is not a number: \"x\"\n"
        "kelvara-report: line 36: cell b is not a number: \"x\"\n"
        "kelvara-report: cannot read input.csv: Input/output error\n";
    for (const unsigned jobs : {1u, 2u, 3u}) {
        for (const std::size_t chunkLines : {std::size_t{1}, std::size_t{3}, std::size_t{1024}}) {
            for (const std::size_t step : {std::size_t{5}, std::size_t{4096}}) {
                SCOPED_TRACE(testing::Message() << "jobs " << jobs << ", chunks of " << chunkLines
                                                << ", reads of " << step);
                FailingSource source(whole + unfinished, step, EIO);
                const CommandRun run = RunBatchWith(source, {false, false, jobs, chunkLines});
                EXPECT_EQ(run.status, 4);
                EXPECT_EQ(run.err, expectedErr);
                const std::vector<std::string> lines = Lines(run.out);
                ASSERT_EQ(lines.size(), 41u);  // the header and one row per whole line
                EXPECT_EQ(lines[0], BatchHeader(false));
                for (std::size_t r = 1; r < lines.size(); ++r) {
                    const std::string start =
                        std::to_string(r + 1) + ",S" + std::to_string(r) + ",";
                    EXPECT_EQ(lines[r].rfind(start, 0), 0u) << lines[r];
                }
                // The same bytes as the whole lines read without a failure.
                EXPECT_EQ(run.out, RunBatchWith(whole, {}).out);
            }
        }
    }
}

// A failure before any line: nothing on standard output, not even the header.
TEST(BatchReadFailure, AtTheFirstReadWritesNothing) {
    for (const unsigned jobs : {1u, 2u}) {
        FailingSource source("", 1, EISDIR);
        const CommandRun run = RunBatchWith(source, {false, false, jobs});
        EXPECT_EQ(run.status, 4);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "kelvara-report: cannot read input.csv: Is a directory\n");
    }
}

TEST(BatchReadFailure, ProgressLineIsClearedBeforeTheMessage) {
    FailingSource source("1,2,3,4\n", 100, EIO);
    const CommandRun run = RunBatchWith(source, {false, true});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.err,
              "\r\x1b[Kkelvara-report: cannot read input.csv: Input/output error\n"
              "\r\x1b[Kkelvara-report: 1 rows, 0 bad\n");
}

// Through the command, with the real files that fail: each gives status 4
// and its reason, with one job and with two.
TEST(BatchReadFailure, FolderUnreadableAndFailingFiles) {
    const std::string folder = testing::TempDir() + "kelvara_batch_folder";
    ::mkdir(folder.c_str(), 0700);
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {folder, "Is a directory"},
        {"/nonexistent/kelvara.csv", "No such file or directory"},
        // Linux: reading a process's memory at address 0 fails with EIO.
        {"/proc/self/mem", "Input/output error"},
    };
    for (const Case& c : cases) {
        for (const char* jobs : {"1", "2"}) {
            const CommandRun run = RunWith({"--jobs", jobs, "--batch", c.path});
            EXPECT_EQ(run.status, 4) << c.path;
            EXPECT_EQ(run.out, "") << c.path;
            EXPECT_EQ(run.err, "kelvara-report: cannot read " + c.path + ": " + c.reason + "\n");
        }
    }
    ::rmdir(folder.c_str());
}

TEST(BatchReadFailure, FileWithoutReadPermission) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads any file";
    }
    const std::string path = testing::TempDir() + "kelvara_batch_locked.csv";
    std::ofstream(path) << "1,2,3,4\n";
    ::chmod(path.c_str(), 0);
    const CommandRun run = RunWith({"--batch", path});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "kelvara-report: cannot read " + path + ": Permission denied\n");
    std::remove(path.c_str());
}

// Standard input that fails: the standard library's file buffer throws on a
// failed read; the batch reports it instead.
TEST(BatchReadFailure, FailingStandardInput) {
    const std::string folder = testing::TempDir() + "kelvara_batch_stdin_folder";
    ::mkdir(folder.c_str(), 0700);
    std::ifstream in(folder, std::ios::binary);
    ASSERT_TRUE(in.is_open());
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunReportCommand(std::vector<std::string_view>{"--batch", "-"}, out, err,
                                        CommandStreams{&in, false});
    EXPECT_EQ(status, 4);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "kelvara-report: cannot read standard input: Is a directory\n");
    ::rmdir(folder.c_str());
}

// A cell that reads as infinity is a bad row in a batch; a number that
// reads as 0 or as the largest double is not.
TEST(BatchCells, TooLargeForADoubleIsABadRow) {
    const std::string digits400(400, '9');
    struct Case {
        std::string line;
        std::string error;  // "" for a good row
    };
    const Case cases[] = {
        {"1e400,2,3,4", "cell a is too large"},
        {"1,-1e309,3,4", "cell b is too large"},
        {"1,2,1E+999,4", "cell c is too large"},
        {"1,2,3,9e99999", "cell d is too large"},
        {"1,2,3," + digits400, "cell d is too large"},
        // 309 digits: 10^309 - 1 is beyond the largest double, 10^308 within.
        {"1,2,3," + digits400.substr(0, 309), "cell d is too large"},
        {"1,2,3,1" + std::string(308, '0'), ""},
        {"1,2,3,+" + digits400.substr(0, 308), ""},
        {"1e400,x,3,4", "cell a is too large"},
        {"x,1e400,3,4", "cell a is not a number: \"x\""},
        {"1e-400,2,3,4", ""},
        {"1.7976931348623157e308,2,3,4", ""},
        {"1,2,3," + digits400.substr(0, 300), ""},
    };
    for (const Case& c : cases) {
        const CommandRun run = RunBatchWith(c.line + "\n", {});
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), 2u) << c.line;
        if (c.error.empty()) {
            EXPECT_EQ(run.status, 0) << c.line;
            EXPECT_EQ(run.err, "") << c.line;
            EXPECT_EQ(lines[1].back(), ',') << c.line;
        } else {
            EXPECT_EQ(run.status, 3) << c.line;
            EXPECT_EQ(run.err, "kelvara-report: line 1: " + c.error + "\n");
            // The error column, in CSV quotes when it holds one.
            std::string field = c.error;
            if (field.find('"') != std::string::npos) {
                field = std::regex_replace(field, std::regex("\""), "\"\"");
                field.insert(field.begin(), '"');
                field += '"';
            }
            EXPECT_TRUE(lines[1].ends_with("," + field)) << lines[1];
        }
    }
    // The window and the single table keep their reading: infinity.
    EXPECT_TRUE(std::isinf(TextToNumber("1e400")));
    EXPECT_EQ(RunWith({"1e400", "2", "3", "4"}).status, 0);
}

}  // namespace
}  // namespace kelvara::cli
