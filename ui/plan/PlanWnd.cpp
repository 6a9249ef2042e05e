/*
 * Builds a non-modal top-level planning window that deletes itself when closed and shows four
 * planning pages in tabs, each page built over the same shared analysis settings. Whenever those
 * settings emit changed, Settings_Change asks every page to recompute. The constructor also calls
 * it once, so the pages hold results before the window first appears. While the window is open its
 * object name is the window name, and that name is cleared once a close is accepted.
 */
#include "kelvara/ui/PlanWnd.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/AucPlanPage.h"
#include "kelvara/ui/ExactPlanPage.h"
#include "kelvara/ui/PairedPlanPage.h"
#include "kelvara/ui/PrecisionPlanPage.h"
#include "kelvara/ui/WindowServices.h"

namespace kelvara::ui {

PlanWnd::PlanWnd(const WindowServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window), settings_(services.analysis) {
    setObjectName(QLatin1String(kWindowName));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Plan a Study"));
    setWindowModality(Qt::NonModal);

    precisionPage_ = new PrecisionPlanPage(settings_, this);
    precisionPage_->setObjectName(QStringLiteral("PrecisionPage"));
    exactPage_ = new ExactPlanPage(settings_, this);
    exactPage_->setObjectName(QStringLiteral("ExactPage"));
    pairedPage_ = new PairedPlanPage(settings_, this);
    pairedPage_->setObjectName(QStringLiteral("PairedPage"));
    aucPage_ = new AucPlanPage(settings_, this);
    aucPage_->setObjectName(QStringLiteral("AucPage"));

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("PlanTabs"));
    tabs_->addTab(precisionPage_, tr("Precision"));
    tabs_->addTab(exactPage_, tr("Exact, with power"));
    tabs_->addTab(pairedPage_, tr("Two tests"));
    tabs_->addTab(aucPage_, tr("Area under the curve"));

    auto* column = new QVBoxLayout(this);
    column->addWidget(tabs_);

    // This is connected before the first Settings_Change below, so every later change to the
    // shared settings recomputes all four pages.
    connect(&settings_, &AnalysisSettings::changed, this, &PlanWnd::Settings_Change);

    // Escape closes the window, as it does the other result windows.
    auto* escape = new QShortcut(QKeySequence::Cancel, this);
    escape->setObjectName(QStringLiteral("PlanClose"));
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // No change signal has arrived yet, so every page is filled once here by hand.
    Settings_Change();
    // The size is counted in text lines so it scales with the font: a 16-pixel line gives 768 by
    // 832 pixels.
    const int line = fontMetrics().height();
    resize(line * 48, line * 52);
    show();
}

PlanWnd::~PlanWnd() = default;

// The pages recompute in tab order, and each page reads the shared settings itself.
void PlanWnd::Settings_Change() {
    precisionPage_->Recompute();
    exactPage_->Recompute();
    pairedPage_->Recompute();
    aucPage_->Recompute();
}

void PlanWnd::closeEvent(QCloseEvent* event) {
    // The base handler decides first; only a close that stays accepted clears the name, so a
    // refused close keeps it.
    QWidget::closeEvent(event);
    if (event->isAccepted()) {
        setObjectName(QString());  // no longer the open planning window
    }
}

}  // namespace kelvara::ui
