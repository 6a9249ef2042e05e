/*
 * A planning page for the area under the ROC curve, with three goals: a half-width of the area's
 * interval, power to show the area above a minimum, or power to show that two tests' areas differ
 * on the same patients. Compute enables only the fields its goal uses and reads just those, in
 * every goal including the expected area and the ratio. It then passes the input, with the goal's
 * engine functions, to ShowPlanOf. The paired goal goes through ComputePaired.
 */
#include "kelvara/ui/AucPlanPage.h"

#include <QComboBox>
#include <QLineEdit>

#include "kelvara/plan.h"
#include "kelvara/plan_svg.h"

namespace kelvara::ui {

// Rows appear in the form in the order they are added.
AucPlanPage::AucPlanPage(AnalysisSettings& settings, QWidget* parent)
    : PlanPage(settings, parent) {
    goalChoice_ = AddChoice(QStringLiteral("GoalChoice"), tr("Plan &for:"),
                            {tr("A half-width of the area's interval"),
                             tr("Power to show the area above a minimum"),
                             tr("Power to show two tests' areas differ, on the same patients")});
    areaFld_ = AddField(QStringLiteral("AreaFld"), tr("Expected &area:"), QStringLiteral("0.8"),
                        tr("The area under the ROC curve the test is expected to have, such as "
                           "0.8"));
    widthFld_ = AddField(QStringLiteral("WidthFld"), tr("&Half-width:"), QStringLiteral("0.05"),
                         tr("How far the area's confidence interval may reach on either side "
                            "of it, such as 0.05"));
    powerFld_ = AddField(QStringLiteral("PowerFld"), tr("Po&wer (%):"), QStringLiteral("80"),
                         tr("The probability of showing the area above the minimum when it is "
                            "as expected, in percent"));
    minimumFld_ =
        AddField(QStringLiteral("MinimumFld"), tr("&Minimal area:"), QStringLiteral("0.5"),
                 tr("The area the test must be shown to exceed; 0.5 is a test no better "
                    "than chance"));
    area2Fld_ = AddField(QStringLiteral("Area2Fld"), tr("Expected area of &test 2:"),
                         QStringLiteral("0.9"),
                         tr("The area under the ROC curve the second test, done on the same "
                            "patients, is expected to have; the first is the reference"));
    correlationFld_ = AddField(
        QStringLiteral("CorrelationFld"), tr("&Correlation of the results:"),
        QStringLiteral("0.5"),
        tr("The correlation of the two tests' results among the patients with the disorder, "
           "and among those without it; not the correlation of the two areas, which is "
           "smaller"));
    ratioFld_ = AddField(QStringLiteral("RatioFld"), tr("&Ratio without : with:"),
                         QStringLiteral("1"),
                         tr("The patients without the disorder recruited for each patient with "
                            "it"));
}

void AucPlanPage::Compute() {
    // Choice index 0 is the half-width, 1 the power above a minimum and 2 the paired power. With
    // index 1, power and minimal area are enabled, while the half-width, test 2's area and the
    // correlation are not.
    const bool width = goalChoice_->currentIndex() == 0;
    const bool paired = goalChoice_->currentIndex() == 2;
    widthFld_->setEnabled(width);
    powerFld_->setEnabled(!width);
    minimumFld_->setEnabled(!width && !paired);
    area2Fld_->setEnabled(paired);
    correlationFld_->setEnabled(paired);
    // The paired goal has its own input type and engine functions.
    if (paired) {
        ComputePaired();
        return;
    }
    QString error;
    AucPlanInput input;
    input.goal = width ? AucPlanGoal::Width : AucPlanGoal::Power;
    // Areas, half-width and ratio are plain decimals (0.8), while power is a percentage (80 reads
    // as 0.8). The first failing field sets error, and later ones leave it as it is.
    input.auc = ReadPlainRequired(areaFld_, tr("expected area"), error);
    if (width) {
        input.halfWidth = ReadPlainRequired(widthFld_, tr("half-width"), error);
    } else {
        input.power = ReadRequired(powerFld_, tr("power"), error);
        input.minimum = ReadPlainRequired(minimumFld_, tr("minimal area"), error);
    }
    input.ratio = ReadPlainRequired(ratioFld_, tr("ratio"), error);
    // The level comes from the analysis settings, not from a field on this page.
    input.level = Level();
    ShowPlanOf(error, input, &PlanAuc, &AucPlanTable, &AucPlanSentence, &AucPlanSvg);
}

void AucPlanPage::ComputePaired() {
    QString error;
    AucPairedPlanInput input;
    input.auc = ReadPlainRequired(areaFld_, tr("expected area"), error);
    // The minimal area is not read: it is disabled for this goal.
    input.auc2 = ReadPlainRequired(area2Fld_, tr("expected area of test 2"), error);
    input.correlation = ReadPlainRequired(correlationFld_, tr("correlation"), error);
    input.power = ReadRequired(powerFld_, tr("power"), error);
    input.ratio = ReadPlainRequired(ratioFld_, tr("ratio"), error);
    input.level = Level();
    ShowPlanOf(error, input, &PlanAucPaired, &AucPairedPlanTable, &AucPairedPlanSentence,
               &AucPairedPlanSvg);
}

}  // namespace kelvara::ui
