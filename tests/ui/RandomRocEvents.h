// Random events in the ROC window, often while it reads or analyses (the
// test slows the window's jobs): patients pasted from a "spreadsheet" (a
// few, with bad cells, labels other than 1 and 0, blank lines, or thousands
// at once), Open… cancelled, Clear, the reference, its positive label, the
// tests ticked and their directions switched, tabs and the test shown
// switched, a criterion chosen, "Use This Cut-off", Copy, Print and Save
// Picture cancelled, keys and clicks anywhere, and the window closed.
//
// After every step: the analysis shown belongs to the patients, the
// reference, its label and the tests as they are now (for a small table the
// engine's own analysis of them is the one shown), or nothing is shown; the
// commands are enabled exactly when an analysis is shown; a small table's
// analysis ends within a few seconds of the last input; a closed window is
// gone with its work.
#pragma once

#include <QList>
#include <QPointer>

#include <chrono>

#include "RandomEvents.h"
#include "kelvara/ui/RocWnd.h"

namespace kelvara::testing {

class RocEvents : public WindowEvents {
  public:
    using WindowEvents::WindowEvents;

    QStringList Names() const override;
    void Step(Dice& dice) override;
    void Check() override;
    bool Working() const override;

  private:
    // The open ROC window; or none, and one is opened (that is the event).
    ui::RocWnd* Open(Dice& dice);
    void Fault(const QString& what) { run_.Fault(what); }
    void Paste(ui::RocWnd* window, Dice& dice);
    void Choose(ui::RocWnd* window, Dice& dice);
    void ChooseCriterion(ui::RocWnd* window, Dice& dice);
    void Copy(ui::RocWnd* window);
    void Wait(ui::RocWnd* window, Dice& dice);
    void CheckShown(ui::RocWnd* window);

    QList<QPointer<ui::RocWnd>> closed_;
    Watchdog watchdog_;
    std::chrono::milliseconds pause_{0};
};

// Tab-separated lines of patients as a spreadsheet copies them: a header
// (id, the reference, two or three tests, now and then a group), then rows
// of values, most of them well formed.
QString RandomPatientLines(Dice& dice, int rows);

}  // namespace kelvara::testing
