// Handing a 2 x 2 table to the Control window: its counts typed into the
// grid's cells a, b, c and d, the window brought to the front and Calculate
// run, so that the table gets the whole report. The ROC window receives
// this as a dependency (a test may give another).
#pragma once

#include <functional>

#include "kelvara/roc.h"

namespace kelvara::ui {

struct WindowServices;

using TableHandOver = std::function<void(const RocCounts& counts)>;

// The hand-over to the program's Control window, built when there is none.
TableHandOver ControlWindowHandOver(const WindowServices& services);

}  // namespace kelvara::ui
