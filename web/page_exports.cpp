// The engine as the page calls it: a WebAssembly reactor (no main) whose
// exported functions take the four cell texts and give back, each in one
// JSON object, what the page shows after Calculate: kelvara_calculate the
// report and the intervals, kelvara_posttest the post-test section (called
// again alone when the pre-test probability changes).
//
// The page writes the texts into memory it gets from kelvara_alloc, calls
// one of them, reads the NUL-terminated JSON at the pointer returned and
// hands both blocks back to kelvara_free.

#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "interval_text.h"
#include "posttest_text.h"
#include "kelvara/intervals.h"
#include "kelvara/nomogram_content.h"
#include "kelvara/nomogram_svg.h"
#include "kelvara/posttest.h"
#include "kelvara/report.h"
#include "kelvara/report_json.h"

namespace {

void AppendField(std::string& out, std::string_view name, std::string_view value) {
    kelvara::AppendJsonString(out, name);
    out += ':';
    kelvara::AppendJsonString(out, value);
}

// {"label", "estimate", "lower", "upper", ["method",] "note"}: a row's cells
// as the command line's section writes them.
void AppendRow(std::string& out, std::string_view label, const kelvara::cli::RowCells& cells,
               std::string_view method) {
    out += '{';
    AppendField(out, "label", label);
    out += ',';
    AppendField(out, "estimate", cells.estimate);
    out += ',';
    AppendField(out, "lower", cells.lower);
    out += ',';
    AppendField(out, "upper", cells.upper);
    if (!method.empty()) {
        out += ',';
        AppendField(out, "method", method);
    }
    out += ',';
    AppendField(out, "note", cells.note);
    out += '}';
}

// {"heading", "conditions", "rows": [{"label", "estimate", "lower", "upper",
// "method", "note"}]} of the intervals, every cell as the --ci section writes it.
void AppendIntervals(std::string& out, std::span<const kelvara::IntervalRow> rows) {
    out += '{';
    AppendField(out, "heading", kelvara::kIntervalsHeading);
    out += ',';
    AppendField(out, "conditions", kelvara::IntervalsSettingsLine({}));
    out += ",\"rows\":[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        out += i > 0 ? "," : "";
        AppendRow(out, rows[i].label, kelvara::cli::IntervalRowCells(rows[i]), rows[i].method);
    }
    out += "]}";
}

// The post-test section for the pre-test probability `pretestText`, read as
// the desktop's field reads it (in percent; "12" and "12%" are 12%), or for
// the table's prevalence when `pretestGiven` is false, as the field starts. Gives
// {"pretestText": the field's text, "error": why the text is no probability
// (or ""), and when there is none "heading", "conditions", "rows" (as the
// intervals' rows, without "method"), "notes" and "nomogram", the SVG}.
void AppendPostTest(std::string& out, const kelvara::ContingencyTable& table,
                    const kelvara::Statistics& statistics, std::string_view pretestText,
                    bool pretestGiven) {
    const std::string prevalenceText = kelvara::PretestPercentText(statistics.Prevalence);
    const std::string_view text = pretestGiven ? pretestText : prevalenceText;
    const kelvara::PretestReading reading = kelvara::ReadPretest(text, kelvara::PretestScale::Percent);
    out += '{';
    AppendField(out, "pretestText", text);
    out += ',';
    AppendField(out, "error", reading.error);
    if (reading.ok) {
        // The prevalence itself, not its six digits in the field, as the
        // desktop's window takes it.
        const double probability = pretestGiven ? reading.value : statistics.Prevalence;
        const kelvara::PostTest post = kelvara::ComputePostTest(table, statistics, probability);
        out += ',';
        AppendField(out, "heading", kelvara::kPostTestHeading);
        out += ',';
        AppendField(out, "conditions", kelvara::PostTestLimitsLine(post));
        out += ",\"rows\":[";
        bool first = true;
        for (const kelvara::PostTestRow& row : kelvara::PostTestRows(post)) {
            out += first ? "" : ",";
            first = false;
            AppendRow(out, row.label, kelvara::cli::PostTestRowCells(row), {});
        }
        out += "],";
        AppendField(out, "notes", kelvara::NomogramNotes(kelvara::NomogramContentOf(post)));
        out += ',';
        AppendField(out, "nomogram", kelvara::NomogramSvg(post));
    }
    out += '}';
}

