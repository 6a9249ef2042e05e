// Colour settings shared by the controls of the windows.
#pragma once

#include <QColor>

class QWidget;

namespace kelvara::ui {

inline const QColor kWhite{255, 255, 255};
inline const QColor kBlack{0, 0, 0};

// Text and background colour of a control, in every palette group; for
// editors the text and base roles, for labels the window text and window
// roles.
void SetEditorColours(QWidget* widget, const QColor& text, const QColor& background);
void SetLabelColours(QWidget* widget, const QColor& text, const QColor& background);

// Shows the selection of an editor only while it has the keyboard focus.
void HideSelectionWhenInactive(QWidget* widget);

}  // namespace kelvara::ui
