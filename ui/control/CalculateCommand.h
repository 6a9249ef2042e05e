// The Calculate command of the Control window: reads the four
// cells, shows the check's messages, writes the five totals and appends the
// forty-entry report to the results area.
#pragma once

namespace kelvara {
struct CalculationState;
}

namespace kelvara::ui {

class ControlWnd;
class MessageBoxSeam;

// Runs the command's nine steps in order on `window`: Z reset; the hints
// hidden (TPtext, FPtext, FNtext, TNtext); the cells read into state.table;
// the check's messages shown one by one through `messages`; stop on the
// empty table; the totals written; the report built (state.Z and state.Prob
// set) and appended without clearing; the selection's font size set to 11.
// A stopped run leaves the totals, the results area and state.Prob as they
// were. True when the report was appended; false when the run stopped or the
// window went away while a message was shown.
bool RunCalculateCommand(ControlWnd& window, CalculationState& state, MessageBoxSeam& messages);

}  // namespace kelvara::ui
