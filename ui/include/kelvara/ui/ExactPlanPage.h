// The "Exact, with power" tab of the study-planning window: the patients
// needed for the lower limit of the exact (Clopper-Pearson) interval to lie
// above a minimal acceptable value with a chosen power, from the binomial
// distribution itself (after Flahault, Cadilhac & Thomas 2005), from the
// expected value, the minimal one and the power, all in percent. A search
// too long for a frame runs away from the interface thread; meanwhile the
// page says it is searching and shows no number.
#pragma once

#include <cstdint>

#include "kelvara/ui/PlanPage.h"

namespace kelvara::ui {

class NewestJobRunner;

class ExactPlanPage : public PlanPage {
    Q_OBJECT

  public:
    // Searches up to this many numbers of patients run on the interface
    // thread: some 10 ns a number, so about 2 ms with the plot, against
    // 30 ms for the 2.8 million of a minimal value 0.001 below the expected
    // one (bench/plan's BM_ExactPlanWithPlot).
    static constexpr std::int64_t kSearchHere = 200'000;

    explicit ExactPlanPage(AnalysisSettings& settings, QWidget* parent = nullptr);
    ~ExactPlanPage() override;

    QLineEdit* ExpectedFld() const { return expectedFld_; }
    QLineEdit* MinimumFld() const { return minimumFld_; }
    QLineEdit* PowerFld() const { return powerFld_; }
    // A search runs away from the interface thread, or waits to.
    bool Searching() const;

  protected:
    void Compute() override;

  private:
    void Runner_Done();

    NewestJobRunner* runner_ = nullptr;
    QLineEdit* expectedFld_ = nullptr;
    QLineEdit* minimumFld_ = nullptr;
    QLineEdit* powerFld_ = nullptr;
};

}  // namespace kelvara::ui
