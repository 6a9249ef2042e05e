// The request of two tests on the same patients, {"analysis": "paired",
// "cells": [the eight counts s11 ... r00], "level", "method"}
// (kelvara/request.h).
#include <array>
#include <optional>
#include <string>

#include "../common/request_reading.h"
#include "kelvara/paired.h"
#include "kelvara/paired_svg.h"
#include "kelvara/report_json.h"

namespace kelvara {

// Checks run in a fixed order and each returns an error answer at once: the shape of "cells", then
// each cell's type, then the interval choices, then the table itself. So a bad level is reported
// before a bad count. Only a fully read table reaches ComparePairedTests. Its JSON object is then
// widened with the result tables and the ROC plot.
std::string AnswerPaired(const JsonValue& request) {
    const JsonValue* cells = request.Find("cells");
    if (cells == nullptr || cells->type != JsonValue::Type::Array ||
        cells->items.size() != kPairedCellCount) {
        return ErrorAnswer(
            "A comparison needs \"cells\": the eight counts s11, s10, s01, s00, r11, r10, r01 "
            "and r00.");
    }
    // The views point into texts, so texts must stay alive until ReadPairedTable has finished with
    // them.
    std::array<std::string, kPairedCellCount> texts;
    std::array<std::string_view, kPairedCellCount> views;
    for (std::size_t i = 0; i < kPairedCellCount; ++i) {
        if (!CellText(cells->items[i], texts[i])) {
            return ErrorAnswer("Each cell must be a text or a number.");
        }
        views[i] = texts[i];
    }
    IntervalOptions options;
    std::string error;
    if (!ReadIntervalChoices(request, options, error)) {
        return ErrorAnswer(error);
    }
    const std::optional<PairedTable> table = ReadPairedTable(views, error);
    if (!table) {
        return ErrorAnswer(error);
    }
    const PairedComparison comparison = ComparePairedTests(*table, options);
    std::string out;
    AppendPairedComparisonJson(out, comparison);
    // The members appended below go into the same top-level object as the comparison, which the
    // final "}" closes.
    OpenObjectForMembers(out);
    AppendTablesMember(out, PairedResultTables(comparison));
    out += ',';
    AppendJsonMember(out, "roc", PairedRocSvg(comparison));
    out += "}\n";
    return out;
}

}  // namespace kelvara
