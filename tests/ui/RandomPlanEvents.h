// Random events in the study-planning window, also while its exact search
// runs (the test slows the search): tabs switched, percentages typed into
// each page's fields (in range and out of it), the proportion switched, Copy,
// keys and clicks anywhere, and the window closed. After every step each
// page shows either its plan (table, protocol sentence with Copy on) or a
// message why there is none, or, on the exact page, "Searching…" while its
// search runs and never after; a plan shown is the plan of the fields as they
// are now; a search ends within a few seconds of the last edit.
#pragma once

#include <QHash>
#include <QString>

#include <chrono>

#include "RandomEvents.h"

namespace kelvara::ui {
class PlanPage;
class PlanWnd;
}  // namespace kelvara::ui

namespace kelvara::testing {

class PlanEvents : public WindowEvents {
  public:
    using WindowEvents::WindowEvents;

    QStringList Names() const override;
    void Step(Dice& dice) override;
    void Check() override;
    bool Working() const override;

  private:
    void Fault(const QString& what) { run_.Fault(what); }
    void Opened(ui::PlanWnd* window, Dice& dice);
    void Copy(ui::PlanWnd* window, ui::PlanPage* page);
    void CheckPage(ui::PlanPage* page);
    void CheckExactPlan(ui::PlanWnd* window);

    Watchdog watchdog_;
    std::chrono::milliseconds pause_{0};
    // The engine's sentence (or its refusal) for an exact plan's input.
    QHash<QString, QString> exactSentences_;
};

}  // namespace kelvara::testing
