#include "report_command.h"

#include <string>
#include <vector>

#include "kelvara/report.h"
#include "kelvara/report_json.h"

namespace kelvara::cli {

namespace {

constexpr std::string_view kUsage =
    "usage: kelvara-report [--json] [--] A B C D\n";
constexpr std::string_view kHelp =
    "usage: kelvara-report [--json] [--] A B C D\n"
    "\n"
    "Prints the efficiency report of a diagnostic test for the 2 x 2 table\n"
    "  A = test positive, disorder present   B = test positive, disorder absent\n"
    "  C = test negative, disorder present   D = test negative, disorder absent\n"
    "Each count is read as the Calculate command reads a cell: an empty text (\"\")\n"
    "or one that does not begin with a number counts as 0.\n"
    "\n"
    "  --json     write one JSON object instead of the report text\n"
    "  --         end of options (for a count such as -5)\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "\n"
    "Check messages go to standard error. Exit status: 0 report written,\n"
    "1 no data to calculate, 2 wrong usage.\n";
constexpr std::string_view kVersion = "kelvara-report 3.0\n";

// "-5", "-.5" and "-0" are cell texts, not options.
bool LooksLikeNegativeNumber(std::string_view arg) {
    if (arg.size() < 2 || arg[0] != '-') {
        return false;
    }
    const char next = arg[1];
    return (next >= '0' && next <= '9') ||
           (next == '.' && arg.size() > 2 && arg[2] >= '0' && arg[2] <= '9');
}

}  // namespace

int RunReportCommand(std::span<const std::string_view> args, std::ostream& out,
                     std::ostream& err) {
    bool json = false;
    bool optionsEnded = false;
    std::vector<std::string_view> cells;
    for (const std::string_view arg : args) {
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-" ||
            LooksLikeNegativeNumber(arg)) {
            cells.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--help" || arg == "-h") {
            out << kHelp;
            return 0;
        } else if (arg == "--version") {
            out << kVersion;
            return 0;
        } else {
            err << kUsage;
            return 2;
        }
    }
    if (cells.size() != 4) {
        err << kUsage;
        return 2;
    }

    CalculationState state;
    const Calculation calculation = Calculate(cells[0], cells[1], cells[2], cells[3], state);
    for (const std::string& message : calculation.check.messages) {
        err << message << '\n';
    }
    if (json) {
        out << CalculationJson(calculation);
    } else if (calculation.report) {
        out << calculation.report->Text();
    }
    out.flush();
    return calculation.check.stop ? 1 : 0;
}

}  // namespace kelvara::cli
