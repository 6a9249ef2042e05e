// Where the printed page of the Control window puts the grid: each caption
// and count by the left end of its baseline, in points from the paper's
// top-left corner, with its font size; and the report block below.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <cmath>
#include <optional>

#include "PdfReadBack.h"

namespace kelvara::testing {

struct PlacedText {
    const char* name;  // the caption as printed, or the cell field it comes from
    QPointF baseline;
    qreal size;
};

inline constexpr std::array<PlacedText, 6> kPrintedCaptions{{
    {"Disorder", {292, 100}, 12},
    {"Present", {250, 130}, 11},
    {"Absent", {350, 130}, 11},
    {"Test", {110, 170}, 12},
    {"Positive", {170, 155}, 11},
    {"Negative", {170, 185}, 11},
}};

// Cells a, b, c, d.
inline constexpr std::array<PlacedText, 4> kPrintedCells{{
    {"EditFlda", {265, 155}, 11},
    {"EditFldb", {365, 155}, 11},
    {"EditFldc", {265, 185}, 11},
    {"EditFldd", {365, 185}, 11},
}};

inline constexpr QRectF kPrintedReportBlock{75, 250, 540, 720};
inline constexpr QRectF kPrintedBanner{75, 5, 374, 46};

// Everything above this line on the page belongs to the banner or the grid.
inline constexpr qreal kGridBottom = 200;

// Positions are checked to within a point.
inline constexpr qreal kPointTolerance = 1.0;
// Font sizes follow from the glyph box's height, which poppler gives to a
// few thousandths of a point.
inline constexpr qreal kSizeTolerance = 0.05;

// How far the first line's baseline lies below its top: the ascent of
// `font` (its face) at `points`, measured large for precision.
inline qreal AscentOf(QFont font, qreal points) {
    constexpr int kScale = 100;
    font.setPixelSize(qRound(points * kScale));
    return QFontMetricsF(font).ascent() / kScale;
}

// What is amiss with the grid on a printed page: each caption and each of
// `cells` (a to d) must stand at its place in its size; an empty cell must
// leave its place blank. Empty when all is well.
inline QString PrintedGridMismatches(const PdfReadBack& pdf, const std::array<QString, 4>& cells) {
    if (!pdf.KnowsBaselines()) {
        return QStringLiteral("the PDF's font descriptor gives no ascent and descent");
    }
    QStringList problems;
    const auto check = [&](const QString& text, const PlacedText& place) {
        const QString where = QStringLiteral("%1 \"%2\" at (%3, %4)")
                                  .arg(QLatin1String(place.name), text)
                                  .arg(place.baseline.x())
                                  .arg(place.baseline.y());
        if (text.isEmpty()) {
            for (const PdfWord& word : pdf.WordsAt(place.baseline, 4 * kPointTolerance)) {
                problems << where + QStringLiteral(": found \"%1\" there").arg(word.text);
            }
            return;
        }
        const std::optional<PdfWord> word = pdf.WordAt(text, place.baseline, kPointTolerance);
        if (!word) {
            QString seen;
            for (const PdfWord& other : pdf.Words()) {
                if (other.text == text) {
                    seen += QStringLiteral(" (%1, %2)")
                                .arg(other.box.left())
                                .arg(pdf.BaselineOf(other));
                }
            }
            problems << where + QStringLiteral(": not there; printed at:") +
                            (seen.isEmpty() ? QStringLiteral(" nowhere") : seen);
            return;
        }
        const qreal size = pdf.FontSizeOf(*word);
        if (std::abs(size - place.size) > kSizeTolerance) {
            problems << where + QStringLiteral(": size %1, not %2").arg(size).arg(place.size);
        }
    };
    for (const PlacedText& caption : kPrintedCaptions) {
        check(QLatin1String(caption.name), caption);
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        check(cells[i], kPrintedCells[i]);
    }
    return problems.join(QLatin1Char('\n'));
}

}  // namespace kelvara::testing
