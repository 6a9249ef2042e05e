/*
 * Draws the nomogram: three vertical scales for pre-test probability, ratio and post-test
 * probability, each result's line from the pre-test point to its post-test point, the bands around
 * those lines, the result labels and a key. NomogramLayout measures the labels with the font
 * metrics and places the scales in the area, leaving room for titles above, the key below and the
 * results at the right. PaintNomogram draws bands first, then titles and scales, then lines, the
 * pre-test dot, the result labels and the key, so lines lie over the bands.
 */
#include "kelvara/ui/NomogramPicture.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelvara::ui {

namespace {

constexpr double kTick = 5;       // length of a scale's marks
constexpr double kLineWidth = 2;  // the results' lines
constexpr int kBandAlpha = 48;    // the tint under a band's hatching

// A scale's title, its two lines one above the other.
QString Title(const std::string_view (&lines)[2]) {
    return QString::fromUtf8(lines[0].data(), qsizetype(lines[0].size())) + QLatin1Char('\n') +
           QString::fromUtf8(lines[1].data(), qsizetype(lines[1].size()));
}

QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The widest result label the layout leaves room for.
const QString kWidestResult = QStringLiteral("99.99% (99.99\u201399.99%)");

struct Metrics {
    double line;          // height of a line of text
    double preLabels;     // width of the pre-test scale's widest label
    double ratioLabels;   // of the ratio scale's
    double postLabels;    // of the post-test scale's
    double resultLabels;  // of a result's label
};

// Both probability scales use the same ticks, so postLabels copies preLabels.
Metrics MeasureText(const QFontMetricsF& fm) {
    Metrics m{};
    m.line = fm.height();
    for (const NomogramTick& tick : NomogramGeometry::ProbabilityTicks()) {
        m.preLabels =
            std::max(m.preLabels, fm.horizontalAdvance(QString::fromStdString(tick.label)));
    }
    m.postLabels = m.preLabels;
    for (const NomogramTick& tick : NomogramGeometry::RatioTicks()) {
        m.ratioLabels =
            std::max(m.ratioLabels, fm.horizontalAdvance(QString::fromStdString(tick.label)));
    }
    m.resultLabels = fm.horizontalAdvance(kWidestResult);
    return m;
}

// The middle of the pixel column or row that holds v.
double PixelCentre(double v) {
    // Example: 12.3 and 12 both give 12.5, so a one-pixel line drawn there covers a single pixel
    // column.
    return std::floor(v) + 0.5;
}

// The part of the segment from a to b inside `r` (Liang and Barsky); false
// when none is.
bool ClipSegment(QPointF a, QPointF b, const QRectF& r, QLineF& out) {
    // p and q hold the terms for the left, right, top and bottom edges. A zero p means the segment
    // runs parallel to that edge and is wholly outside when q is negative. A negative p raises the
    // entry t0 and a positive p lowers the exit t1. Example: from (-10,0) to (10,0) with x from 0
    // to 5, the left edge gives t0 = 0.5 and the right edge t1 = 0.75, so the result runs from
    // (0,0) to (5,0).
    double t0 = 0;
    double t1 = 1;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) {
                return false;
            }
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
    }
    if (t0 > t1) {
        return false;
    }
    out = QLineF(a + t0 * (b - a), a + t1 * (b - a));
    return true;
}

QPointF At(const NomogramPoint& p) {
    return {p.x, p.y};
}

// Half way to white: the hatching of a band, lighter than its line.
QColor Faded(const QColor& colour) {
    // Example: (200, 0, 0) becomes (227, 127, 127).
    return QColor((colour.red() + 255) / 2, (colour.green() + 255) / 2, (colour.blue() + 255) / 2);
}

// Holds a reference to the content's line, so a Side must not outlive the NomogramContent it was
// made from.
struct Side {
    const NomogramLine& line;
    QColor colour;
    Qt::PenStyle style;
    Qt::BrushStyle hatch;
    std::string_view name;
};

// Draws nothing unless the line is drawn and has a band. The band is the triangle from the
// pre-test point to the post-test points of the ratio's lower and upper bounds, cut to the plot.
// It is painted twice: a translucent fill in the line's colour, then the faded hatch over it.
void PaintBand(QPainter& painter, const NomogramGeometry& g, const QRectF& plot, double pretest,
               const Side& side) {
    if (!side.line.drawn || !side.line.band) {
        return;
    }
    QPainterPath fan;
    fan.addPolygon(
        QPolygonF({At(g.PreTestPoint(pretest)), At(g.PostTestPoint(pretest, side.line.ratioLower)),
                   At(g.PostTestPoint(pretest, side.line.ratioUpper))}));
    fan.closeSubpath();
    QPainterPath inside;
    inside.addRect(plot);
    const QPainterPath band = fan.intersected(inside);
    QColor tint = side.colour;
    tint.setAlpha(kBandAlpha);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawPath(band);
    painter.setBrush(QBrush(Faded(side.colour), side.hatch));
    painter.drawPath(band);
}

