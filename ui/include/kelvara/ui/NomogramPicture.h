// The Fagan nomogram of a post-test calculation, painted with QPainter on
// any device: the window's view, an image, an SVG or PDF file, a printer.
//
// Three vertical scales (pre-test probability, likelihood ratio, post-test
// probability; placed by kelvara::NomogramGeometry), a mark at the pre-test
// probability, and for each result a straight line from it through the
// likelihood ratio to the post-test probability, over a band from the
// ratio's lower to its upper limit. The positive result's line is solid over
// a band hatched one way, the negative result's dashed over a band hatched
// the other way, so that the two stay apart in print and in greyscale too.
// A ratio that is not finite or not above 0 gets no line and no band.
#pragma once

#include <QRectF>
#include <QRgb>
#include <QString>

#include "kelvara/nomogram_content.h"
#include "kelvara/nomogram_geometry.h"
#include "kelvara/posttest.h"

class QFontMetricsF;
class QPainter;

namespace kelvara::ui {

// The colours of the two lines (their bands are lighter tints).
inline constexpr QRgb kPositiveLineRgb = 0xb2182b;
inline constexpr QRgb kNegativeLineRgb = 0x2166ac;

// What is drawn comes from the engine.
using kelvara::NomogramContent;
using kelvara::NomogramContentOf;
using kelvara::NomogramLine;

// Where the scales go in `area` for text of `metrics`: room above them for
// their titles, beside them for their marks' labels and, right of the
// post-test scale, for the results' labels; below them for the key. The
// scales stand on pixel centres, so that a one-pixel line covers one column.
NomogramGeometry NomogramLayout(const QRectF& area, const QFontMetricsF& metrics);

// Paints the nomogram into `area`, white behind it, with the painter's font.
void PaintNomogram(QPainter& painter, const QRectF& area, const NomogramContent& content);

// A probability in percent as the nomogram labels it: "22.1%", "0.35%",
// "99.95%".
QString PercentText(double probability);

}  // namespace kelvara::ui
