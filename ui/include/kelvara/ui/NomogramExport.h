// The nomogram on a page of its own: the same picture, at the same
// proportions, in an image, an SVG or PDF file, or on a printer's page.
#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QString>

#include "kelvara/ui/NomogramPicture.h"

class QPainter;

namespace kelvara::ui {

// The picture's own coordinates: every page draws it in a box of this size,
// scaled to fit the page, with the text at the font's pixel size.
inline constexpr QSizeF kNomogramPage(900, 800);

// Paints the nomogram in the largest box of kNomogramPage's proportions
// centred in `deviceRect` (device coordinates), with `font` at its screen
// pixel size scaled with the picture.
void PaintNomogramPage(QPainter& painter, const QRect& deviceRect, const NomogramContent& content,
                       const QFont& font);

// The picture as an image of kNomogramPage's size.
QImage NomogramImage(const NomogramContent& content, const QFont& font);

// Writes the picture to `path` as PNG, SVG or PDF, by the path's suffix
// (any case). False when the suffix is none of these or writing failed.
bool SaveNomogram(const QString& path, const NomogramContent& content, const QFont& font);

}  // namespace kelvara::ui
