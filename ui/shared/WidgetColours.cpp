/*
 * Sets widget palette colours for editors and labels in all three colour groups, and can make a
 * selection look unselected while its window is inactive.
 */
#include "kelvara/ui/WidgetColours.h"

#include <QPalette>
#include <QWidget>

namespace kelvara::ui {

namespace {

void SetRoles(QWidget* widget, QPalette::ColorRole textRole, const QColor& text,
              QPalette::ColorRole backgroundRole, const QColor& background) {
    QPalette palette = widget->palette();
    // Setting every group keeps the colours when the window loses focus or the widget is disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, textRole, text);
        palette.setColor(group, backgroundRole, background);
    }
    widget->setPalette(palette);
}

}  // namespace

void SetEditorColours(QWidget* widget, const QColor& text, const QColor& background) {
    SetRoles(widget, QPalette::Text, text, QPalette::Base, background);
}

void SetLabelColours(QWidget* widget, const QColor& text, const QColor& background) {
    SetRoles(widget, QPalette::WindowText, text, QPalette::Window, background);
}

void HideSelectionWhenInactive(QWidget* widget) {
    QPalette palette = widget->palette();
    // The inactive highlight takes the base colour and highlighted text the normal text colour, so
    // the selection blends into the background.
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Inactive, QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Inactive, QPalette::Text));
    widget->setPalette(palette);
}

}  // namespace kelvara::ui
