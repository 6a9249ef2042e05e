/*
 * Gives the precision planning page its four input fields and turns their text into a
 * PrecisionPlanInput. The constructor adds the fields with their defaults and tips through the
 * base page. Compute reads the fields into one shared error string and hands the input, together
 * with the plan, table, sentence and picture functions, to ShowPlanOf.
 */
#include "kelvara/ui/PrecisionPlanPage.h"

#include <QLineEdit>

#include "kelvara/plan.h"
#include "kelvara/plan_svg.h"

namespace kelvara::ui {

PrecisionPlanPage::PrecisionPlanPage(AnalysisSettings& settings, QWidget* parent)
    : PlanPage(settings, parent) {
    sensitivityFld_ = AddField(QStringLiteral("SensitivityFld"), tr("Expected &sensitivity (%):"),
                               QStringLiteral("90"),
                               tr("The sensitivity the test is expected to have, in percent; "
                                  "leave empty to plan for the specificity alone"));
    specificityFld_ = AddField(QStringLiteral("SpecificityFld"), tr("Expected s&pecificity (%):"),
                               QStringLiteral("85"),
                               tr("The specificity the test is expected to have, in percent; "
                                  "leave empty to plan for the sensitivity alone"));
    prevalenceFld_ = AddPrevalenceField(QStringLiteral("10"));
    widthFld_ = AddField(QStringLiteral("WidthFld"), tr("&Half-width (percentage points):"),
                         QStringLiteral("5"),
                         tr("How far the confidence interval may reach on either side of the "
                            "estimate: 5 for \u00b15 percentage points"));
}

// Sensitivity and specificity use Read, so either may stay empty as their tips allow, while
// prevalence and half-width use ReadRequired. Every reader gets the same error string, and
// ShowPlanOf receives it together with the input. The level comes from the shared settings, not
// from a field.
void PrecisionPlanPage::Compute() {
    QString error;
    PrecisionPlanInput input;
    input.sensitivity = Read(sensitivityFld_, tr("expected sensitivity"), error);
    input.specificity = Read(specificityFld_, tr("expected specificity"), error);
    input.prevalence = ReadRequired(prevalenceFld_, tr("prevalence"), error);
    input.halfWidth = ReadRequired(widthFld_, tr("half-width"), error);
    input.level = Level();
    ShowPlanOf(error, input, &PlanPrecision, &PrecisionPlanTable, &PrecisionPlanSentence,
               &PrecisionPlanSvg);
}

}  // namespace kelvara::ui
