// The request of an ROC analysis (kelvara/request.h):
//   {"analysis": "roc", "csv": "outcome,s100b\nPoor,0.13\n...",
//    "reference": "outcome", "positive": "Poor", "tests": ["s100b"],
//    "direction": ["ndka=lower"], "cutoff": "s100b=0.2", "bands": "2,5",
//    "partialAuc": "specificity:0.8:1", "aucInterval": "logit",
//    "prevalence": 0.1, "costRatio": 2, "level": 0.95, "method": "wilson",
//    "pretest": 0.2, "criteria": true}
// every member but "analysis" and "csv" optional, each as --roc takes its
// option ("direction", "cutoff", "bands" and "tests" a text or a list of
// texts). The answer is the object kelvara-report --roc --json writes for
// the same options, with "tables" (each test's result tables), "text" (the
// text report, LF line ends), "curveSvg" and per test "dotSvg" and
// "criterionSvg" added; a bad line is answered {"error": ...} naming it.
// With cut-offs for exactly two tests, "cutoffPairs": {"test1", "test2",
// "counts": [s11, s10, s01, s00, r11, r10, r01, r00]} gives the eight counts
// of the two tests at their cut-offs (test 1 the earlier column), those
// that kelvara-report --roc hands to --paired.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "../common/request_reading.h"
#include "kelvara/number_format.h"
#include "kelvara/paired.h"
#include "kelvara/report_json.h"
#include "kelvara/roc.h"
#include "kelvara/roc_svg.h"

