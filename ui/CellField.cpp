/*
 * A count entry cell: a centred line edit capped at kMaxCharacters that reports hover, leaving and
 * focus loss as signals, and lets an installed filter swallow keystrokes before the line edit sees
 * them.
 */
#include "CellField.h"

#include <QKeyEvent>

#include <utility>

#include "WidgetColours.h"

namespace kelvara::ui {

namespace {
const QColor kCellTextColour{24, 34, 205};
}

CellField::CellField(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(kMaxCharacters);
    setAlignment(Qt::AlignCenter);
    setFrame(true);
    setFocusPolicy(Qt::StrongFocus);
    SetEditorColours(this, kCellTextColour, kWhite);
    HideSelectionWhenInactive(this);
}

void CellField::SetKeyDownFilter(KeyDownFilter filter) {
    keyDownFilter_ = std::move(filter);
}

void CellField::enterEvent(QEnterEvent* event) {
    QLineEdit::enterEvent(event);
    emit mouseEntered();
}

void CellField::leaveEvent(QEvent* event) {
    QLineEdit::leaveEvent(event);
    emit mouseExited();
}

void CellField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    emit focusLost();
}

void CellField::keyPressEvent(QKeyEvent* event) {
    // With no filter set, every key goes through; a filter that returns true marks the key
    // accepted, so the base editor never inserts it.
    if (keyDownFilter_ && keyDownFilter_(event->text())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace kelvara::ui