void PaintLine(QPainter& painter, const NomogramGeometry& g, const QRectF& plot, double pretest,
               const Side& side) {
    if (!side.line.drawn) {
        return;
    }
    QLineF visible;
    // Cut to the plot, so a line whose post-test point falls off the scale ends at the plot's
    // edge. The flat cap keeps the stroke from running past that end.
    if (ClipSegment(At(g.PreTestPoint(pretest)), At(g.PostTestPoint(pretest, side.line.ratio)),
                    plot, visible)) {
        QPen pen(side.colour, kLineWidth, side.style, Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(visible);
    }
}

// A scale: its line, its marks on one side, and the labels of as many marks
// as fit without overlapping.
void PaintScale(QPainter& painter, double x, const std::vector<NomogramTick>& ticks,
                double (NomogramGeometry::*place)(double) const, const NomogramGeometry& g,
                bool marksLeft, double lineHeight) {
    // The scale's line runs from the first tick to the last, so the tick list must not be empty.
    const double first = (g.*place)(ticks.front().value);
    const double last = (g.*place)(ticks.back().value);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(QPointF(x, first), QPointF(x, last));
    // -1 puts the marks, and later the labels, to the left of the line.
    const double side = marksLeft ? -1 : 1;
    std::vector<double> positions;
    for (const NomogramTick& tick : ticks) {
        positions.push_back((g.*place)(tick.value));
        painter.drawLine(QPointF(x, positions.back()), QPointF(x + side * kTick, positions.back()));
    }
    // MarksToLabel picks the marks to label from their positions and the line height. Each label
    // box is 200 wide on the marks' side and right-aligned when on the left, so labels end near
    // their marks.
    for (const std::size_t i : MarksToLabel(ticks, positions, lineHeight)) {
        const NomogramTick* tick = &ticks[i];
        const double y = positions[i];
        const QString label = QString::fromStdString(tick->label);
        const double gap = kTick + 2;
        const QRectF box = marksLeft ? QRectF(x - gap - 200, y - lineHeight / 2, 200, lineHeight)
                                     : QRectF(x + gap, y - lineHeight / 2, 200, lineHeight);
        painter.drawText(box, (marksLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                         label);
    }
}

void PaintTitle(QPainter& painter, double x, double width, const QRectF& area, double height,
                const QString& title) {
    // The box is centred on the scale and cut to the area, so an outer scale's title cannot spill
    // past the edge. The text sits at its bottom, just above the scales.
    QRectF box(x - width / 2, area.top(), width, height);
    box = box.intersected(area);
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignBottom, title);
}

}  // namespace

QString PercentText(double probability) {
    return FromStd(NomogramPercentText(probability));
}

// Leaves 2.5 lines at the top for titles and 2 at the bottom for the key, plus half a line each so
// the end labels fit. On the left it leaves the widest pre-test label and a mark. On the right it
// leaves a mark, the post-test labels, the gaps and the widest result.
NomogramGeometry NomogramLayout(const QRectF& area, const QFontMetricsF& fm) {
    const Metrics m = MeasureText(fm);
    const double titles = 2.5 * m.line;
    const double key = 2 * m.line;
    const double left = PixelCentre(area.left() + m.preLabels + kTick + 6);
    const double right =
        PixelCentre(area.right() - (kTick + 6 + m.postLabels + 8 + m.resultLabels));
    const double top = area.top() + titles + m.line / 2;
    const double bottom = area.bottom() - key - m.line / 2;
    // The ratio scale stands midway, on a pixel centre as well.
    const double middle = (left + right) / 2;
    // Moves both ends by the same amount, so that their midpoint, where the ratio scale stands,
    // lands on a pixel centre.
    const double shift = PixelCentre(middle) - middle;
    return NomogramGeometry(left + shift, top, right + shift, bottom);
}

