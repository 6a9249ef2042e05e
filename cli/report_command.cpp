#include "report_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "batch.h"
#include "fd_source.h"
#include "interval_text.h"
#include "kelvara/intervals.h"
#include "kelvara/posttest.h"
#include "kelvara/report.h"
#include "kelvara/report_json.h"
#include "kelvara/version.h"
#include "options.h"
#include "posttest_text.h"

namespace kelvara::cli {

namespace {

constexpr std::string_view kUsage =
    "usage: kelvara-report [--json] [--ci] [--] A B C D | --batch FILE [--ci]\n";

// The help text; the method names come from the engine's list.
std::string HelpText() {
    std::string help(kUsage);
    help +=
        "\n"
        "Prints the efficiency report of a diagnostic test for the 2 x 2 table\n"
        "  A = test positive, disorder present   B = test positive, disorder absent\n"
        "  C = test negative, disorder present   D = test negative, disorder absent\n"
        "Each count is read as the Calculate command reads a cell: an empty text (\"\")\n"
        "or one that does not begin with a number counts as 0.\n"
        "\n"
        "  --json        write one JSON object instead of the report text\n"
        "  --ci          add the confidence intervals: a section after the report,\n"
        "                or \"ci\" in each JSON entry that has one\n"
        "  --level L     with --ci or --pretest: the level, a fraction (0.9) or a\n"
        "                percentage (90%) strictly between 0 and 1; default ";
    const IntervalOptions defaults;
    std::array<char, 32> level;  // written by to_chars before it is read
    help.append(level.data(),
                std::to_chars(level.data(), level.data() + level.size(), defaults.level).ptr);
    help +=
        "\n"
        "  --method M    with --ci: the interval of each proportion, one of\n"
        "                ";
    help += ProportionMethodList();
    help +=
        "\n"
        "                (default ";
    help += ProportionMethodName(defaults.method);
    help +=
        "); wilson-cc and agresti-coull are clipped\n"
        "                to [0, 1]; G, J, ARR, NNT and AUC combine its limits\n"
        "  --batch FILE  read CSV rows a,b,c,d or id,a,b,c,d (optional header line)\n"
        "                from FILE, or from standard input for -, and write one CSV\n"
        "                row of results per input row\n"
        "  --pretest P   add the probability of the disorder after a positive and a\n"
        "                negative result, and the predictive values, for pre-test\n"
        "                probability P (0.12 or 12%): a section after the report,\n"
        "                \"posttest\" in the JSON, or four columns more with --batch,\n"
        "                where a column named pretest (header line required) gives\n"
        "                a row its own P\n"
        "  --jobs N      format --batch rows on N threads (1 to ";
    help += std::to_string(kMaxBatchJobs);
    help +=
        "; default: one\n"
        "                per processor core); the output is the same for any N\n"
        "  --            end of options (for a count such as -5)\n"
        "  -h, --help    show this help\n"
        "  --version     show the version\n"
        "\n"
        "Check messages and bad batch rows go to standard error. Exit status:\n"
        "0 done, 1 no data to calculate, 2 wrong usage (a bad level, method or\n"
        "pre-test probability among it), 3 a batch row was bad, 4 the batch input\n"
        "cannot be read.\n";
    return help;
}
constexpr std::string_view kVersionLine = "kelvara-report " KELVARA_VERSION "\n";

int RunBatchCommand(const Options& options, const IntervalOptions& intervals,
                    std::optional<double> pretest, std::ostream& out, std::ostream& err,
                    const CommandStreams& streams) {
    BatchSettings settings;
    settings.ci = options.ci;
    settings.progress = streams.errIsTerminal;
    settings.jobs = options.jobs.value_or(DefaultBatchJobs());
    settings.intervals = intervals;
    settings.pretest = pretest;
    if (*options.batch == "-") {
        std::istringstream none;
        return RunBatch(streams.in != nullptr ? *streams.in : none, out, err, settings);
    }
    const std::string path(*options.batch);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err << "kelvara-report: cannot read " << path << ": " << std::strerror(errno) << '\n';
        return 4;
    }
    FdSource file(fd);
    const int status = RunBatch(file, path, out, err, settings);
    ::close(fd);
    return status;
}

}  // namespace

int RunReportCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
                     const CommandStreams& streams) {
    const std::optional<Options> options = ParseOptions(args);
    if (!options) {
        err << kUsage;
        return 2;
    }
    if (options->help) {
        out << HelpText();
        return 0;
    }
    if (options->version) {
        out << kVersionLine;
        return 0;
    }
    std::string error;
    const std::optional<IntervalOptions> intervalOptions = ReadIntervalOptions(*options, error);
    if (!intervalOptions) {
        err << "kelvara-report: " << error << '\n';
        return 2;
    }
    std::optional<double> pretest;
    if (options->pretest) {
        const PretestReading reading = ReadPretest(*options->pretest, PretestScale::Probability);
        if (!reading.ok) {
            err << "kelvara-report: --pretest: " << reading.error << '\n';
            return 2;
        }
        pretest = reading.value;
    }
    if (options->batch) {
        return RunBatchCommand(*options, *intervalOptions, pretest, out, err, streams);
    }

    const std::vector<std::string_view>& cells = options->cells;
    CalculationState state;
    const Calculation calculation = Calculate(cells[0], cells[1], cells[2], cells[3], state);
    for (const std::string& message : calculation.check.messages) {
        err << message << '\n';
    }
    std::vector<IntervalRow> intervals;
    if (options->ci && calculation.report) {
        intervals = ConfidenceIntervals(calculation.table, *intervalOptions);
    }
    // The post-test limits at the level the intervals have.
    std::optional<PostTest> post;
    if (pretest && calculation.report) {
        post = options->ci
                   ? ComputePostTest(intervals, *pretest, *intervalOptions)
                   : ComputePostTest(calculation.table, ComputeStatistics(calculation.table),
                                     *pretest, *intervalOptions);
    }
    if (options->json) {
        // The options are stated when chosen, so that the JSON of plain --ci
        // stays as it has always been.
        const bool chosen = options->level || options->method;
        out << CalculationJson(calculation, intervals, chosen ? &*intervalOptions : nullptr,
                               post ? &*post : nullptr);
    } else if (calculation.report) {
        out << calculation.report->Text();
        if (options->ci) {
            out << IntervalsText(intervals, *intervalOptions);
        }
        if (post) {
            out << PostTestText(*post, !options->ci);
        }
    }
    out.flush();
    return calculation.check.stop ? 1 : 0;
}

int RunReportCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    return RunReportCommand(args, out, err, CommandStreams{&std::cin, false});
}

}  // namespace kelvara::cli
