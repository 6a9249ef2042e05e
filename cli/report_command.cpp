/*
 * Dispatches the kelvara-report command line. Unless help or version comes before an end of
 * options, --plan, --roc, --pool and --paired are each handed to their own command, checked in
 * that order. Otherwise the general options are parsed, and the level, method and pre-test
 * probability are checked. Then either --batch runs, or the four counts of one table are analysed
 * and written as report text or JSON. The help text is joined from this file's sections and those
 * that the pool and ROC commands append.
 */
#include "report_command.h"

#include <array>
#include <charconv>
#include <iostream>
#include <string>

#include "batch.h"
#include "batch_rows.h"
#include "kelvara/intervals.h"
#include "kelvara/posttest.h"
#include "kelvara/report.h"
#include "kelvara/result_table.h"
#include "kelvara/table_analysis.h"
#include "kelvara/version.h"
#include "options.h"
#include "paired_command.h"
#include "plan_command.h"
#include "pool_command.h"
#include "roc_command.h"

namespace kelvara::cli {

namespace {

// Written to standard error, with status 2, whenever ParseOptions rejects the arguments.
constexpr std::string_view kUsage =
    "usage: kelvara-report [--json] [--ci] [--level L] [--method M] [--pretest P] [--] A B C D\n"
    "       kelvara-report --batch FILE [--ci] [--level L] [--method M] [--pretest P]\n"
    "                      [--jobs N]\n"
    "       kelvara-report --paired [--json] [--level L] [--method M] [--]\n"
    "                      S11 S10 S01 S00 R11 R10 R01 R00\n"
    "       kelvara-report --paired --batch FILE [--level L] [--method M] [--jobs N]\n"
    "       kelvara-report --pool FILE [--json] [--model glmm|reitsma] [--level L]\n"
    "                      [--method M] [--pretest P] [--svg forest|sroc]\n"
    "       kelvara-report --plan precision|exact|paired|auc|auc-paired [--json] [--level L]\n"
    "                      ...\n"
    "       kelvara-report --roc FILE [--json] [--reference COLUMN] [--test COLUMN]... ...\n"
    "       kelvara-report --help | --version\n";

// The default level as the help writes it: "0.95".
std::string DefaultLevelText() {
    // to_chars writes the shortest form that reads back as kDefaultLevel, and the string ends at
    // the pointer it returns. So the help shows the constant itself, not a rounded copy.
    std::array<char, 32> level;  // written by to_chars before it is read
    return std::string(level.data(),
                       std::to_chars(level.data(), level.data() + level.size(), kDefaultLevel).ptr);
}

// The help of one table and of --batch.
void AppendTableHelp(std::string& help) {
    // Built in pieces so that the default level, the method list, the default method and the job
    // limit come from the constants and engine functions. The help therefore changes with them.
    help +=
        "\n"
        "One table: the efficiency report of a diagnostic test for the 2 x 2 table\n"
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
    help += DefaultLevelText();
    help +=
        "\n"
        "  --method M    with --ci: the interval of each proportion, one of\n"
        "                ";
    help += ProportionMethodList();
    help +=
        "\n"
        "                (default ";
    // A default-constructed IntervalOptions gives the default method, so the help follows that
    // struct's initializer.
    help += ProportionMethodName(IntervalOptions{}.method);
    help +=
        "); wilson-cc and agresti-coull are clipped\n"
        "                to [0, 1]; G, J, ARR, NNT and AUC combine its limits\n"
        "  --pretest P   add the probability of the disorder after a positive and a\n"
        "                negative result, and the predictive values, for pre-test\n"
        "                probability P (0.12 or 12%): a section after the report,\n"
        "                \"posttest\" in the JSON, or four columns more with --batch,\n"
        "                where a column named pretest (header line required) gives\n"
        "                a row its own P\n"
        "  --            end of options (for a count such as -5)\n"
        "\n"
        "Many tables:\n"
        "  --batch FILE  read CSV rows a,b,c,d or id,a,b,c,d (optional header line)\n"
        "                from FILE, or from standard input for -, and write one CSV\n"
        "                row of results per input row (with --ci, --level, --method\n"
        "                and --pretest as for one table)\n"
        "  --jobs N      format --batch rows on N threads (1 to ";
    // The upper bound comes from kMaxBatchJobs, so the help and the check use one number.
    help += std::to_string(kMaxBatchJobs);
    help +=
        "; default: one\n"
        "                per processor core); the output is the same for any N\n";
}

// The help of --paired and --plan.
void AppendComparisonAndPlanHelp(std::string& help) {
    help +=
        "\n"
        "Two tests on the same patients (differences test 2 - test 1, ratios\n"
        "test 2 / test 1; with --json, --level and --method):\n"
        "  --paired      compare two tests from the paired counts S11 S10 S01 S00 (with\n"
        "                the disorder: both positive, test 1 only, test 2 only, both\n"
        "                negative) and R11 R10 R01 R00 (without it, likewise)\n"
        "  --paired --batch FILE  one comparison per CSV row s11,s10,s01,s00,r11,\n"
        "                r10,r01,r00 or id,s11,...,r00 (optional header line), with\n"
        "                --jobs N as for --batch; columns sens1, spec1, sens2, spec2\n"
        "                (each test), sensDiff and specDiff (test 2 - test 1, Tango's\n"
        "                limits) with Newcombe's limits and McNemar's exact, mid-p\n"
        "                and asymptotic p and chi-square, and the ratios sensRatio,\n"
        "                specRatio, fpfRatio, ppvRatio, npvRatio, lrPosRatio and\n"
        "                lrNegRatio (test 2 / test 1); limits in NAME_lower and\n"
        "                NAME_upper; ppvRatio and npvRatio hold only where the\n"
        "                study's prevalence is the population's (a cohort, not a\n"
        "                case-control sample)\n"
        "\n"
        "Planning a study (with --json and --level; proportions as 0.9 or 90%):\n"
        "  --plan KIND        the number of patients a study needs: precision\n"
        "                     (Buderer), exact (Clopper-Pearson with power), paired\n"
        "                     (McNemar), auc (the area under a ROC curve: Hanley-\n"
        "                     McNeil with --width, Obuchowski-McClish with --power) or\n"
        "                     auc-paired (the areas of two tests on the same patients,\n"
        "                     Obuchowski-McClish)\n"
        "  --sensitivity S    the expected sensitivity (paired: of test 1)\n"
        "  --specificity S    the expected specificity (paired: of test 1)\n"
        "  --sensitivity2 S   paired: the expected sensitivity of test 2\n"
        "  --specificity2 S   paired: the expected specificity of test 2\n"
        "  --prevalence P     precision, paired: the prevalence where patients are\n"
        "                     recruited\n"
        "  --width W          precision, auc: the half-width of the interval wanted\n"
        "  --minimum M        exact: the least acceptable value, below the expected one;\n"
        "                     auc: with --power, the area to be shown exceeded\n"
        "                     (default 0.5)\n"
        "  --power B          exact, paired, auc, auc-paired: the power wanted, between\n"
        "                     0 and 1\n"
        "  --auc A            auc: the expected area under the ROC curve; auc-paired:\n"
        "                     that of test 1, the reference\n"
        "  --auc2 A           auc-paired: the expected area of test 2\n"
        "  --correlation R    auc-paired: the correlation of the two tests' results\n"
        "                     among the patients with the disorder and among those\n"
        "                     without it (not the correlation of the areas)\n"
        "  --ratio K          auc, auc-paired: patients without the disorder per\n"
        "                     patient with it (default 1)\n"
        "  --discordant D     paired: the expected share of discordant pairs among\n"
        "                     those with (or without) the disorder; default: as under\n"
        "                     conditional independence\n";
}

// The help text, grouped by mode; the method names come from the engine's list.
std::string HelpText() {
    // Sections are appended in this order: usage, one table and batch, pool, ROC, then paired and
    // planning. The flags and exit statuses common to all modes come last.
    std::string help(kUsage);
    AppendTableHelp(help);
    AppendPoolHelp(help);
    AppendRocHelp(help);
    AppendComparisonAndPlanHelp(help);
    help +=
        "\n"
        "  -h, --help    show this help\n"
        "  --version     show the version\n"
        "\n"
        "Check messages and bad batch rows go to standard error. Exit status:\n"
        "0 done, 1 no data to calculate, 2 wrong usage (a bad level, method,\n"
        "pre-test probability, count or planning value among it), 3 a batch, pool\n"
        "or ROC row was bad, 4 the input cannot be read, 5 fewer than two studies to\n"
        "pool, or an ROC test without patients with or without the disorder.\n";
    return help;
}
constexpr std::string_view kVersionLine = "kelvara-report " KELVARA_VERSION "\n";

// Moves the parsed options into BatchSettings. A progress line is requested only when standard
// error is a terminal. Without --jobs, DefaultBatchJobs decides the thread count.
int RunBatchCommand(const Options& options, const IntervalOptions& intervals,
                    std::optional<double> pretest, std::ostream& out, std::ostream& err,
                    const CommandStreams& streams) {
    BatchSettings settings;
    settings.ci = options.ci;
    settings.progress = streams.errIsTerminal;
    settings.jobs = options.jobs.value_or(DefaultBatchJobs());
    settings.intervals = intervals;
    settings.pretest = pretest;
    return RunOnBatchInput(*options.batch, streams.in, err,
                           [&](ByteSource& in, std::string_view name) {
                               return RunBatch(in, name, out, err, settings);
                           });
}

// Whether the arguments name the mode `option` before an end of options.
bool HasMode(std::span<const std::string_view> args, std::string_view option) {
    for (const std::string_view arg : args) {
        if (arg == "--") {
            return false;
        }
        if (arg == option ||
            (arg.starts_with(option) && arg.size() > option.size() && arg[option.size()] == '=')) {
            return true;
        }
    }
    return false;
}

// Like HasMode, this stops at "--". When it finds a help or version flag first, mode dispatch is
// skipped and the general parser handles the arguments.
bool AsksForHelpOrVersion(std::span<const std::string_view> args) {
    for (const std::string_view arg : args) {
        if (arg == "--") {
            return false;
        }
        if (arg == "--help" || arg == "-h" || arg == "--version") {
            return true;
        }
    }
    return false;
}

}  // namespace

int RunReportCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
                     const CommandStreams& streams) {
    // The first mode found in this order wins. For example, with both --roc and --pool,
    // RunRocCommand runs.
    if (!AsksForHelpOrVersion(args)) {
        if (HasMode(args, "--plan")) {
            return RunPlanCommand(args, out, err);
        }
        if (HasMode(args, "--roc")) {
            return RunRocCommand(args, out, err, streams);
        }
        if (HasMode(args, "--pool")) {
            return RunPoolCommand(args, out, err, streams);
        }
        if (HasMode(args, "--paired")) {
            return RunPairedCommand(args, out, err, streams);
        }
    }
    // This point is reached for one table, for --batch, and for help or version.
    const std::optional<Options> options = ParseOptions(args);
    if (!options) {
        err << kUsage;
        return 2;
    }
    // Help is tested before version, so when both are given, only the help is written.
    if (options->help) {
        out << HelpText();
        return 0;
    }
    if (options->version) {
        out << kVersionLine;
        return 0;
    }
    std::string error;
    // Level and method are read even without --ci, because --pretest and --batch use the level
    // too. A bad value is a usage error.
    const std::optional<IntervalOptions> intervalOptions = ReadIntervalOptions(*options, error);
    if (!intervalOptions) {
        err << "kelvara-report: " << error << '\n';
        return 2;
    }
    std::optional<double> pretest;
    if (options->pretest) {
        // Accepts a fraction or a percentage, as the help describes. The reading's error text is
        // prefixed with the option name.
        const PretestReading reading = ReadPretest(*options->pretest, PretestScale::Probability);
        if (!reading.ok) {
            err << "kelvara-report: --pretest: " << reading.error << '\n';
            return 2;
        }
        pretest = reading.value;
    }
    // --batch takes over here, so the table cells below are never read in batch mode.
    if (options->batch) {
        return RunBatchCommand(*options, *intervalOptions, pretest, out, err, streams);
    }

    // Four cells are indexed without a size check, so this relies on ParseOptions yielding exactly
    // four when --batch is absent.
    const std::vector<std::string_view>& cells = options->cells;
    AnalysisOptions analysisOptions;
    analysisOptions.intervals = *intervalOptions;
    analysisOptions.withIntervals = options->ci;
    analysisOptions.pretest = pretest;
    const TableAnalysis analysis =
        Analyse({cells[0], cells[1], cells[2], cells[3]}, analysisOptions);
    const Calculation& calculation = analysis.calculation;
    // Check messages go to standard error in both text and JSON mode, before any output on `out`.
    for (const std::string& message : calculation.check.messages) {
        err << message << '\n';
    }
    if (options->json) {
        // The options are stated when chosen, so that the JSON of plain --ci
        // has none.
        out << AnalysisJson(analysis, analysisOptions, options->level || options->method);
    } else if (calculation.report) {
        out << calculation.report->Text();
        const std::vector<ResultTable> tables = ResultTables(analysis, analysisOptions);
        if (!tables.empty()) {
            std::string text(kLineEnd);  // closes the report's notice line
            // Each table (intervals, post-test section and so on) is appended in the order
            // ResultTables returns, with CR LF line ends.
            for (const ResultTable& table : tables) {
                AppendResultTableText(text, table, kLineEnd);
            }
            out << text;
        }
    }
    // Flushed so the whole output has reached the stream before the status is returned to a caller
    // that may reuse it.
    out.flush();
    // Only the check's stop flag gives status 1. Messages alone leave the status at 0.
    return calculation.check.stop ? 1 : 0;
}

// Uses std::cin with errIsTerminal false, so --batch never shows a progress line through this
// overload.
int RunReportCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    return RunReportCommand(args, out, err, CommandStreams{&std::cin, false});
}

}  // namespace kelvara::cli
