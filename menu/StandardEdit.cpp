/*
 * Decides and performs undo, cut, copy and paste on the focused QLineEdit, QTextEdit or
 * QPlainTextEdit. FocusedTextField finds the field, climbing from a focused inner widget if
 * needed. Applies weighs the field's read-only and enabled state, its selection, its undo history
 * and the clipboard. Run checks Applies and then calls the widget's own slot through one generic
 * lambda.
 */
#include "StandardEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kelvara::StandardEdit {

namespace {

bool ClipboardHasText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Empty clipboard text counts as no text.
    return data && data->hasText() && !data->text().isEmpty();
}

// The text field that is `widget` or holds it (the viewport of a text area
// has the focus on some platforms).
QWidget* TextFieldOf(QWidget* widget) {
    // The climb stops at the first window, so a field is never taken from a parent window.
    for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
            qobject_cast<QPlainTextEdit*>(w)) {
            return w;
        }
    }
    return nullptr;
}

// QTextEdit and QPlainTextEdit offer the same editing operations without a
// common base class that has them.
template <typename TextArea>
bool AppliesToTextArea(Command command, const TextArea& area) {
    const bool editable = !area.isReadOnly() && area.isEnabled();
    const bool selection = area.textCursor().hasSelection();
    switch (command) {
        case Command::Undo:
            // Undo also needs undo turned on for the area and a step in its document's history.
            return editable && area.isUndoRedoEnabled() && area.document()->isUndoAvailable();
        case Command::Cut:
            return editable && selection;
        case Command::Copy:
            return selection;
        case Command::Paste:
            return editable && area.canPaste();
    }
    return false;
}

}  // namespace

QWidget* FocusedTextField() {
    if (QWidget* field = TextFieldOf(QApplication::focusWidget())) {
        return field;
    }
    // While a menu is open the window keeps its focus widget.
    if (QWidget* front = QApplication::activeWindow()) {
        return TextFieldOf(front->focusWidget());
    }
    return nullptr;
}

bool Applies(Command command, const QWidget* field) {
    if (const auto* line = qobject_cast<const QLineEdit*>(field)) {
        const bool editable = !line->isReadOnly() && line->isEnabled();
        // Only Normal echo mode counts as a selection, so Cut and Copy stay disabled in fields
        // whose text is masked.
        const bool selection = line->hasSelectedText() && line->echoMode() == QLineEdit::Normal;
        switch (command) {
            case Command::Undo:
                return editable && line->isUndoAvailable();
            case Command::Cut:
                return editable && selection;
            case Command::Copy:
                return selection;
            case Command::Paste:
                return editable && ClipboardHasText();
        }
    }
    if (const auto* area = qobject_cast<const QTextEdit*>(field)) {
        return AppliesToTextArea(command, *area);
    }
    if (const auto* area = qobject_cast<const QPlainTextEdit*>(field)) {
        return AppliesToTextArea(command, *area);
    }
    // A null field or any other widget type applies to nothing.
    return false;
}

void Run(Command command, QWidget* field) {
    // The check runs again here, so enabling computed earlier cannot act on a field whose state
    // has since changed.
    if (!Applies(command, field)) {
        return;
    }
    // The three widget classes share these slot names but no base class, so the generic lambda is
    // instantiated once for each.
    auto act = [command](auto* target) {
        switch (command) {
            case Command::Undo:
                target->undo();
                break;
            case Command::Cut:
                target->cut();
                break;
            case Command::Copy:
                target->copy();
                break;
            case Command::Paste:
                target->paste();
                break;
        }
    };
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        act(line);
    } else if (auto* area = qobject_cast<QTextEdit*>(field)) {
        act(area);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        act(plain);
    }
}

}  // namespace kelvara::StandardEdit
