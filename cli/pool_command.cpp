/*
 * Pools the diagnostic studies of one test, read from a CSV file or standard input, optionally
 * with a covariate, and writes the result as text tables, JSON or an SVG plot. RunPoolCommand goes
 * through fixed stages, and each can end the run with its own status. ParsePoolArguments checks
 * which options go together, and ReadChoices turns their values into PoolOptions and a pre-test
 * probability. ReadWhole loads the whole input into one string, and ReadStudiesCsv splits it into
 * studies and bad rows. WritePool or WriteCovariate then pools and renders.
 */
#include "pool_command.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "batch_rows.h"
#include "kelvara/pool.h"
#include "kelvara/pool_covariate.h"
#include "kelvara/pool_posttest.h"
#include "kelvara/pool_svg.h"
#include "kelvara/posttest.h"
#include "kelvara/report.h"
#include "kelvara/result_table.h"
#include "kelvara/study_csv.h"
#include "options.h"

namespace kelvara::cli {

namespace {

// Option values are views of the caller's arguments, checked later by ReadChoices; the three flags
// matter only with a covariate.
struct PoolArguments {
    bool json = false;
    std::optional<std::string_view> file;
    std::optional<std::string_view> model;
    std::optional<std::string_view> level;
    std::optional<std::string_view> method;
    std::optional<std::string_view> pretest;
    std::optional<std::string_view> svg;
    std::optional<std::string_view> covariate;
    std::optional<std::string_view> baseline;
    bool categorical = false;
    bool separate = false;
    bool comparative = false;
};

// The arguments, or nothing when they are not --pool's: an unknown option or
// any other argument, an option without its value or given twice, --svg
// with --json or --pretest, the covariate's options without --covariate or
// --covariate with --pretest.
std::optional<PoolArguments> ParsePoolArguments(std::span<const std::string_view> args) {
    PoolArguments parsed;
    bool bad = false;
    for (std::size_t i = 0; i < args.size() && !bad; ++i) {
        // A second --json fails this test and then matches none of the calls below, so the
        // arguments are bad; the chain stops at the first call that takes the argument.
        if (args[i] == "--json" && !parsed.json) {
            parsed.json = true;
        } else if (!TakeFlag("--categorical", args[i], parsed.categorical, bad) &&
                   !TakeFlag("--separate", args[i], parsed.separate, bad) &&
                   !TakeFlag("--comparative", args[i], parsed.comparative, bad) &&
                   !TakeOptionValue("--covariate", args, i, parsed.covariate, bad) &&
                   !TakeOptionValue("--baseline", args, i, parsed.baseline, bad) &&
                   !TakeOptionValue("--pool", args, i, parsed.file, bad) &&
                   !TakeOptionValue("--model", args, i, parsed.model, bad) &&
                   !TakeOptionValue("--level", args, i, parsed.level, bad) &&
                   !TakeOptionValue("--method", args, i, parsed.method, bad) &&
                   !TakeOptionValue("--pretest", args, i, parsed.pretest, bad) &&
                   !TakeOptionValue("--svg", args, i, parsed.svg, bad)) {
            bad = true;
        }
    }
    // --pool is required, and --svg stands alone as output: "--svg forest --json" and "--svg sroc
    // --pretest 0.2" both fail.
    if (bad || !parsed.file || (parsed.svg && (parsed.json || parsed.pretest))) {
        return std::nullopt;
    }
    // Any of the four covariate refinements without --covariate is a usage error.
    const bool covariateOptions =
        parsed.baseline || parsed.categorical || parsed.separate || parsed.comparative;
    // The post-test section has no levels.
    if ((covariateOptions && !parsed.covariate) || (parsed.covariate && parsed.pretest)) {
        return std::nullopt;
    }
    return parsed;
}

// Matches the names PoolModelName gives, so the accepted words and the error message below stay in
// step.
std::optional<PoolModel> ParseModel(std::string_view text) {
    for (const PoolModel model : {PoolModel::Glmm, PoolModel::Reitsma}) {
        if (text == PoolModelName(model)) {
            return model;
        }
    }
    return std::nullopt;
}

// The pool's options and pre-test probability from the arguments, or nothing
// with the one-line reason in `error`.
struct PoolChoices {
    PoolOptions options;
    std::optional<double> pretest;
};
// Checks run in a fixed order (level and method, then model, plot and pre-test), and the first
// failure's message is the one kept.
std::optional<PoolChoices> ReadChoices(const PoolArguments& parsed, std::string& error) {
    PoolChoices choices;
    const std::optional<IntervalOptions> intervals =
        ReadLevelAndMethod(parsed.level, parsed.method, error);
    if (!intervals) {
        return std::nullopt;
    }
    choices.options.intervals = *intervals;
    // Only the JSON shows the fits with each study left out.
    choices.options.leaveOneOut = parsed.json;
    if (parsed.model) {
        const std::optional<PoolModel> model = ParseModel(*parsed.model);
        if (!model) {
            error = "unknown model \"" + std::string(*parsed.model) +
                    "\"; valid models: " + std::string(PoolModelName(PoolModel::Glmm)) + ", " +
                    std::string(PoolModelName(PoolModel::Reitsma));
            return std::nullopt;
        }
        choices.options.model = *model;
    }
    // The parser accepts any --svg word; only here is it limited to the two plots.
    if (parsed.svg && *parsed.svg != "forest" && *parsed.svg != "sroc") {
        error = "unknown plot \"" + std::string(*parsed.svg) + "\"; valid plots: forest, sroc";
        return std::nullopt;
    }
    if (parsed.pretest) {
        // Read on the probability scale; the reading's own error follows "--pretest: ".
        const PretestReading reading = ReadPretest(*parsed.pretest, PretestScale::Probability);
        if (!reading.ok) {
            error = "--pretest: " + reading.error;
            return std::nullopt;
        }
        choices.pretest = reading.value;
    }
    return choices;
}

// Reads the whole input into `text`; 0, or 4 after a failed read (with the
// message on `err`).
int ReadWhole(ByteSource& in, std::string_view name, std::string& text, std::ostream& err) {
    std::array<char, 1 << 16> buffer;  // written by the read before it is used
    while (true) {
        // Chunks of up to 64 KiB are appended until a read returns zero bytes. The error is
        // checked first, so a failing read that also returns zero bytes still reports it.
        const ReadResult read = in.Read(buffer.data(), buffer.size());
        if (read.error != 0) {
            err << "kelvara-report: cannot read " << name << ": " << std::strerror(read.error)
                << '\n';
            return 4;
        }
        if (read.count == 0) {
            return 0;
        }
        text.append(buffer.data(), read.count);
    }
}

// The model and its notes, between the studies and the pooled estimates.
void AppendModelAndNotes(std::string& text, const PoolResult& result, const ResultTable& pooled) {
    // A heading, then the pooled table's conditions line, then one "- " line per note.
    text += kLineEnd;
    text += "Model and Notes";
    text += kLineEnd;
    text += pooled.conditions;
    text += kLineEnd;
    for (const std::string& note : result.notes) {
        text += "- ";
        text += note;
        text += kLineEnd;
    }
}

// The studies table always comes first. The rest appears only when the pool succeeded: model and
// notes, pooled estimates, then the post-test table when one was computed.
std::string PoolText(const PoolResult& result, const std::optional<PostTest>& post) {
    std::string text;
    AppendResultTableText(text, PoolStudiesTable(result), kLineEnd);
    // A failed pool shows only the studies; WritePool then reports the error with status 5.
    if (!result.ok) {
        return text;
    }
    const ResultTable pooled = PooledEstimatesTable(result);
    AppendModelAndNotes(text, result, pooled);
    AppendResultTableText(text, pooled, kLineEnd);
    if (post) {
        AppendResultTableText(text, PooledPostTestTable(*post), kLineEnd);
    }
    return text;
}

// Pools what was read and writes it as the arguments ask.
int WritePool(const PoolArguments& parsed, const PoolChoices& choices,
              const std::vector<PoolStudy>& studies, std::ostream& out, std::ostream& err) {
    const PoolResult result = PoolStudies(studies, choices.options);
    std::optional<PostTest> post;
    // post exists only for a successful pool with --pretest; since --svg excludes --pretest, the
    // SVG branch never uses it.
    if (result.ok && choices.pretest) {
        post = ComputePooledPostTest(result, *choices.pretest);
    }
    std::string text;
    if (parsed.svg) {
        // A failed pool writes no SVG, yet out is still flushed and the error follows on err.
        if (result.ok) {
            text = *parsed.svg == "forest" ? PoolForestSvg(result) : PoolSrocSvg(result);
            text += '\n';
        }
    } else if (parsed.json) {
        // JSON and text are written even when the pool failed, before the error goes to err.
        text = post ? PoolJsonWithPostTest(result, *post) : PoolJson(result);
        text += '\n';
    } else {
        text = PoolText(result, post);
    }
    out << text;
    out.flush();
    if (!result.ok) {
        err << "kelvara-report: " << result.error << '\n';
        return 5;
    }
    return 0;
}

// The covariate's text: the studies with its values, the model and the notes,
// the pooling without the covariate, then the levels (or slopes), the
// comparisons and the tests.
std::string CovariateText(const CovariateResult& result) {
    std::string text;
    AppendResultTableText(text, CovariateStudiesTable(result), kLineEnd);
    const ResultTable pooled = PooledEstimatesTable(result.pooling);
    AppendModelAndNotes(text, result.pooling, pooled);
    // The covariate's own notes follow the pooling's notes and come before the pooled table.
    for (const std::string& note : result.notes) {
        text += "- ";
        text += note;
        text += kLineEnd;
    }
    AppendResultTableText(text, pooled, kLineEnd);
    for (const ResultTable& table : CovariateTables(result)) {
        AppendResultTableText(text, table, kLineEnd);
    }
    return text;
}

// Pools with the covariate and writes it as the arguments ask.
int WriteCovariate(const PoolArguments& parsed, const PoolChoices& choices,
                   const StudiesCsv& read, std::ostream& out, std::ostream& err) {
    // Copies the covariate's name and flags into the options PoolWithCovariate takes, together
    // with the studies and the named column's values from the CSV.
    CovariateOptions covariate;
    covariate.name = std::string(*parsed.covariate);
    covariate.categorical = parsed.categorical;
    covariate.separate = parsed.separate;
    covariate.comparative = parsed.comparative;
    // Without --baseline the option keeps its default.
    if (parsed.baseline) {
        covariate.baseline = std::string(*parsed.baseline);
    }
    const CovariateResult result =
        PoolWithCovariate(read.studies, read.column, choices.options, covariate);
    // A failed covariate analysis writes nothing to out; its status comes from the result, not a
    // fixed 5.
    if (!result.ok) {
        err << "kelvara-report: " << result.error << '\n';
        return result.errorStatus;
    }
    std::string text;
    if (parsed.svg) {
        text = *parsed.svg == "forest" ? CovariateForestSvg(result) : CovariateSrocSvg(result);
        text += '\n';
    } else if (parsed.json) {
        text = CovariateJson(result);
        text += '\n';
    } else {
        text = CovariateText(result);
    }
    out << text;
    out.flush();
    return 0;
}

}  // namespace

// The appended text covers the options ParsePoolArguments accepts.
void AppendPoolHelp(std::string& help) {
    help +=
        "\n"
        "Pooling studies of one test (a meta-analysis; with --json, --level, --method\n"
        "and --pretest):\n"
        "  --pool FILE   pool the studies in FILE (- for standard input), CSV rows\n"
        "                a,b,c,d or id,a,b,c,d read as --batch reads them: each\n"
        "                study's sensitivity and specificity (--method: their\n"
        "                intervals), the summary ones with their limits, the\n"
        "                likelihood ratios, the diagnostic odds ratio, the HSROC\n"
        "                parameters and the univariate pooling; --pretest adds the\n"
        "                post-test section from the pooled likelihood ratios\n"
        "  --model M     glmm: the bivariate binomial GLMM (the default); reitsma:\n"
        "                the bivariate normal model\n"
        "  --svg PLOT    write the forest or the sroc plot as SVG instead\n"
        "  --covariate NAME  the column NAME (named in a header line) as a covariate on\n"
        "                both logits: its labels as subgroups, or its numbers as a\n"
        "                meta-regression; each level's summary, each level against\n"
        "                the baseline, the slopes, the tests of the covariate and\n"
        "                the heterogeneity with and without it; an empty value\n"
        "                leaves the study out; with --svg the plots by level; not\n"
        "                with --pretest\n"
        "  --categorical  read the covariate's numbers as labels\n"
        "  --baseline LEVEL  the level the others are compared with (default: that\n"
        "                of the first study pooled)\n"
        "  --separate    pool each level on its own (no test of the covariate)\n"
        "  --comparative  keep only the ids that report every level (a direct\n"
        "                comparison of tests); without it every row is used\n";
}

// Options are read before the input is touched, so a bad option never consumes standard input.
int RunPoolCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
                   const CommandStreams& streams) {
    const std::optional<PoolArguments> parsed = ParsePoolArguments(args);
    if (!parsed) {
        err << kPoolUsage;
        return 2;
    }
    std::string error;
    const std::optional<PoolChoices> choices = ReadChoices(*parsed, error);
    if (!choices) {
        err << "kelvara-report: " << error << '\n';
        return 2;
    }
    // ReadWhole runs inside RunOnBatchInput's callback and fills text; any nonzero status ends the
    // run unchanged.
    std::string text;
    const int status = RunOnBatchInput(
        *parsed->file, streams.in, err,
        [&](ByteSource& in, std::string_view name) { return ReadWhole(in, name, text, err); });
    if (status != 0) {
        return status;
    }
    const StudiesCsv read =
        ReadStudiesCsv(text, parsed->covariate.value_or(std::string_view()));
    // An absent column that was asked for gives status 3, the same as a bad row.
    if (parsed->covariate && !read.columnFound) {
        err << "kelvara-report: " << NoColumnNamed(*parsed->covariate)
            << " (--covariate); a header line must name it\n";
        return 3;
    }
    if (!read.bad.empty()) {
        // Every bad row is reported with its line before returning; nothing is pooled when any row
        // is bad.
        for (const StudyRowError& bad : read.bad) {
            err << "kelvara-report: line " << bad.line << ": " << bad.message << '\n';
        }
        return 3;
    }
    // The choices, including the leave-one-out setting that is on only for JSON, apply to either
    // path.
    if (parsed->covariate) {
        return WriteCovariate(*parsed, *choices, read, out, err);
    }
    return WritePool(*parsed, *choices, read.studies, out, err);
}

}  // namespace kelvara::cli
