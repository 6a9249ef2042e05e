// Handing the eight counts of two tests on the same patients to the
// "Compare Two Tests…" window: typed into its two grids, the window brought
// to the front and the comparison shown. The ROC window receives this as a
// dependency, as it does the Control window's hand-over (a test may give
// another).
#pragma once

#include <functional>

#include "kelvara/paired.h"

namespace kelvara::ui {

struct WindowServices;

using PairsHandOver = std::function<void(const PairedTable& counts)>;

// The hand-over to the program's paired window, built when there is none.
PairsHandOver PairedWindowHandOver(const WindowServices& services);

}  // namespace kelvara::ui
