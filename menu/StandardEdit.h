// The standard editing commands behind the Edit items Undo, Cut, Copy and
// Paste: what any desktop program does with them, on the focused text field
// (a QLineEdit, QTextEdit or QPlainTextEdit). They are the toolkit's part of
// the menu, not commands of the program's own. A paste goes through the
// field's own paste(), so a field's maximum length applies.
#pragma once

class QWidget;

namespace kelvara::StandardEdit {

enum class Command { Undo, Cut, Copy, Paste };

// The text field that has the keyboard focus in the window in front, or null.
QWidget* FocusedTextField();

// Whether the command can act on the field now: Undo when the field can undo,
// Cut when it has a selection and is editable, Copy when it has a selection,
// Paste when it is editable and the clipboard holds text.
bool Applies(Command command, const QWidget* field);

// Runs the command on the field, when it applies.
void Run(Command command, QWidget* field);

}  // namespace kelvara::StandardEdit
