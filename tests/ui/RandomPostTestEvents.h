// Random events in the post-test window and the About window of the Window
// menu: opened from the menu, a probability typed into the post-test
// window's field (in range and out of it), keys, Copy, clicks (Save and
// Print cancelled), and closing; the
// About window opened, clicked or keyed aside. After every step the
// post-test window shows numbers only with a calculation, and its commands
// are on exactly when it shows them.
#pragma once

#include "RandomEvents.h"

namespace kelvara::testing {

class PostTestEvents : public WindowEvents {
  public:
    using WindowEvents::WindowEvents;

    QStringList Names() const override;
    void Step(Dice& dice) override;
    void Check() override;

  private:
    void AboutStep(Dice& dice);
};

}  // namespace kelvara::testing
