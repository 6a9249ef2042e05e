#include "kelvara/request.h"

#include <array>
#include <charconv>
#include <optional>
#include <string>

#include "kelvara/json_reader.h"
#include "kelvara/nomogram_content.h"
#include "kelvara/nomogram_svg.h"
#include "kelvara/report_json.h"
#include "kelvara/table_analysis.h"

namespace kelvara {

namespace {

std::string ErrorAnswer(std::string_view message) {
    std::string out = "{\"error\":";
    AppendJsonString(out, message);
    out += '}';
    return out;
}

// A cell given as a text, or as a number (written back in its shortest form).
bool CellText(const JsonValue& value, std::string& text) {
    if (value.type == JsonValue::Type::String) {
        text = value.string;
        return true;
    }
    if (value.type == JsonValue::Type::Number) {
        std::array<char, 32> buffer;  // written by to_chars before it is read
        text.assign(buffer.data(),
                    std::to_chars(buffer.data(), buffer.data() + buffer.size(), value.number).ptr);
        return true;
    }
    return false;
}

// The interval options of a request: "level" and "method"; false with
// `error` set when one is given but not valid.
bool ReadIntervalChoices(const JsonValue& request, IntervalOptions& options, std::string& error) {
    if (const JsonValue* level = request.Find("level"); level != nullptr) {
        std::optional<double> value;
        if (level->type == JsonValue::Type::Number && IsValidLevel(level->number)) {
            value = level->number;
        } else if (level->type == JsonValue::Type::String) {
            value = ParseLevel(level->string);
        }
        if (!value) {
            error = "The level must be a number strictly between 0 and 1, or a percentage.";
            return false;
        }
        options.level = *value;
    }
    if (const JsonValue* method = request.Find("method"); method != nullptr) {
        const std::optional<ProportionMethod> value = method->type == JsonValue::Type::String
                                                          ? ParseProportionMethod(method->string)
                                                          : std::nullopt;
        if (!value) {
            error = "The method must be one of " + ProportionMethodList() + ".";
            return false;
        }
        options.method = *value;
    }
    return true;
}

// The pre-test probability a request asks for. A text that is no
// probability is no error of the request: the answer says why, for the
// field it came from.
struct PretestChoice {
    bool given = false;
    bool prevalence = false;  // the table's prevalence
    bool fromText = false;    // read from `text` as the percent field reads it
    PretestReading reading;   // the probability, or why the text is none
    std::string text;
    std::string error;  // the request's own error
};

PretestChoice ReadPretestChoice(const JsonValue& request) {
    PretestChoice choice;
    const JsonValue* pretest = request.Find("pretest");
    if (pretest == nullptr || pretest->type == JsonValue::Type::Null) {
        return choice;
    }
    choice.given = true;
    if (pretest->type == JsonValue::Type::Number) {
        if (!(pretest->number > 0 && pretest->number < 1)) {
            choice.error = "The pre-test probability must lie between 0 and 1, both excluded.";
        }
        choice.reading = {true, pretest->number, {}};
    } else if (pretest->type == JsonValue::Type::String && pretest->string == "prevalence") {
        choice.prevalence = true;
        choice.reading.ok = true;
    } else if (pretest->type == JsonValue::Type::String) {
        choice.fromText = true;
        choice.text = pretest->string;
        choice.reading = ReadPretest(choice.text, PretestScale::Percent);
    } else {
        choice.error = "The pre-test probability must be a number or a text.";
    }
    return choice;
}

std::string AnswerTable(const JsonValue& request) {
    const JsonValue* cells = request.Find("cells");
    std::array<std::string, 4> texts;
    if (cells == nullptr || cells->type != JsonValue::Type::Array || cells->items.size() != 4) {
        return ErrorAnswer("A table needs \"cells\": the four cell texts a, b, c and d.");
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!CellText(cells->items[i], texts[i])) {
            return ErrorAnswer("Each cell must be a text or a number.");
        }
    }
    AnalysisOptions options;
    std::string error;
    if (!ReadIntervalChoices(request, options.intervals, error)) {
        return ErrorAnswer(error);
    }
    const JsonValue* intervals = request.Find("intervals");
    options.withIntervals =
        intervals != nullptr && intervals->type == JsonValue::Type::Bool && intervals->boolean;
    const PretestChoice pretest = ReadPretestChoice(request);
    if (!pretest.error.empty()) {
        return ErrorAnswer(pretest.error);
    }

    options.pretestAtPrevalence = pretest.prevalence;
    if (pretest.given && !pretest.prevalence && pretest.reading.ok) {
        options.pretest = pretest.reading.value;
    }
    const std::array<std::string_view, 4> views = {texts[0], texts[1], texts[2], texts[3]};
    const TableAnalysis analysis = Analyse(views, options);
    std::string pretestText = pretest.text;
    PretestReading reading = pretest.reading;
    if (pretest.prevalence) {
        pretestText = PretestPercentText(analysis.statistics.Prevalence);
        reading = ReadPretest(pretestText, PretestScale::Percent);
    } else if (!pretest.fromText) {
        pretestText = PretestPercentText(pretest.reading.value);
    }

    const bool stateOptions = request.Find("level") != nullptr || request.Find("method") != nullptr;
    std::string out = AnalysisJson(analysis, options, stateOptions);
    out.resize(out.rfind('}'));  // the closing brace and line end: the page's members follow
    out += ",\"tables\":[";
    const std::vector<ResultTable> tables = ResultTables(analysis, options);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        out += i > 0 ? "," : "";
        AppendResultTableJson(out, tables[i]);
    }
    out += ']';
    if (pretest.given && analysis.calculation.report) {
        out += ',';
        AppendJsonMember(out, "pretestText", pretestText);
        out += ',';
        AppendJsonMember(out, "pretestError", reading.error);
        if (analysis.posttest) {
            out += ',';
            AppendJsonMember(out, "nomogram", NomogramSvg(*analysis.posttest));
            out += ',';
            AppendJsonMember(out, "nomogramNotes",
                             NomogramNotes(NomogramContentOf(*analysis.posttest)));
        }
    }
    out += "}\n";
    return out;
}

}  // namespace

std::string AnswerRequest(std::string_view request) {
    std::string error;
    const std::optional<JsonValue> value = ParseJson(request, error);
    if (!value) {
        return ErrorAnswer("The request is not JSON: " + error + ".");
    }
    if (value->type != JsonValue::Type::Object) {
        return ErrorAnswer("The request must be a JSON object.");
    }
    const JsonValue* analysis = value->Find("analysis");
    if (analysis == nullptr || analysis->type != JsonValue::Type::String) {
        return ErrorAnswer("The request must name its \"analysis\".");
    }
    if (analysis->string == "table") {
        return AnswerTable(*value);
    }
    return ErrorAnswer("There is no analysis named \"" + analysis->string + "\".");
}

}  // namespace kelvara
