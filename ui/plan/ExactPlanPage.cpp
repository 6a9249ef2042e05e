/*
 * Plans a study by the exact method, for sensitivity or specificity. Compute reads and validates
 * the fields. When the engine's search bound is at most kSearchHere, the plan and its SVG are made
 * at once. Otherwise a searching message is shown and the same work is handed to a
 * NewestJobRunner, whose done signal leads to Runner_Done, which shows the result.
 */
#include "kelvara/ui/ExactPlanPage.h"

#include <QLineEdit>

#include <memory>
#include <string>

#include "kelvara/plan.h"
#include "kelvara/plan_svg.h"
#include "kelvara/result_table.h"
#include "kelvara/ui/NewestJobRunner.h"

namespace kelvara::ui {

namespace {

// A plan with its plot.
struct ExactPlanWork {
    ExactPlan plan;
    std::string svg;
};

// For inputs the engine accepts.
std::shared_ptr<const ExactPlanWork> PlanWithPlot(const ExactPlanInput& input) {
    // Dereferences PlanExact's result without a check, so it runs only after ValidateExactPlan has
    // returned no message.
    auto work = std::make_shared<ExactPlanWork>();
    work->plan = *PlanExact(input);
    work->svg = ExactPlanSvg(work->plan);
    return work;
}

}  // namespace

ExactPlanPage::ExactPlanPage(AnalysisSettings& settings, QWidget* parent)
    : PlanPage(settings, parent), runner_(new NewestJobRunner(this)) {
    AddProportionChoice();
    expectedFld_ =
        AddField(QStringLiteral("ExpectedFld"), tr("E&xpected value (%):"), QStringLiteral("90"),
                 tr("The value the test is expected to have, in percent"));
    minimumFld_ = AddField(QStringLiteral("MinimumFld"), tr("&Minimal acceptable value (%):"),
                           QStringLiteral("80"),
                           tr("The lower limit of the confidence interval is to lie above "
                              "this value, in percent"));
    powerFld_ = AddField(QStringLiteral("PowerFld"), tr("Po&wer (%):"), QStringLiteral("80"),
                         tr("The probability that the lower limit lies above the minimal value "
                            "when the test has the expected value, in percent"));
    connect(runner_, &NewestJobRunner::done, this, &ExactPlanPage::Runner_Done);
}

ExactPlanPage::~ExactPlanPage() = default;

bool ExactPlanPage::Searching() const {
    return runner_->Busy();
}

void ExactPlanPage::Compute() {
    QString error;
    ExactPlanInput input;
    input.proportion = Proportion();
    input.expected = ReadRequired(expectedFld_, tr("expected value"), error);
    input.minimum = ReadRequired(minimumFld_, tr("minimal acceptable value"), error);
    input.power = ReadRequired(powerFld_, tr("power"), error);
    input.level = Level();
    // Validation runs only when every field was read, so a read error is shown in place of the
    // engine's message.
    if (error.isEmpty()) {
        error = PlanMessage(ValidateExactPlan(input));
    }
    if (!error.isEmpty()) {
        runner_->Cancel();
        ShowMessage(error);
        return;
    }
    const std::int64_t bound = ExactPlanSearchBound(input);
    // Small searches are done here, after cancelling any search still in the runner.
    if (bound <= kSearchHere) {
        runner_->Cancel();
        const std::shared_ptr<const ExactPlanWork> work = PlanWithPlot(input);
        ShowPlan(ExactPlanTable(work->plan), ExactPlanSentence(work->plan), work->svg);
        return;
    }
    // The bound is shown as a whole number in the searching message.
    ShowMessage(tr("Searching the numbers of patients up to %1\u2026")
                    .arg(QString::fromStdString(
                        FormatResultNumber(static_cast<double>(bound), NumberRule::Whole))));
    // The lambda holds its own copy of input; the result travels as shared_ptr<const void>, and
    // Runner_Done takes it back as ExactPlanWork.
    runner_->Request([input] { return std::shared_ptr<const void>(PlanWithPlot(input)); });
}

void ExactPlanPage::Runner_Done() {
    const std::shared_ptr<const ExactPlanWork> work = runner_->Result<ExactPlanWork>();
    ShowPlan(ExactPlanTable(work->plan), ExactPlanSentence(work->plan), work->svg);
}

}  // namespace kelvara::ui
