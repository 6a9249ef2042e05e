#include "kelvara/ui/RocFit.h"

#include <algorithm>

#include "kelvara/csv.h"
#include "kelvara/number_format.h"
#include "kelvara/roc_compare.h"
#include "kelvara/roc_svg.h"

namespace kelvara::ui {

namespace {

// Lines read between two looks at the progress and the cancelling.
constexpr std::size_t kLinesPerLook = 4096;

// The header's field of the reference column: the one named, or the first
// that is no identifier; the names' count when there is none.
std::size_t ReferenceField(const PatientText& text, const std::string& reference) {
    const std::vector<std::string>& names = text.names;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (reference.empty() ? !IsIdColumn(names[k]) : names[k] == reference) {
            return k;
        }
    }
    return names.size();
}

// The number of attribute `name` in the element that begins at `element`
// (up to its '>'); 0 without it.
double Attribute(std::string_view svg, std::size_t element, std::string_view name) {
    const std::size_t end = svg.find('>', element);
    const std::string_view tag =
        svg.substr(element, end == std::string_view::npos ? svg.npos : end - element);
    std::string key(1, ' ');
    key += name;
    key += "=\"";
    const std::size_t at = tag.find(key);
    return at == std::string_view::npos ? 0 : TextToNumber(tag.substr(at + key.size()));
}

// Whether the labels are to be read as 1 and 0: all of them are, or both
// are among them (another label is then a bad line, named by the reader).
bool AreOneAndZero(const std::vector<std::string>& labels) {
    const auto has = [&](const char* label) {
        return std::find(labels.begin(), labels.end(), label) != labels.end();
    };
    return (has("1") && has("0")) ||
           std::all_of(labels.begin(), labels.end(),
                       [](const std::string& label) { return label == "1" || label == "0"; });
}

}  // namespace

RocPlotFrame CurveFrameOf(std::string_view svg) {
    RocPlotFrame frame;
    const std::size_t root = svg.find("<svg");
    const std::size_t rect = svg.find("<rect class=\"frame\"");
    if (root == std::string_view::npos || rect == std::string_view::npos) {
        return frame;
    }
    frame.width = Attribute(svg, root, "width");
    frame.height = Attribute(svg, root, "height");
    frame.left = Attribute(svg, rect, "x");
    frame.top = Attribute(svg, rect, "y");
    frame.right = frame.left + Attribute(svg, rect, "width");
    frame.bottom = frame.top + Attribute(svg, rect, "height");
    return frame;
}

std::vector<std::string> ReferenceLabels(const PatientText& text, const std::string& reference) {
    std::vector<std::string> labels;
    const std::size_t field = ReferenceField(text, reference);
    if (field == text.names.size()) {
        return labels;
    }
    std::vector<std::string> fields;
    // Once 1 and 0 are both found the labels are read as those, whatever
    // follows (the reader names a line with another).
    const auto settled = [&labels] {
        return labels.size() >= 3 ||
               (std::find(labels.begin(), labels.end(), "1") != labels.end() &&
                std::find(labels.begin(), labels.end(), "0") != labels.end());
    };
    for (std::size_t n = text.headerLine + 1; n <= text.LineCount() && !settled(); ++n) {
        if (!SplitCsvLine(text.Line(n), fields).empty() || fields.size() <= field) {
            continue;
        }
        const std::string_view label = TrimBlanks(fields[field]);
        if (!label.empty() && label != "NA" &&
            std::find(labels.begin(), labels.end(), label) == labels.end()) {
            labels.emplace_back(label);
        }
    }
    return labels;
}

PairedTable FitCutoffPairs(const RocFit& fit, std::size_t test1, double cutoff1,
                           std::size_t test2, double cutoff2) {
    // The engine reads each test's direction and cut-off from a result: one
    // without the tests' sorted values, which may be millions.
    RocResult cut;
    for (const RocTestResult& test : fit.result.tests) {
        RocTestResult& brief = cut.tests.emplace_back();
        brief.name = test.name;
        brief.direction = test.direction;
    }
    cut.tests[test1].cutoff = cutoff1;
    cut.tests[test2].cutoff = cutoff2;
    return RocCutoffPairs(*fit.data, cut, test1, test2);
}

std::shared_ptr<const RocFit> FitRoc(const RocRequest& request, RocProgress& progress) {
    auto fit = std::make_shared<RocFit>();
    const PatientText& text = *request.text;
    fit->labels = ReferenceLabels(text, request.read.reference);
    if (request.read.positive.empty() && !AreOneAndZero(fit->labels)) {
        fit->needsPositive = true;
        return fit;
    }
    RocCsvReader reader(request.read);
    for (std::size_t n = 1; n <= text.LineCount(); ++n) {
        if (n % kLinesPerLook == 0) {
            if (progress.cancelled.load()) {
                fit->cancelled = true;
                return fit;
            }
            progress.linesRead.store(n);
        }
        const std::string_view line = text.Line(n);
        reader.AddLine(line.substr(0, std::min(line.size(), kMaxCsvLine + 1)),
                       line.size() > kMaxCsvLine);
    }
    progress.linesRead.store(text.LineCount());
    std::optional<RocData> data = reader.Finish();
    fit->errors = reader.Errors();
    fit->errorCount = reader.ErrorCount();
    if (!data) {
        return fit;
    }
    fit->optionsError = RocOptionsError(request.options, *data);
    if (!fit->optionsError.empty()) {
        return fit;
    }
    fit->result = AnalyseRoc(*data, request.options);
    if (!fit->result.ok || progress.cancelled.load()) {
        fit->cancelled = progress.cancelled.load();
        return fit;
    }
    for (std::size_t k = 0; k < fit->result.tests.size(); ++k) {
        const RocTestResult& test = fit->result.tests[k];
        fit->curves.push_back(RocCurve(test));
        fit->criteria.push_back(fit->curves.back().size() <= kMostCriteriaListed
                                    ? RocCriteria(test, request.options.intervals)
                                    : std::vector<RocCriterion>{});
        fit->dotSvgs.push_back(RocDotSvg(fit->result, k));
        fit->criterionSvgs.push_back(RocCriterionSvg(fit->result, k));
    }
    fit->curveSvg = RocCurveSvg(fit->result);
    fit->curveFrame = CurveFrameOf(fit->curveSvg);
    if (fit->result.tests.size() >= 2) {
        fit->data = std::move(data);
    }
    return fit;
}

}  // namespace kelvara::ui
