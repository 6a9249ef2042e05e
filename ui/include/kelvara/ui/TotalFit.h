// How a total label shows its total. The labels are 40 pixels wide, which
// six digits of their face fill: a longer total is never cut at its edges
// (which would show another number). It is drawn narrower (condensed, then
// smaller, down to a size that can still be read) when that makes it fit,
// and otherwise shows as many leading digits as fit followed by an ellipsis.
// The full total is always the label's tooltip and its accessible
// description; the accessible name keeps saying which total it is.
#pragma once

#include <QString>

class QFont;
class QLabel;

namespace kelvara::ui {

// The smallest design size a total is drawn in.
inline constexpr qreal kSmallestTotalDesignSize = 8;
// The narrowest a total's face is condensed to, in percent of its width.
inline constexpr int kNarrowestTotalStretch = 70;

// Shows `total` (empty: nothing) in `label`, starting from `font`, the
// labels' own face.
void ShowTotal(QLabel& label, const QFont& font, const QString& total);

}  // namespace kelvara::ui
