// Random events in the intervals window: opened (from the Control window's
// results area or the Window menu), keys pressed in it (Escape and the
// program's keys among them), its level and method chosen from the lists
// (which every window showing intervals follows), Copy and closing. At most
// one intervals window may be open and it must show the store's calculation,
// Escape must close it, and Copy must put exactly its table on the clipboard.
#pragma once

#include "RandomEvents.h"

namespace kelvara::ui {
class IntervalsWnd;
}

namespace kelvara::testing {

class ControlEvents;

class IntervalsEvents : public WindowEvents {
  public:
    IntervalsEvents(EventRun& run, const ControlEvents& control)
        : WindowEvents(run), control_(control) {}

    // As the Window menu names the window: "95% Confidence Intervals".
    QStringList Names() const override { return {IntervalsName()}; }
    void Step(Dice& dice) override;
    void Check() override;

    int Opened() const { return opened_; }
    int Copies() const { return copies_; }

  private:
    QString IntervalsName() const;
    void Fault(const QString& what) { run_.Fault(what); }
    static ui::IntervalsWnd* OpenIntervalsWindow();
    void OpenIntervals(Dice& dice);
    void KeyInIntervals(Dice& dice);
    void EscapeInIntervals(Dice& dice);
    void CopyIntervals(Dice& dice);
    void SwitchIntervalChoice(Dice& dice);
    void CloseIntervals();

    const ControlEvents& control_;
    int opened_ = 0;
    int copies_ = 0;
};

}  // namespace kelvara::testing
