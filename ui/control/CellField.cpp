/*
 * A single-line cell editor limited to kMaxCharacters, centred and coloured, that reports mouse
 * enter, mouse exit and focus loss as signals and lets an installed filter swallow key presses.
 * RefusesKey and KeyText supply the rules such a filter uses.
 */
#include "kelvara/ui/CellField.h"

#include <QKeyEvent>

#include <utility>

#include "kelvara/ui/WidgetColours.h"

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

// Digits and control characters (codes below 32, or 127) pass; any other text is refused. Empty
// text counts as code 0, so it is never refused.
bool CellField::RefusesKey(const QString& key) {
    if (key >= QLatin1String("0") && key <= QLatin1String("9")) {
        return false;  // a digit
    }
    const char16_t code = key.isEmpty() ? 0 : key.front().unicode();
    return !(code < 32 || code == 127);
}

// Ctrl or Ctrl+Shift alone yields empty text, so such shortcuts reach QLineEdit instead of being
// refused as printable keys.
QString CellField::KeyText(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (modifiers == Qt::ControlModifier ||
        modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        return QString();
    }
    return event.text();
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
    if (keyDownFilter_ && keyDownFilter_(KeyText(*event))) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace kelvara::ui
