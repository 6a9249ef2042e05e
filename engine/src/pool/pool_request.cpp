// The request of a pooling, {"analysis": "pool", "csv": the studies' CSV
// text, "model", "level", "method", "leaveOneOut", "pretest"}
// (kelvara/request.h); with a covariate also "covariate" (the column's name
// in the header line), "categorical", "baseline", "separate" and
// "comparative", as --covariate and its options take them.
#include <optional>
#include <string>

#include "../common/request_reading.h"
#include "kelvara/pool.h"
#include "kelvara/pool_covariate.h"
#include "kelvara/pool_posttest.h"
#include "kelvara/pool_svg.h"
#include "kelvara/report_json.h"
#include "kelvara/study_csv.h"

namespace kelvara {

namespace {

// {"error": ..., "badRows": [{"line", "id", "message"}, ...]}.
std::string BadRowsAnswer(const std::vector<StudyRowError>& bad) {
    // The message counts the bad lines: one names its line, and three give "3 lines are not
    // studies." Line numbers go out as JSON numbers.
    std::string out = "{";
    AppendJsonMember(
        out, "error",
        bad.size() == 1
            ? "Nothing is pooled: line " + std::to_string(bad[0].line) + " is not a study."
            : "Nothing is pooled: " + std::to_string(bad.size()) + " lines are not studies.");
    out += ",\"badRows\":[";
    for (std::size_t i = 0; i < bad.size(); ++i) {
        out += i > 0 ? ",{" : "{";
        AppendJsonMember(out, "line", static_cast<double>(bad[i].line));
        out += ',';
        AppendJsonMember(out, "id", bad[i].id);
        out += ',';
        AppendJsonMember(out, "message", bad[i].message);
        out += '}';
    }
    out += "]}\n";
    return out;
}

// The options of a request; false with `error` set for one that is not valid.
bool ReadPoolOptions(const JsonValue& request, PoolOptions& options, std::string& error) {
    // The interval choices are read first and any failure stops there. An absent "model" keeps the
    // PoolOptions default. A present one must be a string equal to a PoolModelName value; any
    // other type or text is rejected.
    if (!ReadIntervalChoices(request, options.intervals, error)) {
        return false;
    }
    if (const JsonValue* model = request.Find("model"); model != nullptr) {
        const bool glmm = model->type == JsonValue::Type::String &&
                          model->string == PoolModelName(PoolModel::Glmm);
        const bool reitsma = model->type == JsonValue::Type::String &&
                             model->string == PoolModelName(PoolModel::Reitsma);
        if (!glmm && !reitsma) {
            error = "The model must be \"glmm\" or \"reitsma\".";
            return false;
        }
        options.model = glmm ? PoolModel::Glmm : PoolModel::Reitsma;
    }
    options.leaveOneOut = RequestFlag(request, "leaveOneOut");
    return true;
}

// The covariate's choices of a request, if it names one; false with `error`
// set for choices that are not valid.
bool ReadCovariateChoices(const JsonValue& request, std::optional<CovariateOptions>& covariate,
                          std::string& error) {
    const JsonValue* name = request.Find("covariate");
    // An absent or null covariate means plain pooling. An empty or non-string name is rejected.
    if (name == nullptr || name->type == JsonValue::Type::Null) {
        return true;
    }
    if (name->type != JsonValue::Type::String || name->string.empty()) {
        error = "The covariate must be the name of a column.";
        return false;
    }
    // The flags and baseline are read only when a covariate is named. An absent or null baseline
    // keeps the default, and a non-string one is rejected.
    covariate.emplace(name->string);
    covariate->categorical = RequestFlag(request, "categorical");
    covariate->separate = RequestFlag(request, "separate");
    covariate->comparative = RequestFlag(request, "comparative");
    if (const JsonValue* baseline = request.Find("baseline");
        baseline != nullptr && baseline->type != JsonValue::Type::Null) {
        if (baseline->type != JsonValue::Type::String) {
            error = "The baseline must be a level of the covariate.";
            return false;
        }
        covariate->baseline = baseline->string;
    }
    return true;
}

// The pooling with a covariate: the object --pool --covariate --json writes,
// its tables, and the plots by the covariate's levels (or values). No
// post-test probability: the pooled likelihood ratios ignore the covariate.
std::string AnswerPoolCovariate(const std::string& csv, const PoolOptions& options,
                                const CovariateOptions& covariate, const PretestChoice& pretest) {
    // The CSV is read with the covariate's column. A header without that column ends the request
    // before any row is looked at.
    const StudiesCsv read = ReadStudiesCsv(csv, covariate.name);
    if (!read.columnFound) {
        std::string message = NoColumnNamed(covariate.name);
        message[0] = 'N';  // it starts the sentence
        return ErrorAnswer(message + ": a header line must name the covariate.");
    }
    // Any bad row stops the whole pooling; each is listed with its line and message.
    if (!read.bad.empty()) {
        return BadRowsAnswer(read.bad);
    }
    const CovariateResult result = PoolWithCovariate(read.studies, read.column, options, covariate);
    std::string out = CovariateJson(result);
    // A failed pooling answers with the covariate JSON alone, without tables or plots.
    if (!result.ok) {
        return out + "\n";
    }
    std::vector<ResultTable> tables = {PooledEstimatesTable(result.pooling),
                                       CovariateStudiesTable(result)};
    for (ResultTable& table : CovariateTables(result)) {
        tables.push_back(std::move(table));
    }
    // The tables, plots and pretest note are added as further members of the same object, and the
    // final "}\n" closes it.
    OpenObjectForMembers(out);
    AppendTablesMember(out, tables);
    out += ',';
    AppendJsonMember(out, "forest", CovariateForestSvg(result));
    out += ',';
    AppendJsonMember(out, "sroc", CovariateSrocSvg(result));
    // A pre-test value does not fail the covariate request. The pooling is answered, and
    // pretestError says why no post-test probability is given.
    if (pretest.given) {
        out += ',';
        AppendJsonMember(out, "pretestError",
                         "No post-test probability with a covariate: the pooled likelihood "
                         "ratios do not take it into account.");
    }
    out += "}\n";
    return out;
}

}  // namespace

// The checks run in order (csv, options, covariate choices, pretest) and the first failure gives
// ErrorAnswer. A covariate request is handed off before the pretest checks below.
std::string AnswerPool(const JsonValue& request) {
    const JsonValue* csv = request.Find("csv");
    if (csv == nullptr || csv->type != JsonValue::Type::String) {
        return ErrorAnswer("A pooling needs \"csv\": the studies' rows as text.");
    }
    PoolOptions options;
    std::string error;
    if (!ReadPoolOptions(request, options, error)) {
        return ErrorAnswer(error);
    }
    std::optional<CovariateOptions> covariate;
    if (!ReadCovariateChoices(request, covariate, error)) {
        return ErrorAnswer(error);
    }
    const PretestChoice pretest = ReadPretestChoice(request);
    if (covariate) {
        return AnswerPoolCovariate(csv->string, options, *covariate, pretest);
    }
    // Without a covariate, a pretest reading error or a prevalence stops the request before the
    // CSV is read. Pooled studies have no single prevalence to use.
    if (!pretest.error.empty() || pretest.prevalence) {
        return ErrorAnswer(
            pretest.prevalence
                ? "Pooled studies have no one prevalence: give the pre-test probability."
                : pretest.error);
    }
    const StudiesCsv read = ReadStudiesCsv(csv->string);
    if (!read.bad.empty()) {
        return BadRowsAnswer(read.bad);
    }
    const PoolResult result = PoolStudies(read.studies, options);
    // A failed pooling answers with its error object, which still lists the studies and
    // exclusions, without tables or plots.
    if (!result.ok) {
        return PoolJson(result);
    }
    std::vector<ResultTable> tables = {PooledEstimatesTable(result), PoolStudiesTable(result)};
    std::string out;
    // The post-test is worked out only from a pre-test probability that read correctly. Its table
    // follows the two pooling tables.
    if (pretest.reading.ok) {
        const PostTest post = ComputePooledPostTest(result, pretest.reading.value);
        out = PoolJsonWithPostTest(result, post);
        tables.push_back(PooledPostTestTable(post));
    } else {
        out = PoolJson(result);
    }
    OpenObjectForMembers(out);
    AppendTablesMember(out, tables);
    out += ',';
    AppendJsonMember(out, "forest", PoolForestSvg(result));
    out += ',';
    AppendJsonMember(out, "sroc", PoolSrocSvg(result));
    if (pretest.given) {
        out += ',';
        AppendJsonMember(out, "pretestError", pretest.reading.error);
    }
    out += "}\n";
    return out;
}

}  // namespace kelvara