void PaintNomogram(QPainter& painter, const QRectF& area, const NomogramContent& content) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(area, Qt::white);
    // Measured with the painter's font on its device, so labels measure as they will be drawn.
    const QFontMetricsF fm(painter.font(), painter.device());
    const Metrics m = MeasureText(fm);
    const NomogramGeometry g = NomogramLayout(area, fm);
    const double top = g.PostTestY(kNomogramHighestProbability);
    const double bottom = g.PostTestY(kNomogramLowestProbability);
    // The plot spans from the pre-test scale to the post-test scale across, and between the
    // post-test scale's highest and lowest probabilities down. Bands, lines and the dot are kept
    // to it.
    const QRectF plot(g.PreTestX(), top, g.PostTestX() - g.PreTestX(), bottom - top);

    // Solid with one hatch against dashed with the other, so the two results differ even without
    // colour.
    const Side positive{content.positive, QColor(kPositiveLineRgb), Qt::SolidLine, Qt::BDiagPattern,
                        kNomogramPositiveName};
    const Side negative{content.negative, QColor(kNegativeLineRgb), Qt::DashLine, Qt::FDiagPattern,
                        kNomogramNegativeName};
    PaintBand(painter, g, plot, content.pretest, positive);
    PaintBand(painter, g, plot, content.pretest, negative);

    const double columnWidth = (g.PostTestX() - g.PreTestX()) / 2;
    const double titleHeight = 2.5 * m.line;
    PaintTitle(painter, g.PreTestX(), columnWidth, area, titleHeight, Title(kNomogramPreTestTitle));
    PaintTitle(painter, g.RatioX(), columnWidth, area, titleHeight, Title(kNomogramRatioTitle));
    PaintTitle(painter, g.PostTestX(), columnWidth, area, titleHeight, Title(kNomogramPostTestTitle));
    PaintScale(painter, g.PreTestX(), NomogramGeometry::ProbabilityTicks(),
               &NomogramGeometry::PreTestY, g, true, m.line);
    PaintScale(painter, g.RatioX(), NomogramGeometry::RatioTicks(), &NomogramGeometry::RatioY, g,
               false, m.line);
    PaintScale(painter, g.PostTestX(), NomogramGeometry::ProbabilityTicks(),
               &NomogramGeometry::PostTestY, g, false, m.line);

    PaintLine(painter, g, plot, content.pretest, positive);
    PaintLine(painter, g, plot, content.pretest, negative);

    // The pre-test probability: a dot on its scale and its value.
    const QPointF pre = At(g.PreTestPoint(content.pretest));
    // The dot and its value show only when the pre-test point lies within a pixel of the plot.
    if (plot.adjusted(-1, -1, 1, 1).contains(pre)) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::black);
        painter.drawEllipse(pre, 3.5, 3.5);
        painter.drawText(QRectF(pre.x() + 6, pre.y() - m.line, 200, m.line),
                         Qt::AlignLeft | Qt::AlignBottom, PercentText(content.pretest));
    }

    // The results, right of the post-test scale's labels, at their lines'
    // ends, two lines each, kept apart when they would overlap.
    const double labelX = g.PostTestX() + kTick + 6 + m.postLabels + 8;
    std::vector<std::pair<double, const Side*>> results;
    for (const Side* side : {&positive, &negative}) {
        if (side->line.drawn) {
            // Each label follows its line's end, clamped to the plot, so an off-scale result is
            // labelled at the scale's end.
            const double y =
                std::clamp(g.PostTestPoint(content.pretest, side->line.ratio).y, top, bottom);
            results.emplace_back(y, side);
        }
    }
    std::sort(results.begin(), results.end(),
              [](const auto& l, const auto& r) { return l.first < r.first; });
    // Each label takes two lines. When the two centres are under 2.2 lines apart, both move to 1.1
    // lines either side of their midpoint. Example: with a 10-pixel line, ends at 100 and 110
    // become 94 and 116.
    if (results.size() == 2 && results[1].first - results[0].first < 2.2 * m.line) {
        const double middle = (results[0].first + results[1].first) / 2;
        results[0].first = middle - 1.1 * m.line;
        results[1].first = middle + 1.1 * m.line;
    }
    for (const auto& [y, side] : results) {
        painter.setPen(side->colour);
        // The head goes in the line above y and the value in the line below.
        painter.drawText(QRectF(labelX, y - m.line, m.resultLabels + 40, m.line),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         FromStd(NomogramResultHead(side->name, side->line)));
        painter.drawText(QRectF(labelX, y, m.resultLabels + 40, m.line),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         FromStd(NomogramResultValue(side->line)));
    }

    // The key: a piece of each line and band, and what it stands for.
    const double keyY = area.bottom() - m.line;
    double x = area.left() + 4;
    for (const Side* side : {&positive, &negative}) {
        const QRectF swatch(x, keyY - m.line / 2, 3 * m.line, m.line);
        QColor tint = side->colour;
        tint.setAlpha(kBandAlpha);
        painter.setPen(Qt::NoPen);
        painter.fillRect(swatch, tint);
        painter.fillRect(swatch, QBrush(Faded(side->colour), side->hatch));
        painter.setPen(QPen(side->colour, kLineWidth, side->style, Qt::FlatCap));
        painter.drawLine(QPointF(swatch.left(), swatch.center().y()),
                         QPointF(swatch.right(), swatch.center().y()));
        const QString text = FromStd(NomogramKeyText(side->name));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(swatch.right() + 6, swatch.top(), fm.horizontalAdvance(text) + 4,
                                swatch.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        x = swatch.right() + 6 + fm.horizontalAdvance(text) + 3 * m.line;
    }
    painter.restore();
}

}  // namespace kelvara::ui
