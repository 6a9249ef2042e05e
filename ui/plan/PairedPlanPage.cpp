/*
 * A planning page for comparing two tests' sensitivities or specificities on the same patients.
 * Compute reads the percentage fields, with the share of discordant pairs optional, and passes
 * them with the paired engine functions to ShowPlanOf.
 */
#include "kelvara/ui/PairedPlanPage.h"

#include <QLineEdit>

#include "kelvara/plan.h"
#include "kelvara/plan_svg.h"

namespace kelvara::ui {

PairedPlanPage::PairedPlanPage(AnalysisSettings& settings, QWidget* parent)
    : PlanPage(settings, parent) {
    // The proportion choice is the form's first row, above the tests' values.
    AddProportionChoice();
    firstFld_ = AddField(QStringLiteral("FirstFld"), tr("F&irst test (%):"), QStringLiteral("80"),
                         tr("The value the first test is expected to have, in percent"));
    secondFld_ =
        AddField(QStringLiteral("SecondFld"), tr("S&econd test (%):"), QStringLiteral("90"),
                 tr("The value the second test is expected to have, in percent"));
    discordantFld_ =
        AddField(QStringLiteral("DiscordantFld"), tr("&Discordant pairs (%):"), QString(),
                 tr("The expected share of the patients counted on whom the two "
                    "tests disagree, in percent; leave empty to assume the tests "
                    "independent given the disorder"));
    discordantFld_->setPlaceholderText(tr("assumed from conditional independence"));
    powerFld_ = AddField(QStringLiteral("PowerFld"), tr("Po&wer (%):"), QStringLiteral("80"),
                         tr("The probability of finding the difference when it is there, in "
                            "percent"));
    prevalenceFld_ = AddPrevalenceField(QStringLiteral("30"));
}

void PairedPlanPage::Compute() {
    QString error;
    PairedPlanInput input;
    input.proportion = Proportion();
    input.first = ReadRequired(firstFld_, tr("first test's value"), error);
    input.second = ReadRequired(secondFld_, tr("second test's value"), error);
    // Read, not ReadRequired: an empty field gives no value and no error, leaving input.discordant
    // unset; 20 and 20% both read as 0.2.
    input.discordant = Read(discordantFld_, tr("share of discordant pairs"), error);
    input.power = ReadRequired(powerFld_, tr("power"), error);
    // Prevalence, like the tests' values, is a percentage: the default 30 reads as 0.3.
    input.prevalence = ReadRequired(prevalenceFld_, tr("prevalence"), error);
    input.level = Level();
    ShowPlanOf(error, input, &PlanPaired, &PairedPlanTable, &PairedPlanSentence, &PairedPlanSvg);
}

}  // namespace kelvara::ui