namespace kelvara {

namespace {

// A member that is a text, or a number written back in its shortest form.
bool MemberText(const JsonValue& request, std::string_view name, std::optional<std::string>& text,
                std::string& error) {
    const JsonValue* value = request.Find(name);
    if (value == nullptr || value->type == JsonValue::Type::Null) {
        return true;
    }
    std::string s;
    if (!CellText(*value, s)) {
        error = "\"" + std::string(name) + "\" must be a text or a number.";
        return false;
    }
    text = s;
    return true;
}

// A member that is a text or an array of texts.
bool MemberTexts(const JsonValue& request, std::string_view name, std::vector<std::string>& texts,
                 std::string& error) {
    const JsonValue* value = request.Find(name);
    if (value == nullptr || value->type == JsonValue::Type::Null) {
        return true;
    }
    const std::vector<JsonValue> one = {*value};
    const std::vector<JsonValue>& items = value->type == JsonValue::Type::Array ? value->items : one;
    for (const JsonValue& item : items) {
        std::string s;
        if (!CellText(item, s)) {
            error = "\"" + std::string(name) + "\" must be a text or a list of texts.";
            return false;
        }
        texts.push_back(s);
    }
    return true;
}

bool ReadChoices(const JsonValue& request, RocOptions& options, std::string& error) {
    const std::pair<std::string_view, RocChoiceKind> kinds[] = {
        {"direction", RocChoiceKind::Direction},
        {"cutoff", RocChoiceKind::Cutoff},
        {"bands", RocChoiceKind::Bands}};
    for (const auto& [name, kind] : kinds) {
        std::vector<std::string> texts;
        if (!MemberTexts(request, name, texts, error)) {
            return false;
        }
        for (const std::string& text : texts) {
            if (!AddRocChoice(options, kind, text, error)) {
                return false;
            }
        }
    }
    return true;
}

std::optional<double> Probability(const std::optional<std::string>& text, std::string_view what,
                                  std::string& error) {
    if (!text) {
        return std::nullopt;
    }
    const std::optional<double> p = ParseLevel(*text);
    if (!p) {
        error = std::string(what) + " must be between 0 and 1: \"" + *text + "\"";
    }
    return p;
}

bool ReadRocOptions(const JsonValue& request, RocOptions& options, std::string& error) {
    if (!ReadIntervalChoices(request, options.intervals, error) ||
        !ReadChoices(request, options, error)) {
        return false;
    }
    std::optional<std::string> partial, interval, prevalence, cost, pretest;
    if (!MemberText(request, "partialAuc", partial, error) ||
        !MemberText(request, "aucInterval", interval, error) ||
        !MemberText(request, "prevalence", prevalence, error) ||
        !MemberText(request, "costRatio", cost, error) ||
        !MemberText(request, "pretest", pretest, error)) {
        return false;
    }
    if (partial && !(options.partial = ParseRocPartialRange(*partial, error))) {
        return false;
    }
    if (interval) {
        const std::optional<RocAucInterval> method = ParseRocAucInterval(*interval);
        if (!method) {
            error = "the area's interval must be delong, logit or hanley-mcneil";
            return false;
        }
        options.aucInterval = *method;
    }
    options.prevalence = Probability(prevalence, "the prevalence", error);
    options.pretest = Probability(pretest, "the pre-test probability", error);
    if (cost) {
        options.costRatio = TextToNumber(*cost);
    }
    options.criteria = RequestFlag(request, "criteria");
    return error.empty();
}

// The member ,"cutoffPairs":{...} when exactly two tests have a cut-off.
void AppendCutoffPairs(std::string& out, const RocData& data, const RocResult& result) {
    std::vector<std::size_t> cut;
    for (std::size_t t = 0; t < result.tests.size(); ++t) {
        if (result.tests[t].cutoff) {
            cut.push_back(t);
        }
    }
    if (cut.size() != 2) {
        return;
    }
    out += ",\"cutoffPairs\":{";
    AppendJsonMember(out, "test1", result.tests[cut[0]].name);
    out += ',';
    AppendJsonMember(out, "test2", result.tests[cut[1]].name);
    out += ",\"counts\":[";
    const char* separator = "";
    for (const double n : PairedCells(RocCutoffPairs(data, result, cut[0], cut[1]))) {
        out += separator;
        AppendJsonNumber(out, n);
        separator = ",";
    }
    out += "]}";
}

}  // namespace

std::string AnswerRoc(const JsonValue& request) {
    const JsonValue* csv = request.Find("csv");
    if (csv == nullptr || csv->type != JsonValue::Type::String) {
        return ErrorAnswer("An ROC analysis needs \"csv\": the patients' rows as text.");
    }
    RocReadOptions read;
    std::optional<std::string> reference, positive, group;
    RocOptions options;
    std::string error;
    if (!MemberText(request, "reference", reference, error) ||
        !MemberText(request, "positive", positive, error) ||
        !MemberText(request, "group", group, error) ||
        !MemberTexts(request, "tests", read.tests, error) ||
        !ReadRocOptions(request, options, error)) {
        return ErrorAnswer(error);
    }
    read.reference = reference.value_or("");
    read.positive = positive.value_or("");
    read.group = group.value_or("");
    const RocCsv data = ReadRocCsv(csv->string, read);
    if (!data.data) {
        std::string out = "{";
        AppendJsonMember(out, "error", "Nothing is analysed: " + RocReadErrorText(data.errors[0]) +
                                           (data.errorCount > 1 ? " (and " +
                                                std::to_string(data.errorCount - 1) +
                                                " more)" : ""));
        out += "}\n";
        return out;
    }
    const RocResult result = AnalyseRoc(*data.data, options);
    std::string out = RocJson(result);
    if (!result.ok) {
        return out;
    }
    std::vector<ResultTable> tables;
    for (const RocTestResult& test : result.tests) {
        for (ResultTable& table : RocTestTables(test, options)) {
            tables.push_back(std::move(table));
        }
    }
    for (ResultTable& table : RocComparisonTables(result)) {
        tables.push_back(std::move(table));
    }
    OpenObjectForMembers(out);
    AppendTablesMember(out, tables);
    out += ',';
    AppendJsonMember(out, "text", RocReportText(result, "\n"));
    out += ',';
    AppendJsonMember(out, "curveSvg", RocCurveSvg(result));
    for (const bool dot : {true, false}) {
        out += dot ? ",\"dotSvg\":[" : ",\"criterionSvg\":[";
        for (std::size_t i = 0; i < result.tests.size(); ++i) {
            out += i > 0 ? "," : "";
            AppendJsonString(out, dot ? RocDotSvg(result, i) : RocCriterionSvg(result, i));
        }
        out += ']';
    }
    AppendCutoffPairs(out, *data.data, result);
    out += "}\n";
    return out;
}

}  // namespace kelvara
