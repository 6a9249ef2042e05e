// Which table a window's numbers belong to, as one line of text.
#pragma once

#include <QString>

#include "kelvara/contingency_table.h"

namespace kelvara::ui {

// "a = 45, b = 15, c = 20, d = 30 (N = 110)": each count as the user typed
// it, whole counts without decimals, a pasted fraction with four.
QString TableCaption(const ContingencyTable& table);

}  // namespace kelvara::ui
