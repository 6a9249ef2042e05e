// The program's command table: every entry of the menu bar and every command
// a window offers, one row each, in bar order (kelvara/menu/Command.h has the
// columns). The bar, its items' names, their enabling and what choosing them
// does all come from these rows. A new window with a Window-menu item is one
// row here plus the window.
#pragma once

#include <span>
#include <vector>

#include "kelvara/menu/Command.h"

struct QMetaObject;

namespace kelvara::ui {

// The rows, in bar order.
std::span<const Command> ProgramCommands();

// The row that opens windows of that class: its item of the Window menu.
const Command& CommandOpening(const QMetaObject& window);

// The rows offered by windows of that class alone, without an item in the
// bar (the description window's Print), in table order.
std::vector<const Command*> CommandsOfWindow(const QMetaObject& window);

}  // namespace kelvara::ui
