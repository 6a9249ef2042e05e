// The dot diagram of one test as SVG: the patients' values in two columns,
// without and with the disorder, binned into rows one dot high, and the
// cut-off across both.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kelvara/result_table.h"
#include "kelvara/roc_svg.h"
#include "kelvara/svg_writer.h"
#include "roc_svg_parts.h"

namespace kelvara {

namespace {

using namespace roc_svg_detail;

constexpr double kWidth = 480;
constexpr double kHeight = 500;
constexpr double kLine = 15;
constexpr double kLeft = 80;  // room for the values' labels
constexpr double kRight = kWidth - 16;
constexpr double kTop = 20;
constexpr double kBottom = kHeight - 4 * kLine;  // the columns' names under it
constexpr double kDot = 4;                       // a dot's diameter, and a row's height
constexpr double kColumnGap = 24;
// Each column is (464 - 80 - 3 × 24) / 2 = 156 wide, with a gap before, between and after the two
// columns.
constexpr double kColumn = (kRight - kLeft - 3 * kColumnGap) / 2;  // a column's width

// Column 0 is centred at 80 + 24 + 78 = 182, and column 1 one column and one gap further on, at
// 362.
double ColumnCentre(int column) {
    return kLeft + kColumnGap + kColumn / 2 + column * (kColumn + kColumnGap);
}

// The number of rows, and the row of a value (0 at the bottom).
constexpr auto kRows = static_cast<std::int64_t>((kBottom - kTop) / kDot);

// Turns the value's drawn height into one of the (440 - 20) / 4 = 105 rows, counted up from
// kBottom. A value drawn at y = 430 is 10 above the bottom, 2.5 rows, so row 2; a value drawn
// exactly at kTop gives row 105, which the clamp puts into the top row, 104.
std::int64_t RowOf(const ValueScale& scale, double v) {
    const auto row = static_cast<std::int64_t>(std::floor((kBottom - scale.At(v)) / kDot));
    return std::clamp<std::int64_t>(row, 0, kRows - 1);
}

// Row 2's centre is 440 - 2.5 × 4 = 430, so a dot sits in the middle of the row its value fell in.
double RowCentre(std::int64_t row) {
    return kBottom - (static_cast<double>(row) + 0.5) * kDot;
}

// The patients of a group in each row.
std::vector<std::int64_t> RowCounts(const ValueScale& scale, const std::vector<double>& values) {
    std::vector<std::int64_t> counts(static_cast<std::size_t>(kRows), 0);
    for (const double v : values) {
        ++counts[static_cast<std::size_t>(RowOf(scale, v))];
    }
    return counts;
}

// A group's dots, `perDot` patients to a dot (a row's last dot may stand for
// fewer), each row's dots side by side about the column's centre.
void Dots(std::string& out, const std::vector<std::int64_t>& counts, int column,
          std::int64_t perDot, std::string_view colour) {
    out += "<g class=\"dots ";
    out += column == 0 ? "non-diseased" : "diseased";
    out += "\" fill=\"";
    out += colour;
    out += "\">";
    const double centre = ColumnCentre(column);
    for (std::size_t row = 0; row < counts.size(); ++row) {
        // Rounded up so that no patient goes undrawn: 7 patients at 3 to a dot make 3 dots.
        const std::int64_t dots = (counts[row] + perDot - 1) / perDot;
        const double cy = RowCentre(static_cast<std::int64_t>(row));
        for (std::int64_t j = 0; j < dots; ++j) {
            // A row's dots are spread evenly about the centre, kDot apart: 3 dots land at centre -
            // 4, centre and centre + 4.
            const double cx =
                centre + (static_cast<double>(j) - static_cast<double>(dots - 1) / 2) * kDot;
            out += "<circle";
            AppendSvgAttribute(out, "cx", cx);
            AppendSvgAttribute(out, "cy", cy);
            // A radius of 1.8 leaves 0.4 between neighbouring dots, side by side and row over row.
            out += " r=\"1.8\"/>";
        }
    }
    out += "</g>";
}

void ColumnNames(std::string& out, const RocTestResult& test, std::int64_t perDot) {
    // The names sit 19 under the plot at 459, the counts at 474 and the per-dot note at 489, all
    // inside the 500-high picture.
    const double y = kBottom + kLine + 4;
    out += "<g fill=\"black\">";
    AppendSvgText(out, ColumnCentre(0), y, "middle", "Without the disorder",
                  " class=\"column non-diseased\"");
    AppendSvgText(out, ColumnCentre(1), y, "middle", "With the disorder",
                  " class=\"column diseased\"");
    const auto count = [](std::int64_t n) {
        return "n = " + FormatResultNumber(static_cast<double>(n), NumberRule::Whole);
    };
    AppendSvgText(out, ColumnCentre(0), y + kLine, "middle", count(test.nonDiseased),
                  " class=\"count non-diseased\"");
    AppendSvgText(out, ColumnCentre(1), y + kLine, "middle", count(test.diseased),
                  " class=\"count diseased\"");
    if (perDot > 1) {
        AppendSvgText(out, (kLeft + kRight) / 2, y + 2 * kLine, "middle",
                      "Each dot: up to " +
                          FormatResultNumber(static_cast<double>(perDot), NumberRule::Whole) +
                          " patients",
                      " class=\"per-dot\"");
    }
    // The test's name goes at the top left, above the value axis.
    AppendSvgText(out, 4, kTop - 6, "start", test.name, " class=\"name y\"");
    out += "</g>";
}

void CutoffLine(std::string& out, const RocTestResult& test, const ShownCutoff& cutoff,
                const ValueScale& scale) {
    if (!cutoff.shown) {
        return;
    }
    // The line runs across both columns at the cut-off's height, with its words just above its
    // right end.
    const double y = scale.At(cutoff.cutoff);
    AppendSvgLine(out, kLeft, y, kRight, y,
                  " class=\"cutoff\" stroke=\"black\" stroke-width=\"1.5\" "
                  "stroke-dasharray=\"8 4\"");
    AppendSvgText(out, kRight, y - 5, "end", CutoffWords(test, cutoff),
                  " class=\"cutoff-label\" fill=\"black\"");
}

// The picture's facts in words, given to the SVG as its title.
std::string Title(const RocTestResult& test, const ShownCutoff& cutoff, std::int64_t perDot) {
    const auto count = [](std::int64_t n) {
        return FormatResultNumber(static_cast<double>(n), NumberRule::Whole);
    };
    std::string title = "Dot diagram of " + test.name + ": " + count(test.nonDiseased) +
                        " patients without the disorder and " + count(test.diseased) +
                        " with it";
    if (perDot > 1) {
        title += ", each dot up to " + count(perDot) + " patients";
    }
    if (cutoff.shown) {
        title += "; " + CutoffWords(test, cutoff) + ": " +
                 SeSpWords(cutoff.sensitivity, cutoff.specificity);
    }
    return title + ".";
}

}  // namespace

std::string RocDotSvg(const RocResult& result, std::size_t index) {
    std::string why;
    // When the result failed or has no such test, the picture shows the reason instead.
    const RocTestResult* test = TestAt(result, index, why);
    if (test == nullptr) {
        return NothingSvg(kWidth, kHeight, "kelvara-roc-dot-title", why);
    }
    const ValueRange range = RangeOf(*test);
    // From kBottom up to kTop, so larger values are drawn higher.
    const ValueScale scale = ScaleOver(range.least, range.most, kBottom, kTop);
    const std::vector<std::int64_t> without = RowCounts(scale, test->nonDiseasedValues);
    const std::vector<std::int64_t> with = RowCounts(scale, test->diseasedValues);
    // Both count vectors always have kRows entries, so max_element never meets an empty range.
    const std::int64_t fullest =
        std::max(*std::max_element(without.begin(), without.end()),
                 *std::max_element(with.begin(), with.end()));
    const auto fit = static_cast<std::int64_t>(kColumn / kDot);
    // A column holds 156 / 4 = 39 dots across, so perDot is the fullest row over 39, rounded up,
    // and at least 1. A fullest row of 100 gives 3 patients to a dot, so 34 dots.
    const std::int64_t perDot = std::max<std::int64_t>(1, (fullest + fit - 1) / fit);
    const ShownCutoff cutoff = CutoffOf(*test);

    std::string out;
    out.reserve(65536);
    AppendSvgPlotStart(out, kWidth, kHeight, "kelvara-roc-dot-title",
                       Title(*test, cutoff, perDot));
    // Later parts paint over earlier ones: the cut-off line lies over the dots, and the words come
    // last.
    AppendValueAxis(out, scale, kLeft, kTop, kBottom);
    Dots(out, without, 0, perDot, TestColour(0));
    Dots(out, with, 1, perDot, TestColour(1));
    CutoffLine(out, *test, cutoff, scale);
    ColumnNames(out, *test, perDot);
    out += "</svg>";
    return out;
}

}  // namespace kelvara
