/*
 * Fits a total into a label's content width. The label takes the full text in the first face that
 * fits; if none fits, it takes the last face tried with the text elided at the right. The tooltip
 * and accessible description always keep the whole text.
 */
#include "kelvara/ui/TotalFit.h"

#include <QFontMetricsF>
#include <QLabel>

#include "kelvara/ui/DesignFont.h"

namespace kelvara::ui {

namespace {

qreal AdvanceOf(const QFont& font, const QString& text) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

// The faces tried in turn: the labels' own, then condensed step by step,
// then the same at each smaller size.
QFont FittingFace(const QFont& font, const QString& text, int width, bool* fits) {
    *fits = AdvanceOf(font, text) <= width;
    if (*fits) {
        return font;
    }
    QFont face = font;
    const qreal ownSize = DesignSizeOf(font);
    // Sizes step down by 0.5 from the font's design size to kSmallestTotalDesignSize; the 1e-9
    // keeps the last step despite floating-point drift.
    for (qreal size = ownSize; size >= kSmallestTotalDesignSize - 1e-9; size -= 0.5) {
        face.setPointSizeF(PointsForDesignSize(size));
        // At each size, stretch goes 100, 95, … down to kNarrowestTotalStretch, so narrowing is
        // tried before shrinking.
        for (int stretch = 100; stretch >= kNarrowestTotalStretch; stretch -= 5) {
            face.setStretch(stretch);
            if (AdvanceOf(face, text) <= width) {
                *fits = true;
                return face;
            }
        }
    }
    *fits = false;
    return face;  // the smallest and narrowest
}

}  // namespace

void ShowTotal(QLabel& label, const QFont& font, const QString& total) {
    label.setToolTip(total);
    label.setAccessibleDescription(total);
    // An empty total skips fitting and shows nothing in the given font.
    if (total.isEmpty()) {
        label.setFont(font);
        label.setText(QString());
        return;
    }
    const int width = label.contentsRect().width();
    bool fits = false;
    const QFont face = FittingFace(font, total, width, &fits);
    label.setFont(face);
    label.setText(fits ? total
                       : QFontMetricsF(face).elidedText(total, Qt::ElideRight, qreal(width)));
}

}  // namespace kelvara::ui
