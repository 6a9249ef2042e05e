/*
 * Converts between design sizes, stated at 72 dots per inch, and Qt point sizes on the primary
 * screen, and builds Courier, Times or system fonts at a design size. CondensedToFit lowers a
 * font's stretch step by step until a text fits a width.
 */
#include "kelvara/ui/DesignFont.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

namespace kelvara::ui {

namespace {

constexpr qreal kDesignDotsPerInch = 72.0;

qreal ScreenDotsPerInch() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen the DPI is taken as 0, which the next line replaces.
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 0.0;
    // The 72 fallback makes both conversions an identity.
    return dpi > 0.0 ? dpi : kDesignDotsPerInch;
}

}  // namespace

QString FaceFamily(FontFace face) {
    switch (face) {
        case FontFace::Courier:
            return QStringLiteral("Courier");
        case FontFace::Times:
            return QStringLiteral("Times");
        case FontFace::System:
            break;
    }
    // The System face and any unlisted value fall through to the general system font's family.
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

qreal PointsForDesignSize(qreal designSize) {
    // A design size of 12 on a 96 dpi screen gives 12 × 72 / 96 = 9 points. DesignSizeOf reverses
    // this: 9 × 96 / 72 = 12.
    return designSize * kDesignDotsPerInch / ScreenDotsPerInch();
}

qreal DesignSizeOf(const QFont& font) {
    return font.pointSizeF() * ScreenDotsPerInch() / kDesignDotsPerInch;
}

QFont DesignFont(FontFace face, qreal designSize, bool bold) {
    QFont font = face == FontFace::System ? QFontDatabase::systemFont(QFontDatabase::GeneralFont)
                                          : QFont(FaceFamily(face));
    switch (face) {
        case FontFace::Courier:
            // The style hints let Qt substitute a similar face when the named family is not
            // installed.
            font.setStyleHint(QFont::TypeWriter);
            font.setFixedPitch(true);
            break;
        case FontFace::Times:
            font.setStyleHint(QFont::Serif);
            break;
        case FontFace::System:
            break;
    }
    font.setPointSizeF(PointsForDesignSize(designSize));
    font.setBold(bold);
    font.setItalic(false);
    font.setUnderline(false);
    return font;
}

QFont CondensedToFit(const QFont& font, const QString& text, int width) {
    const qreal advance = QFontMetricsF(font).horizontalAdvance(text);
    // A zero advance returns here, before it could divide.
    if (advance <= width || advance <= 0.0) {
        return font;
    }
    QFont condensed = font;
    // This is a proportional first guess: an advance of 200 into a width of 150 starts at 75. When
    // the guess is 50 or less, the loop never runs and the copy is returned unstretched.
    int stretch = int(100.0 * width / advance);
    for (; stretch > 50; --stretch) {
        condensed.setStretch(stretch);
        // Stretching is not exactly proportional, so each step is measured. If nothing fits, the
        // loop ends with stretch 51 still set on the font.
        if (QFontMetricsF(condensed).horizontalAdvance(text) <= width) {
            break;
        }
    }
    return condensed;
}

}  // namespace kelvara::ui
