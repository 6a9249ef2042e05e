// The "Precision" tab of the study-planning window: the patients needed for
// a sensitivity and a specificity to be estimated within a half-width
// (Buderer 1996), from the expected values (either may be left empty), the
// prevalence and the half-width, all in percent.
#pragma once

#include "kelvara/ui/PlanPage.h"

namespace kelvara::ui {

class PrecisionPlanPage : public PlanPage {
    Q_OBJECT

  public:
    explicit PrecisionPlanPage(AnalysisSettings& settings, QWidget* parent = nullptr);

    QLineEdit* SensitivityFld() const { return sensitivityFld_; }
    QLineEdit* SpecificityFld() const { return specificityFld_; }
    QLineEdit* PrevalenceFld() const { return prevalenceFld_; }
    QLineEdit* WidthFld() const { return widthFld_; }

  protected:
    void Compute() override;

  private:
    QLineEdit* sensitivityFld_ = nullptr;
    QLineEdit* specificityFld_ = nullptr;
    QLineEdit* prevalenceFld_ = nullptr;
    QLineEdit* widthFld_ = nullptr;
};

}  // namespace kelvara::ui
