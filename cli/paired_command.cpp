/*
 * Turns the --paired arguments into one comparison of two tests from eight counts, or into a batch
 * run over CSV rows from a file or standard input. ParsePairedArguments collects flags, option
 * values and positional counts, and rejects any mix that fits neither usage. RunPairedCommand then
 * reads the level and method, which both modes need, before it chooses a mode. A batch goes to
 * RunPairedBatch through RunOnBatchInput with settings built here; a single comparison is read
 * into a table, compared and written as text tables or one JSON object.
 */
#include "paired_command.h"

#include <optional>
#include <string>
#include <vector>

#include "batch.h"
#include "batch_rows.h"
#include "kelvara/paired.h"
#include "kelvara/result_table.h"
#include "options.h"
#include "paired_batch.h"

namespace kelvara::cli {

namespace {

// Views of the caller's argument strings, unchecked until RunPairedCommand reads them.
struct PairedArguments {
    bool json = false;
    std::optional<std::string_view> level;
    std::optional<std::string_view> method;
    std::optional<std::string_view> batch;  // FILE, or "-" for standard input
    std::optional<std::string_view> jobs;
    std::vector<std::string_view> counts;
};

// The arguments, or nothing when they are not --paired's.
std::optional<PairedArguments> ParsePairedArguments(std::span<const std::string_view> args) {
    PairedArguments parsed;
    bool paired = false;
    bool optionsEnded = false;
    bool bad = false;
    for (std::size_t i = 0; i < args.size() && !bad; ++i) {
        const std::string_view arg = args[i];
        // Positional: anything after "--", an empty or bare "-" argument, a word not starting with
        // '-', or a negative number such as "-3", which is kept as a count rather than taken for
        // an unknown option.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-" ||
            LooksLikeNegativeNumber(arg)) {
            parsed.counts.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--paired" && !paired) {
            paired = true;
        } else if (arg == "--json" && !parsed.json) {
            parsed.json = true;
        } else if (!TakeOptionValue("--level", args, i, parsed.level, bad) &&
                   !TakeOptionValue("--method", args, i, parsed.method, bad) &&
                   !TakeOptionValue("--batch", args, i, parsed.batch, bad) &&
                   !TakeOptionValue("--jobs", args, i, parsed.jobs, bad)) {
            bad = true;
        }
    }
    if (bad || !paired) {
        return std::nullopt;
    }
    // A batch takes no counts and writes no JSON; --jobs is for a batch, and
    // one comparison takes eight counts.
    const bool batchUsage = parsed.batch && parsed.counts.empty() && !parsed.json &&
                            (!parsed.jobs || ParseJobs(*parsed.jobs));
    const bool singleUsage =
        !parsed.batch && !parsed.jobs && parsed.counts.size() == kPairedCellCount;
    if (!batchUsage && !singleUsage) {
        return std::nullopt;
    }
    return parsed;
}

int RunPairedBatchCommand(const PairedArguments& parsed, const IntervalOptions& intervals,
                          std::ostream& out, std::ostream& err, const CommandStreams& streams) {
    PairedBatchSettings settings;
    settings.progress = streams.errIsTerminal;
    // The dereference is sound because ParsePairedArguments accepts --jobs only when ParseJobs
    // gives a value; progress goes to err only when err is a terminal.
    settings.jobs = parsed.jobs ? *ParseJobs(*parsed.jobs) : DefaultBatchJobs();
    settings.intervals = intervals;
    return RunOnBatchInput(*parsed.batch, streams.in, err,
                           [&](ByteSource& in, std::string_view name) {
                               return RunPairedBatch(in, name, out, err, settings);
                           });
}

}  // namespace

int RunPairedCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
                     const CommandStreams& streams) {
    const std::optional<PairedArguments> parsed = ParsePairedArguments(args);
    if (!parsed) {
        err << kPairedUsage;
        return 2;
    }
    std::string error;
    const std::optional<IntervalOptions> options =
        ReadLevelAndMethod(parsed->level, parsed->method, error);
    // With a bad level or method even a batch falls through: table stays empty, and the error from
    // ReadLevelAndMethod is reported with status 2.
    if (options && parsed->batch) {
        return RunPairedBatchCommand(*parsed, *options, out, err, streams);
    }
    const std::optional<PairedTable> table =
        options ? ReadPairedTable(parsed->counts, error) : std::nullopt;
    if (!table) {
        err << "kelvara-report: " << error << '\n';
        return 2;
    }
    // *options holds a value here, because table has a value only when options did.
    const PairedComparison comparison = ComparePairedTests(*table, *options);
    std::string text;
    if (parsed->json) {
        AppendPairedComparisonJson(text, comparison);
        text += '\n';
    } else {
        for (const ResultTable& result : PairedResultTables(comparison)) {
            AppendResultTableText(text, result, "\r\n");
        }
    }
    out << text;
    out.flush();
    return 0;
}

}  // namespace kelvara::cli
