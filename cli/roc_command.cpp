/*
 * Runs the --roc mode. It parses its own arguments, turns them into RocOptions, reads the patient
 * CSV line by line from a file or standard input, analyses it, and writes exactly one kind of
 * output. That output is an SVG picture, a paired comparison when exactly two tests have cut-offs,
 * a single-table report per cut-off, or the ROC report as text or JSON. Cut-off output is made by
 * building an argument list and calling RunReportCommand or RunPairedCommand, so it shares those
 * commands' formats and statuses. Statuses: 2 for bad usage or options, 3 for bad rows, 4 for a
 * failed read, 5 for a failed analysis.
 */
#include "roc_command.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "batch_rows.h"
#include "kelvara/csv.h"
#include "kelvara/number_format.h"
#include "kelvara/paired.h"
#include "kelvara/posttest.h"
#include "kelvara/report.h"
#include "kelvara/roc.h"
#include "kelvara/roc_svg.h"
#include "line_reader.h"
#include "options.h"
#include "paired_command.h"

namespace kelvara::cli {

namespace {

// The parsed but not yet checked texts of the --roc arguments. The views point into the argument
// span, so they stay valid only as long as it does.
struct RocArguments {
    bool json = false;
    bool criteria = false;
    bool ci = false;
    std::optional<std::string_view> file, reference, positive, partial, aucInterval, prevalence,
        costRatio, level, method, pretest, svg, group;
    // Repeatable options keep every value in the order given. --test, --direction, --cutoff and
    // --bands may each appear many times.
    std::vector<std::string_view> tests, directions, cutoffs, bands;
};

// A repeatable option's value, appended to `values`.
bool TakeRepeated(std::string_view name, std::span<const std::string_view> args, std::size_t& i,
                  std::vector<std::string_view>& values, bool& bad) {
    std::optional<std::string_view> value;
    if (!TakeOptionValue(name, args, i, value, bad)) {
        return false;
    }
    if (value) {
        values.push_back(*value);
    }
    return true;
}

std::optional<RocArguments> ParseRocArguments(std::span<const std::string_view> args) {
    RocArguments p;
    bool bad = false;
    // Stops at the first argument that sets `bad`, so later arguments are not examined.
    for (std::size_t i = 0; i < args.size() && !bad; ++i) {
        // The || chain stops at the first option that claims args[i]. `i` is passed by reference
        // to the value-taking options, which lets them consume a following value.
        const bool taken =
            TakeFlag("--json", args[i], p.json, bad) ||
            TakeFlag("--criteria", args[i], p.criteria, bad) ||
            TakeFlag("--ci", args[i], p.ci, bad) || TakeOptionValue("--roc", args, i, p.file, bad) ||
            TakeOptionValue("--reference", args, i, p.reference, bad) ||
            TakeOptionValue("--positive", args, i, p.positive, bad) ||
            TakeOptionValue("--partial-auc", args, i, p.partial, bad) ||
            TakeOptionValue("--auc-interval", args, i, p.aucInterval, bad) ||
            TakeOptionValue("--prevalence", args, i, p.prevalence, bad) ||
            TakeOptionValue("--cost-ratio", args, i, p.costRatio, bad) ||
            TakeOptionValue("--level", args, i, p.level, bad) ||
            TakeOptionValue("--method", args, i, p.method, bad) ||
            TakeOptionValue("--pretest", args, i, p.pretest, bad) ||
            TakeOptionValue("--svg", args, i, p.svg, bad) ||
            TakeOptionValue("--group", args, i, p.group, bad) ||
            TakeRepeated("--test", args, i, p.tests, bad) ||
            TakeRepeated("--direction", args, i, p.directions, bad) ||
            TakeRepeated("--cutoff", args, i, p.cutoffs, bad) ||
            TakeRepeated("--bands", args, i, p.bands, bad);
        // An argument that no option claims, including a bare positional text, fails the whole
        // parse.
        bad = bad || !taken;
    }
    // --roc must be present, and --svg excludes --json because both would write to the same
    // output.
    if (bad || !p.file || (p.svg && p.json)) {
        return std::nullopt;
    }
    return p;
}

// Returns nothing, and leaves `error` unchanged, when the option is absent or an earlier step
// already failed. The first error is therefore the one reported.
std::optional<double> Probability(std::optional<std::string_view> text, std::string_view option,
                                  std::string& error) {
    if (!text || !error.empty()) {
        return std::nullopt;
    }
    const PretestReading reading = ReadPretest(*text, PretestScale::Probability);
    if (!reading.ok) {
        error = std::string(option) + ": " + reading.error;
        return std::nullopt;
    }
    return reading.value;
}

// Adds the values in order and stops at the first that AddRocChoice rejects. That error is kept,
// prefixed with the option name.
bool AddChoices(const std::vector<std::string_view>& texts, RocChoiceKind kind,
                std::string_view option, RocOptions& options, std::string& error) {
    for (const std::string_view text : texts) {
        if (!AddRocChoice(options, kind, text, error)) {
            error = std::string(option) + ": " + error;
            return false;
        }
    }
    return true;
}

// The analysis's options from the arguments, or nothing with the one-line
// reason in `error`.
std::optional<RocOptions> ReadRocOptions(const RocArguments& p, std::string& error) {
    RocOptions options;
    // On failure ReadLevelAndMethod has already written the reason into `error`.
    const std::optional<IntervalOptions> intervals = ReadLevelAndMethod(p.level, p.method, error);
    if (!intervals) {
        return std::nullopt;
    }
    options.intervals = *intervals;
    options.criteria = p.criteria;
    if (!AddChoices(p.directions, RocChoiceKind::Direction, "--direction", options, error) ||
        !AddChoices(p.cutoffs, RocChoiceKind::Cutoff, "--cutoff", options, error) ||
        !AddChoices(p.bands, RocChoiceKind::Bands, "--bands", options, error)) {
        return std::nullopt;
    }
    // The assignment stores the parsed range in the options and tests it. An empty result means
    // ParseRocPartialRange wrote its reason into `error`.
    if (p.partial && !(options.partial = ParseRocPartialRange(*p.partial, error))) {
        error = "--partial-auc: " + error;
        return std::nullopt;
    }
    if (p.aucInterval) {
        const std::optional<RocAucInterval> method = ParseRocAucInterval(*p.aucInterval);
        if (!method) {
            error = "--auc-interval: must be delong, logit or hanley-mcneil";
            return std::nullopt;
        }
        options.aucInterval = *method;
    }
    // These two calls are chained through `error`, so --pretest is not read when --prevalence
    // already failed.
    options.prevalence = Probability(p.prevalence, "--prevalence", error);
    options.pretest = Probability(p.pretest, "--pretest", error);
    if (p.costRatio) {
        const std::string_view text = TrimBlanks(*p.costRatio);
        // Text that is not a decimal number becomes 0, so the single test below rejects it. For
        // example, "2" is kept, while "abc", "0" and "-1" all give the error. The test is written
        // as !(x > 0), so NaN is rejected too.
        options.costRatio = IsDecimalNumber(text) ? TextToNumber(text) : 0;
        if (!(options.costRatio > 0) || !std::isfinite(options.costRatio)) {
            // This error and the picture error below do not return at once. A later one replaces
            // an earlier one, and the final check returns whichever was set last.
            error = "--cost-ratio: must be a number above 0";
        }
    }
    if (p.svg && *p.svg != "roc" && *p.svg != "dot" && *p.svg != "criterion") {
        error = "unknown picture \"" + std::string(*p.svg) + "\"; valid pictures: roc, dot, criterion";
    }
    if (!error.empty()) {
        return std::nullopt;
    }
    return options;
}

// Reads the patients line by line; 0, 3 after bad lines (each on `err`) or
// 4 after a failed read.
int ReadPatients(ByteSource& in, std::string_view name, const RocArguments& p,
                 std::optional<RocData>& data, std::ostream& err) {
    // The read options copy the texts, so the reader does not depend on the argument views. Absent
    // options are passed as empty strings.
    RocReadOptions read;
    read.reference = std::string(p.reference.value_or(""));
    read.positive = std::string(p.positive.value_or(""));
    read.tests.assign(p.tests.begin(), p.tests.end());
    read.group = std::string(p.group.value_or(""));
    RocCsvReader reader(read);
    // The file's size, where it has one, lets the reader reserve its columns
    // at once (stat, not std::filesystem: WASI's C++ library lacks it).
    if (struct stat st {}; *p.file != "-" && ::stat(std::string(*p.file).c_str(), &st) == 0 &&
                           S_ISREG(st.st_mode)) {
        reader.ExpectBytes(static_cast<std::uintmax_t>(st.st_size));
    }
    // Lines longer than kMaxCsvLine are not dropped here. They are flagged through tooLong and
    // handed to the reader, which records them.
    LineReader lines(in, kMaxCsvLine);
    std::string_view line;
    bool tooLong = false;
    while (lines.Next(line, tooLong)) {
        reader.AddLine(line, tooLong);
    }
    // The read error is checked only after the loop. A failed read gives status 4, and the lines
    // already read are discarded without analysis.
    if (lines.error() != 0) {
        err << "kelvara-report: cannot read " << name << ": " << std::strerror(lines.error())
            << '\n';
        return 4;
    }
    // Finish yields data, or nothing when the lines were bad. This return of 0 only after data is
    // set lets the caller dereference `data`.
    data = reader.Finish();
    if (data) {
        return 0;
    }
    std::string text;
    for (const RocReadError& error : reader.Errors()) {
        text += "kelvara-report: " + RocReadErrorText(error) + "\n";
    }
    // The reader may count more bad lines than it keeps. If it counted 25 but kept 20, one extra
    // line reports "5 more bad lines".
    if (reader.ErrorCount() > reader.Errors().size()) {
        text += "kelvara-report: " + std::to_string(reader.ErrorCount() - reader.Errors().size()) +
                " more bad lines\n";
    }
    // The messages are collected first and written in one insertion, ending with the line that
    // says nothing is analysed.
    err << text << "kelvara-report: nothing is analysed\n";
    return 3;
}

// The cut-off's table through the single-table report, with the options it
// shares.
int WriteCutoffReport(const RocArguments& p, const RocCounts& counts, std::ostream& out,
                      std::ostream& err) {
    // Rebuilds the command line a user would type for the single-table report, so the cut-off's
    // table is written exactly as A B C D would be.
    std::vector<std::string> texts;
    if (p.json) {
        texts.emplace_back("--json");
    }
    if (p.ci) {
        texts.emplace_back("--ci");
    }
    // --level is passed only where the single-table report uses it (with --ci or --pretest), and
    // --method only with --ci.
    const bool levelUsed = p.ci || p.pretest;
    for (const auto& [option, value] : {std::pair{"--level", levelUsed ? p.level : std::nullopt},
                                        std::pair{"--method", p.ci ? p.method : std::nullopt},
                                        std::pair{"--pretest", p.pretest}}) {
        if (value) {
            texts.emplace_back(option);
            texts.emplace_back(*value);
        }
    }
    // "--" ends the options, so every count that follows is read as a cell whatever its text.
    texts.emplace_back("--");
    for (const std::int64_t n : {counts.a, counts.b, counts.c, counts.d}) {
        texts.push_back(std::to_string(n));
    }
    // The views point into `texts`, which lives until RunReportCommand returns.
    const std::vector<std::string_view> args(texts.begin(), texts.end());
    // A default CommandStreams has no standard input and no terminal. The single-table mode reads
    // only its arguments here.
    return RunReportCommand(args, out, err, CommandStreams{});
}

// With cut-offs for exactly two tests: their eight counts on the patients
// with a value for both (test 1 the earlier column) through the paired
// comparison, with the options it shares; -1 otherwise.
int WriteCutoffPairs(const RocArguments& p, const RocData& data, const RocResult& result,
                     std::ostream& out, std::ostream& err) {
    // Collects the indexes of the tests that have a cut-off, in column order, so cut[0] is the
    // earlier column (test 1).
    std::vector<std::size_t> cut;
    for (std::size_t t = 0; t < result.tests.size(); ++t) {
        if (result.tests[t].cutoff) {
            cut.push_back(t);
        }
    }
    // -1 tells WriteRoc that no comparison was written, for example with one cut-off or with
    // three.
    if (cut.size() != 2) {
        return -1;
    }
    std::vector<std::string> texts = {"--paired"};
    if (p.json) {
        texts.emplace_back("--json");
    }
    for (const auto& [option, value] : {std::pair{"--level", p.level}, std::pair{"--method", p.method}}) {
        if (value) {
            texts.emplace_back(option);
            texts.emplace_back(*value);
        }
    }
    texts.emplace_back("--");
    // PairedCells gives the eight counts as doubles. They are converted to whole-number texts, the
    // form in which the paired command reads counts.
    for (const double n : PairedCells(RocCutoffPairs(data, result, cut[0], cut[1]))) {
        texts.push_back(std::to_string(static_cast<std::int64_t>(n)));
    }
    const std::vector<std::string_view> args(texts.begin(), texts.end());
    return RunPairedCommand(args, out, err, CommandStreams{});
}

int WriteRoc(const RocArguments& p, const RocOptions& options, const RocData& data,
             std::ostream& out, std::ostream& err) {
    // Options that do not fit the data are a usage error, with status 2, before any analysis runs.
    if (const std::string error = RocOptionsError(options, data); !error.empty()) {
        err << "kelvara-report: " << error << '\n';
        return 2;
    }
    const RocResult result = AnalyseRoc(data, options);
    if (!result.ok) {
        err << "kelvara-report: " << result.error << '\n';
        // A failed analysis, for example a test without patients in one reference group, gives
        // status 5, as the help lists.
        return 5;
    }
    if (p.svg) {
        // The ROC picture can hold several curves. The dot and criterion pictures draw only
        // result.tests[0], so they require exactly one test.
        if (*p.svg != "roc" && result.tests.size() != 1) {
            err << "kelvara-report: --svg " << *p.svg << " draws one test: choose it with --test\n";
            return 2;
        }
        // ReadRocOptions already limited --svg to three names, so any name other than roc or dot
        // is criterion.
        out << (*p.svg == "roc" ? RocCurveSvg(result)
                : *p.svg == "dot" ? RocDotSvg(result, 0)
                                  : RocCriterionSvg(result, 0))
            << '\n';
        out.flush();
        return 0;
    }
    // A comparison of two cut-offs replaces everything else. When it runs, neither the
    // single-table reports nor the ROC report is written.
    if (const int status = WriteCutoffPairs(p, data, result, out, err); status >= 0) {
        return status;
    }
    int status = 0;
    bool cutoffWritten = false;
    for (const RocTestResult& test : result.tests) {
        if (test.cutoffCounts) {
            // Every cut-off report is written even after one fails, and the highest status among
            // them is returned.
            status = std::max(status, WriteCutoffReport(p, *test.cutoffCounts, out, err));
            cutoffWritten = true;
        }
    }
    // With any cut-off report written, the ROC report itself is left out.
    if (cutoffWritten) {
        return status;
    }
    out << (p.json ? RocJson(result) : RocReportText(result, kLineEnd));
    out.flush();
    return 0;
}

}  // namespace

// Called by HelpText between the pool and comparison sections. The text describes the options
// ParseRocArguments accepts.
void AppendRocHelp(std::string& help) {
    help +=
        "\n"
        "ROC analysis of measured tests (a CSV with a header line, one row per\n"
        "patient; with --json, --level, --method, --pretest, --prevalence and --svg):\n"
        "  --roc FILE    read the patients from FILE, or from standard input for -,\n"
        "                and write per test the counts, the area under the ROC curve\n"
        "                (DeLong and Hanley-McNeil standard errors, the test of area\n"
        "                0.5) and the optimal cut-offs (Youden, closest to (0, 1),\n"
        "                and with --prevalence P the cost-optimal point); a value is\n"
        "                a decimal number, empty or NA when missing; --level sets\n"
        "                every interval, --method those of sensitivity and\n"
        "                specificity, --pretest P the bands' post-test probability;\n"
        "                --svg roc, dot or criterion draws the curves, the dot\n"
        "                diagram or sensitivity and specificity against the value\n"
        "  --reference COLUMN  the reference standard (default: the first column\n"
        "                that is not id), 1 with the disorder and 0 without\n"
        "  --positive LABEL    the reference's label of the patients with the\n"
        "                disorder (one other label allowed)\n"
        "  --test COLUMN       a test to analyse (repeatable; default: every other\n"
        "                column but id)\n"
        "  --direction [NAME=]lower|higher  which values suggest the disorder, for\n"
        "                every test or for one (default higher: positive when the\n"
        "                value is at or above the cut-off)\n"
        "  --cutoff [NAME=]V   the 2 x 2 table at criterion V and its whole report,\n"
        "                the same as A B C D with --json, --ci, --level, --method\n"
        "                and --pretest; given for two tests, their eight counts on\n"
        "                the patients with a value for both (test 1 the earlier\n"
        "                column) and the comparison --paired writes of them\n"
        "  --bands [NAME=]V,V,...  the likelihood ratios of the bands of results\n"
        "                below, between and above these cut points (each closed\n"
        "                below)\n"
        "  --partial-auc specificity|sensitivity:FROM:TO  the partial area over that\n"
        "                range, with McClish's standardized value\n"
        "  --auc-interval delong|logit|hanley-mcneil  the area's interval (default\n"
        "                delong)\n"
        "  --cost-ratio R      with --prevalence: the cost of a false positive to a\n"
        "                false negative (default 1)\n"
        "  --criteria    add the criterion table: every observed cut-off with its\n"
        "                counts, sensitivity, specificity and likelihood ratios\n"
        "  --group COLUMN      compare each test's area between the groups of\n"
        "                patients this column names (independent patients: the\n"
        "                difference's SE is the root of the sum of the two DeLong\n"
        "                variances, its p from the normal distribution)\n"
        "With two or more tests the areas are compared on the patients with a value\n"
        "for every test (\"Comparison of Areas\"): each later column minus each\n"
        "earlier one, with DeLong's standard error, which counts the correlation of\n"
        "two areas measured on the same patients (two separate intervals ignore it\n"
        "and mislead), its interval, z and p, and the areas' correlation; with\n"
        "three or more, Holm's adjusted p and the chi-squared test that all areas\n"
        "are equal. Example: with wfns before s100b, \"s100b - wfns -0.0923\n"
        "(-0.1742 to -0.0104), z -2.209, p 0.0272\" reads: s100b's area is 0.09\n"
        "below wfns's, and areas this far apart on these patients would arise by\n"
        "chance in fewer than 3 of 100 studies if the two tests were equally good.\n";
}

int RunRocCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
                  const CommandStreams& streams) {
    const std::optional<RocArguments> parsed = ParseRocArguments(args);
    if (!parsed) {
        // The ROC mode's own usage text goes to standard error for any parse failure, including
        // --svg with --json.
        err << kRocUsage;
        return 2;
    }
    std::string error;
    const std::optional<RocOptions> options = ReadRocOptions(*parsed, error);
    if (!options) {
        err << "kelvara-report: " << error << '\n';
        return 2;
    }
    // RunOnBatchInput supplies either the named file or standard input for "-". The patients are
    // read first, and only a status of 0 leads to the analysis.
    return RunOnBatchInput(*parsed->file, streams.in, err,
                           [&](ByteSource& in, std::string_view name) {
                               std::optional<RocData> data;
                               const int status = ReadPatients(in, name, *parsed, data, err);
                               return status != 0 ? status : WriteRoc(*parsed, *options, *data, out, err);
                           });
}

}  // namespace kelvara::cli
