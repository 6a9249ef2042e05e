#include "kelvara/ui/AucPlanPage.h"

#include <QComboBox>
#include <QLineEdit>

#include "kelvara/plan.h"
#include "kelvara/plan_svg.h"

namespace kelvara::ui {

AucPlanPage::AucPlanPage(AnalysisSettings& settings, QWidget* parent)
    : PlanPage(settings, parent) {
    goalChoice_ = AddChoice(QStringLiteral("GoalChoice"), tr("Plan &for:"),
                            {tr("A half-width of the area's interval"),
                             tr("Power to show the area above a minimum")});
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
    ratioFld_ = AddField(QStringLiteral("RatioFld"), tr("&Ratio without : with:"),
                         QStringLiteral("1"),
                         tr("The patients without the disorder recruited for each patient with "
                            "it"));
}

void AucPlanPage::Compute() {
    const bool width = goalChoice_->currentIndex() == 0;
    widthFld_->setEnabled(width);
    powerFld_->setEnabled(!width);
    minimumFld_->setEnabled(!width);
    QString error;
    AucPlanInput input;
    input.goal = width ? AucPlanGoal::Width : AucPlanGoal::Power;
    input.auc = ReadPlainRequired(areaFld_, tr("expected area"), error);
    if (width) {
        input.halfWidth = ReadPlainRequired(widthFld_, tr("half-width"), error);
    } else {
        input.power = ReadRequired(powerFld_, tr("power"), error);
        input.minimum = ReadPlainRequired(minimumFld_, tr("minimal area"), error);
    }
    input.ratio = ReadPlainRequired(ratioFld_, tr("ratio"), error);
    input.level = Level();
    ShowPlanOf(error, input, &PlanAuc, &AucPlanTable, &AucPlanSentence, &AucPlanSvg);
}

}  // namespace kelvara::ui
