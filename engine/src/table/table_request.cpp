// The request of one 2 x 2 table, {"analysis": "table", ...}: its cells,
// the intervals' choices and the pre-test probability (kelvara/request.h).
#include <array>
#include <optional>
#include <string>

#include "../common/request_reading.h"
#include "kelvara/nomogram_content.h"
#include "kelvara/nomogram_svg.h"
#include "kelvara/report_json.h"
#include "kelvara/table_analysis.h"

namespace kelvara {

// Answers a table request with one JSON object. It checks the four cells and reads the interval
// and pretest choices; any error there returns an error answer. It then runs the analysis and adds
// the result tables. When a pretest was given and a report exists, it also adds the pretest text,
// the pretest error and, if there is a post-test, the nomogram.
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
    options.withIntervals = RequestFlag(request, "intervals");
    const PretestChoice pretest = ReadPretestChoice(request);
    if (!pretest.error.empty()) {
        return ErrorAnswer(pretest.error);
    }

    options.pretestAtPrevalence = pretest.prevalence;
    // An explicit value is passed only when it read correctly and the prevalence was not asked
    // for. The prevalence route reads its own value inside Analyse.
    if (pretest.given && !pretest.prevalence && pretest.reading.ok) {
        options.pretest = pretest.reading.value;
    }
    const std::array<std::string_view, 4> views = {texts[0], texts[1], texts[2], texts[3]};
    const TableAnalysis analysis = Analyse(views, options);
    std::string pretestText = pretest.text;
    PretestReading reading = pretest.reading;
    // The echoed pretest text is rebuilt: from the table's prevalence when that was asked for, or
    // as percent text of the value when the value did not arrive as text.
    if (pretest.prevalence) {
        pretestText = PretestPercentText(analysis.statistics.Prevalence);
        reading = ReadPretest(pretestText, PretestScale::Percent);
    } else if (!pretest.fromText) {
        pretestText = PretestPercentText(pretest.reading.value);
    }

    // The interval settings are echoed only if the request names a level or a method.
    const bool stateOptions = request.Find("level") != nullptr || request.Find("method") != nullptr;
    std::string out = AnalysisJson(analysis, options, stateOptions);
    OpenObjectForMembers(out);
    AppendTablesMember(out, ResultTables(analysis, options));
    // Without a report, as for a stopped table, no pretest members are added even when a pretest
    // was given.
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

}  // namespace kelvara
