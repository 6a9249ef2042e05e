// The "Two tests" tab of the study-planning window: the patients needed to
// detect a difference between the sensitivities (or the specificities) of
// two tests done on the same patients with McNemar's test (Connor 1987), from
// the two expected values, the proportion of pairs on which the tests
// disagree (empty: assumed from conditional independence), the power and the
// prevalence, all in percent.
#pragma once

#include "kelvara/ui/PlanPage.h"

namespace kelvara::ui {

class PairedPlanPage : public PlanPage {
    Q_OBJECT

  public:
    explicit PairedPlanPage(AnalysisSettings& settings, QWidget* parent = nullptr);

    QLineEdit* FirstFld() const { return firstFld_; }
    QLineEdit* SecondFld() const { return secondFld_; }
    QLineEdit* DiscordantFld() const { return discordantFld_; }
    QLineEdit* PowerFld() const { return powerFld_; }
    QLineEdit* PrevalenceFld() const { return prevalenceFld_; }

  protected:
    void Compute() override;

  private:
    QLineEdit* firstFld_ = nullptr;
    QLineEdit* secondFld_ = nullptr;
    QLineEdit* discordantFld_ = nullptr;
    QLineEdit* powerFld_ = nullptr;
    QLineEdit* prevalenceFld_ = nullptr;
};

}  // namespace kelvara::ui
