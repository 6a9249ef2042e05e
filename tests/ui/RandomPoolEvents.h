// Random events in the pool window, often while a fit runs (the test slows
// the window's jobs): counts typed into the study table (well-formed, bad,
// huge), rows pasted from a "spreadsheet" (a few, or thousands at once), rows
// added and removed, Open… and Save… cancelled, the model switched, tabs
// switched, Copy, Print and Save Picture cancelled, the post-test window
// opened and typed into, keys and clicks anywhere, and the window closed.
//
// After every step: the result shown belongs to what the table, the model and
// the analysis settings hold now, or nothing is shown and the status says why
// (a bad row, no study, the fit's error) or that the pooling runs; the
// commands are enabled exactly when a result is shown; the post-test window
// shows nothing without one; a fit of a small table ends within a few
// seconds of the last edit; a closed window is gone with its work.
#pragma once

#include <QList>
#include <QPointer>

#include <chrono>

#include "RandomEvents.h"
#include "kelvara/ui/PoolWnd.h"

namespace kelvara::testing {

class PoolEvents : public WindowEvents {
  public:
    using WindowEvents::WindowEvents;

    QStringList Names() const override;
    void Step(Dice& dice) override;
    void Check() override;
    bool Working() const override;

    // Results shown, to see that fits did arrive.
    int Fits() const { return fits_; }

  private:
    // The open pool window; or none, and one is opened (that is the event).
    ui::PoolWnd* Open(Dice& dice);
    void Fault(const QString& what) { run_.Fault(what); }
    void TypeIntoTable(ui::PoolWnd* window, Dice& dice);
    void PasteRows(ui::PoolWnd* window, Dice& dice);
    void RemoveRows(ui::PoolWnd* window, Dice& dice);
    void Copy(ui::PoolWnd* window);
    void PostTest(ui::PoolWnd* window, Dice& dice);
    void WaitForFit(ui::PoolWnd* window, Dice& dice);
    void CheckShown(ui::PoolWnd* window);
    void CheckStatus(ui::PoolWnd* window);

    QList<QPointer<ui::PoolWnd>> closed_;
    Watchdog watchdog_;
    std::chrono::milliseconds pause_{0};
    int fits_ = 0;
};

// Tab-separated lines of studies as a spreadsheet copies them: an optional
// header, then rows of id and counts, most of them valid, some with a bad
// cell or a huge count.
QString RandomStudyLines(Dice& dice, int rows);

}  // namespace kelvara::testing
