// Random events in the window that compares two tests: counts typed and
// pasted into the two grids (in range and out of it), keys and clicks
// anywhere, Copy by the button or Ctrl+C, Save Picture and Print cancelled,
// and the window closed. After every step the window shows the comparison of
// the counts its grids hold now, at the settings' level and method, or no
// numbers and the message why; its commands are on exactly when it shows a
// comparison; Copy puts exactly its numbers on the clipboard.
#pragma once

#include "RandomEvents.h"

namespace kelvara::ui {
class PairedWnd;
}

namespace kelvara::testing {

class PairedEvents : public WindowEvents {
  public:
    using WindowEvents::WindowEvents;

    QStringList Names() const override;
    void Step(Dice& dice) override;
    void Check() override;

  private:
    void Fault(const QString& what) { run_.Fault(what); }
    void Paste(ui::PairedWnd* window, Dice& dice);
    void Copy(ui::PairedWnd* window, Dice& dice);
};

}  // namespace kelvara::testing
