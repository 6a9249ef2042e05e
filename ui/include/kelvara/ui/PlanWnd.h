// The study-planning window ("Plan a Study…" in the Window menu): how many
// patients a diagnostic accuracy study needs, in four tabs: "Precision"
// (Buderer), "Exact, with power" (the exact binomial lower limit), "Two
// tests" (McNemar's test on the same patients) and "Area under the curve"
// (a measured test's ROC area). Each tab's numbers follow
// every edit of its fields and the confidence level of the analysis
// settings; each shows its result table, a sentence for the study protocol
// with Copy, and a small plot of the number against what it depends on.
// No menu bar; blocks nothing.
#pragma once

#include <QWidget>

class QTabWidget;

namespace kelvara::ui {

class AnalysisSettings;
class AucPlanPage;
class ExactPlanPage;
class PairedPlanPage;
class PrecisionPlanPage;
struct WindowServices;

class PlanWnd : public QWidget {
    Q_OBJECT

  public:
    // The name by which the single-instance accessor finds the window.
    static constexpr char kWindowName[] = "PlanWnd.PlanWnd";

    // Builds the window and shows it, at the level of the services' analysis
    // settings, following it when it changes.
    explicit PlanWnd(const WindowServices& services, QWidget* parent = nullptr);
    ~PlanWnd() override;

    QTabWidget* Tabs() const { return tabs_; }
    PrecisionPlanPage* PrecisionPage() const { return precisionPage_; }
    ExactPlanPage* ExactPage() const { return exactPage_; }
    PairedPlanPage* PairedPage() const { return pairedPage_; }
    AucPlanPage* AucPage() const { return aucPage_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void Settings_Change();

    AnalysisSettings& settings_;
    QTabWidget* tabs_ = nullptr;
    PrecisionPlanPage* precisionPage_ = nullptr;
    ExactPlanPage* exactPage_ = nullptr;
    PairedPlanPage* pairedPage_ = nullptr;
    AucPlanPage* aucPage_ = nullptr;
};

}  // namespace kelvara::ui
