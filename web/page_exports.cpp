// The engine as the page calls it: a WebAssembly reactor (no main) whose
// exported functions take the four cell texts and give back, in one JSON
// object, what the page shows after Calculate.
//
// The page writes the cell texts into memory it gets from kelvara_alloc, calls
// kelvara_calculate, reads the NUL-terminated JSON at the pointer returned
// and hands both blocks back to kelvara_free.

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "interval_text.h"
#include "kelvara/intervals.h"
#include "kelvara/report.h"
#include "kelvara/report_json.h"

namespace {

void AppendField(std::string& out, std::string_view name, std::string_view value) {
    kelvara::AppendJsonString(out, name);
    out += ':';
    kelvara::AppendJsonString(out, value);
}

// {"calculation": the command line's --json object, "intervals": the 95%
// confidence intervals with every cell as the --ci section writes it}.
std::string PageJson(std::string_view a, std::string_view b, std::string_view c,
                     std::string_view d) {
    kelvara::CalculationState state;
    const kelvara::Calculation calculation = kelvara::Calculate(a, b, c, d, state);
    std::vector<kelvara::IntervalRow> rows;
    if (calculation.report) {
        rows = kelvara::ConfidenceIntervals(calculation.table);
    }
    std::string out = "{\"calculation\":";
    out += kelvara::CalculationJson(calculation);
    out += ",\"intervals\":{";
    AppendField(out, "heading", kelvara::kIntervalsHeading);
    out += ',';
    AppendField(out, "conditions", kelvara::IntervalsSettingsLine({}));
    out += ",\"rows\":[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const kelvara::IntervalRow& row = rows[i];
        out += i > 0 ? ",{" : "{";
        AppendField(out, "label", row.label);
        out += ',';
        AppendField(out, "estimate", kelvara::cli::FormatLimit(row.estimate));
        out += ',';
        AppendField(out, "lower", row.defined ? kelvara::cli::FormatLimit(row.lower) : "-");
        out += ',';
        AppendField(out, "upper", row.defined ? kelvara::cli::FormatLimit(row.upper) : "-");
        out += ',';
        AppendField(out, "method", row.method);
        out += ',';
        AppendField(out, "note", kelvara::cli::IntervalNote(row));
        out += '}';
    }
    out += "]}}";
    return out;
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

// `cells` holds the texts of a, b, c and d one after another, UTF-8, with the
// given lengths. Returns the page's JSON, NUL-terminated (the JSON holds no
// NUL: control characters are escaped), in a block for kelvara_free; null when
// memory ran out.
__attribute__((export_name("kelvara_calculate"))) char* KelvaraCalculate(const char* cells,
                                                                         std::size_t aLength,
                                                                         std::size_t bLength,
                                                                         std::size_t cLength,
                                                                         std::size_t dLength) {
    const std::string_view a(cells, aLength);
    const std::string_view b(cells + aLength, bLength);
    const std::string_view c(cells + aLength + bLength, cLength);
    const std::string_view d(cells + aLength + bLength + cLength, dLength);
    const std::string json = PageJson(a, b, c, d);
    char* block = KelvaraAlloc(json.size() + 1);
    if (block != nullptr) {
        std::memcpy(block, json.c_str(), json.size() + 1);
    }
    return block;
}

}  // extern "C"
