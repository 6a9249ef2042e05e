// Fonts for the fixed pixel layouts of the windows.
//
// The layouts give every font size in design points, drawn at 72 points per
// inch: one point is one pixel of the layout. A QFont in plain points would be
// a third larger on a 96-dpi screen and overflow the 52 x 18 cells, so these
// helpers convert a design size to the points of the screen in use.
#pragma once

#include <QFont>
#include <QString>

namespace kelvara::ui {

// The three faces the layouts name.
enum class FontFace {
    System,   // the platform's standard interface font
    Courier,  // Courier, or another monospaced face where it is missing
    Times,    // Times, or another serif face where it is missing
};

// The family a face asks for.
QString FaceFamily(FontFace face);

// A font of the face at the given design size (1 point = 1 layout pixel).
QFont DesignFont(FontFace face, qreal designSize, bool bold = false);

// The font, condensed just enough that `text` fits in `width` pixels, when the
// face in use draws it wider than that; otherwise the font unchanged. Keeps
// the family, size and weight, so a fixed-width caption is never cut off.
QFont CondensedToFit(const QFont& font, const QString& text, int width);

// The points a design size takes on the primary screen, and back.
qreal PointsForDesignSize(qreal designSize);
qreal DesignSizeOf(const QFont& font);

}  // namespace kelvara::ui
