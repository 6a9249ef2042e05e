// The "Area under the curve" tab of the study-planning window: the patients
// with and without the disorder needed for the area under a measured test's
// ROC curve, from the expected area and the ratio of patients without the
// disorder to those with it, either to estimate the area within a half-width
// (Hanley & McNeil 1982) or to show it above a minimal area with a power
// (Obuchowski & McClish 1997); or, for two tests done on the same patients,
// to show that their areas differ with a power, from both areas and the
// correlation of the tests' results (Obuchowski & McClish 1997). The areas,
// the half-width, the correlation and the ratio are plain numbers (0.8); the
// power is in percent, as on the other tabs.
#pragma once

#include "kelvara/ui/PlanPage.h"

namespace kelvara::ui {

class AucPlanPage : public PlanPage {
    Q_OBJECT

  public:
    explicit AucPlanPage(AnalysisSettings& settings, QWidget* parent = nullptr);

    QComboBox* GoalChoice() const { return goalChoice_; }
    QLineEdit* AreaFld() const { return areaFld_; }
    QLineEdit* WidthFld() const { return widthFld_; }
    QLineEdit* PowerFld() const { return powerFld_; }
    QLineEdit* MinimumFld() const { return minimumFld_; }
    QLineEdit* Area2Fld() const { return area2Fld_; }
    QLineEdit* CorrelationFld() const { return correlationFld_; }
    QLineEdit* RatioFld() const { return ratioFld_; }

  protected:
    void Compute() override;

  private:
    void ComputePaired();

    QComboBox* goalChoice_ = nullptr;
    QLineEdit* areaFld_ = nullptr;
    QLineEdit* widthFld_ = nullptr;
    QLineEdit* powerFld_ = nullptr;
    QLineEdit* minimumFld_ = nullptr;
    QLineEdit* area2Fld_ = nullptr;
    QLineEdit* correlationFld_ = nullptr;
    QLineEdit* ratioFld_ = nullptr;
};

}  // namespace kelvara::ui
