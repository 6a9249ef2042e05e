#include "report_command.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "batch.h"
#include "c_file_buffer.h"
#include "interval_text.h"
#include "kelvara/intervals.h"
#include "kelvara/report.h"
#include "kelvara/report_json.h"
#include "kelvara/version.h"
#include "options.h"

namespace kelvara::cli {

namespace {

constexpr std::string_view kUsage =
    "usage: kelvara-report [--json] [--ci] [--] A B C D | --batch FILE [--ci]\n";
constexpr std::string_view kHelp =
    "usage: kelvara-report [--json] [--ci] [--] A B C D | --batch FILE [--ci]\n"
    "\n"
    "Prints the efficiency report of a diagnostic test for the 2 x 2 table\n"
    "  A = test positive, disorder present   B = test positive, disorder absent\n"
    "  C = test negative, disorder present   D = test negative, disorder absent\n"
    "Each count is read as the Calculate command reads a cell: an empty text (\"\")\n"
    "or one that does not begin with a number counts as 0.\n"
    "\n"
    "  --json        write one JSON object instead of the report text\n"
    "  --ci          add the 95% confidence intervals: a section after the report,\n"
    "                or \"ci\" in each JSON entry that has one\n"
    "  --batch FILE  read CSV rows a,b,c,d or id,a,b,c,d (optional header line)\n"
    "                from FILE, or from standard input for -, and write one CSV\n"
    "                row of results per input row\n"
    "  --            end of options (for a count such as -5)\n"
    "  --help        show this help\n"
    "  --version     show the version\n"
    "\n"
    "Check messages and bad batch rows go to standard error. Exit status:\n"
    "0 done, 1 no data to calculate, 2 wrong usage, 3 a batch row was bad,\n"
    "4 the batch file cannot be read.\n";
constexpr std::string_view kVersionLine = "kelvara-report " KELVARA_VERSION "\n";

int RunBatchCommand(const Options& options, std::ostream& out, std::ostream& err,
                    const CommandStreams& streams) {
    const BatchSettings settings{options.ci, streams.errIsTerminal};
    if (*options.batch == "-") {
        std::istringstream none;
        return RunBatch(streams.in != nullptr ? *streams.in : none, out, err, settings);
    }
    CFileBuffer buffer{std::string(*options.batch)};
    if (!buffer.IsOpen()) {
        err << "kelvara-report: cannot read " << *options.batch << ": " << std::strerror(errno)
            << '\n';
        return 4;
    }
    std::istream file(&buffer);
    return RunBatch(file, out, err, settings);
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
        out << kHelp;
        return 0;
    }
    if (options->version) {
        out << kVersionLine;
        return 0;
    }
    if (options->batch) {
        return RunBatchCommand(*options, out, err, streams);
    }

    const std::vector<std::string_view>& cells = options->cells;
    CalculationState state;
    const Calculation calculation = Calculate(cells[0], cells[1], cells[2], cells[3], state);
    for (const std::string& message : calculation.check.messages) {
        err << message << '\n';
    }
    std::vector<IntervalRow> intervals;
    if (options->ci && calculation.report) {
        intervals = ConfidenceIntervals(calculation.table);
    }
    if (options->json) {
        out << CalculationJson(calculation, intervals);
    } else if (calculation.report) {
        out << calculation.report->Text();
        if (options->ci) {
            out << IntervalsText(intervals);
        }
    }
    out.flush();
    return calculation.check.stop ? 1 : 0;
}

int RunReportCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    return RunReportCommand(args, out, err, CommandStreams{&std::cin, false});
}

}  // namespace kelvara::cli