// {"calculation": the command line's --json object, "intervals": the 95%
// confidence intervals (only when there is a report)}.
std::string CalculationPageJson(std::string_view a, std::string_view b, std::string_view c,
                                std::string_view d) {
    kelvara::CalculationState state;
    const kelvara::Calculation calculation = kelvara::Calculate(a, b, c, d, state);
    std::string out = "{\"calculation\":";
    out += kelvara::CalculationJson(calculation);
    if (calculation.report) {
        const kelvara::Statistics statistics = kelvara::ComputeStatistics(calculation.table);
        out += ",\"intervals\":";
        AppendIntervals(out, kelvara::ComputeIntervals(calculation.table, statistics, {}));
    }
    out += '}';
    return out;
}

// The post-test section of the table, or null when the table has no report.
std::string PostTestPageJson(std::string_view a, std::string_view b, std::string_view c,
                             std::string_view d, std::string_view pretest, bool pretestGiven) {
    kelvara::CalculationState state;
    const kelvara::Calculation calculation = kelvara::Calculate(a, b, c, d, state);
    if (!calculation.report) {
        return "null";
    }
    std::string out;
    AppendPostTest(out, calculation.table, kelvara::ComputeStatistics(calculation.table), pretest,
                   pretestGiven);
    return out;
}

// The texts one after another in `block`, cut by their lengths.
class Texts {
  public:
    Texts(const char* block, std::size_t size) : rest_(block, size) {}
    std::string_view Take(std::size_t length) {
        const std::string_view part = rest_.substr(0, length);
        rest_.remove_prefix(part.size());
        return part;
    }

  private:
    std::string_view rest_;
};

// The JSON in a block for kelvara_free, NUL-terminated (the JSON holds no
// NUL: control characters are escaped); null when memory ran out.
char* Handed(const std::string& json) {
    char* block = static_cast<char*>(std::malloc(json.size() + 1));
    if (block != nullptr) {
        std::memcpy(block, json.c_str(), json.size() + 1);
    }
    return block;
}

}  // namespace

extern "C" {

// A block of `size` bytes for the page to write into, or null.
__attribute__((export_name("kelvara_alloc"))) char* KelvaraAlloc(std::size_t size) {
    return static_cast<char*>(std::malloc(size == 0 ? 1 : size));
}

__attribute__((export_name("kelvara_free"))) void KelvaraFree(char* block) {
    std::free(block);
}

// `cells` holds the texts of a, b, c and d one after another, UTF-8, with
// the given lengths. Returns {"calculation", "intervals"}.
__attribute__((export_name("kelvara_calculate"))) char* KelvaraCalculate(const char* cells,
                                                                         std::size_t aLength,
                                                                         std::size_t bLength,
                                                                         std::size_t cLength,
                                                                         std::size_t dLength) {
    Texts texts(cells, aLength + bLength + cLength + dLength);
    const std::string_view a = texts.Take(aLength);
    const std::string_view b = texts.Take(bLength);
    const std::string_view c = texts.Take(cLength);
    return Handed(CalculationPageJson(a, b, c, texts.Take(dLength)));
}

// The same cell texts followed by that of the pre-test probability, which
// stands for the table's prevalence when `pretestGiven` is 0. Returns the
// post-test section, or null when the table has no report.
__attribute__((export_name("kelvara_posttest"))) char* KelvaraPostTest(
    const char* cells, std::size_t aLength, std::size_t bLength, std::size_t cLength,
    std::size_t dLength, std::size_t pretestLength, int pretestGiven) {
    Texts texts(cells, aLength + bLength + cLength + dLength + pretestLength);
    const std::string_view a = texts.Take(aLength);
    const std::string_view b = texts.Take(bLength);
    const std::string_view c = texts.Take(cLength);
    const std::string_view d = texts.Take(dLength);
    return Handed(PostTestPageJson(a, b, c, d, texts.Take(pretestLength), pretestGiven != 0));
}

}  // extern "C"
