// The pool window's covariate: its name, kind, baseline and fits chosen
// beside the model, the request of its analysis, and the tab of its tables.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStringList>
#include <QTabWidget>
#include <QVBoxLayout>

#include <string>

#include "kelvara/pool_covariate.h"
#include "kelvara/study_csv.h"
#include "kelvara/ui/NewestJobRunner.h"
#include "kelvara/ui/PoolFit.h"
#include "kelvara/ui/PoolWnd.h"
#include "kelvara/ui/ResultTableModel.h"
#include "kelvara/ui/ResultTablePanel.h"
#include "kelvara/ui/StudyTableModel.h"

namespace kelvara::ui {

namespace {

// The box's texts in order, so that a fresh list of levels can be compared with what the box
// already offers.
QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int k = 0; k < combo->count(); ++k) {
        items.append(combo->itemText(k));
    }
    return items;
}

}  // namespace

// Builds the covariate's controls in a form with no margins, all owned by the returned widget.
// Every control's change is wired to Request, so any edit asks for a new analysis.
QWidget* PoolWnd::CreateCovariateBox(QWidget* parent) {
    auto* box = new QWidget(parent);
    covariateEdt_ = new QLineEdit(box);
    covariateEdt_->setObjectName(QStringLiteral("CovariateEdt"));
    covariateEdt_->setAccessibleName(tr("Covariate"));
    covariateEdt_->setPlaceholderText(tr("none: a column's name, e.g. from a pasted header"));
    covariateEdt_->setToolTip(
        tr("The column that may explain why the studies disagree; an empty value leaves "
           "that study out"));
    covariateKindCmb_ = new QComboBox(box);
    covariateKindCmb_->setObjectName(QStringLiteral("CovariateKindCmb"));
    covariateKindCmb_->setAccessibleName(tr("Kind of covariate"));
    // The kinds go in at kCategoricalItem and kContinuousItem, the indices by which the kind is
    // later read, set and enabled.
    covariateKindCmb_->insertItem(kCategoricalItem, tr("Categorical (subgroups)"));
    covariateKindCmb_->insertItem(kContinuousItem, tr("Continuous (meta-regression)"));
    baselineCmb_ = new QComboBox(box);
    baselineCmb_->setObjectName(QStringLiteral("BaselineCmb"));
    baselineCmb_->setAccessibleName(tr("Baseline level"));
    baselineCmb_->setToolTip(tr("The level every other level is compared with"));
    separateChk_ = new QCheckBox(tr("Pool each level &separately"), box);
    separateChk_->setObjectName(QStringLiteral("SeparateChk"));
    separateChk_->setToolTip(
        tr("Each level with its own between-study covariance; no test of the covariate"));
    comparativeChk_ = new QCheckBox(tr("Compa&rative: only ids with every level"), box);
    comparativeChk_->setObjectName(QStringLiteral("ComparativeChk"));
    comparativeChk_->setToolTip(
        tr("A direct comparison of tests: keep only the studies that report every level"));

    auto* form = new QFormLayout(box);
    form->setContentsMargins(0, 0, 0, 0);
    auto* nameLbl = new QLabel(tr("Co&variate:"), box);
    nameLbl->setBuddy(covariateEdt_);
    form->addRow(nameLbl, covariateEdt_);
    auto* kindLbl = new QLabel(tr("&Kind:"), box);
    kindLbl->setBuddy(covariateKindCmb_);
    form->addRow(kindLbl, covariateKindCmb_);
    auto* baselineLbl = new QLabel(tr("&Baseline:"), box);
    baselineLbl->setBuddy(baselineCmb_);
    form->addRow(baselineLbl, baselineCmb_);
    form->addRow(separateChk_);
    form->addRow(comparativeChk_);

    // textChanged requests on every keystroke, while only editingFinished can add the typed name
    // to the table as its column.
    connect(covariateEdt_, &QLineEdit::textChanged, this, &PoolWnd::Request);
    connect(covariateEdt_, &QLineEdit::editingFinished, this, &PoolWnd::CovariateEdt_Finished);
    connect(covariateKindCmb_, &QComboBox::currentIndexChanged, this, &PoolWnd::Request);
    connect(baselineCmb_, &QComboBox::currentIndexChanged, this, &PoolWnd::Request);
    connect(separateChk_, &QCheckBox::toggled, this, &PoolWnd::Request);
    connect(comparativeChk_, &QCheckBox::toggled, this, &PoolWnd::Request);
    return box;
}

// Gives each panel one title from `names`, each panel stretching equally, above a notes label. The
// page starts hidden and reaches the tab widget only through ShowCovariateTab.
QWidget* PoolWnd::CreateCovariatePage() {
    auto* page = new QWidget(tabs_);
    page->setObjectName(QStringLiteral("CovariatePage"));
    auto* column = new QVBoxLayout(page);
    const std::array<QString, 3> names = {tr("The covariate's levels or slopes"),
                                          tr("The levels against the baseline"),
                                          tr("The tests of the covariate")};
    // The loop runs over covariatePanels_ and reads names[k], so the panel array must not be
    // longer than the three titles.
    for (std::size_t k = 0; k < covariatePanels_.size(); ++k) {
        covariatePanels_[k] = new ResultTablePanel(names[k], page);
        covariatePanels_[k]->setObjectName(QStringLiteral("CovariatePanel%1").arg(k));
        column->addWidget(covariatePanels_[k], 1);
    }
    covariateNotesTxt_ = new QLabel(page);
    covariateNotesTxt_->setObjectName(QStringLiteral("CovariateNotesTxt"));
    // Plain text, so a note is never read as rich text.
    covariateNotesTxt_->setTextFormat(Qt::PlainText);
    covariateNotesTxt_->setWordWrap(true);
    covariateNotesTxt_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    covariateNotesTxt_->setAccessibleName(tr("Notes on the covariate"));
    column->addWidget(covariateNotesTxt_);
    page->hide();
    return page;
}

// Only the panels that ShowCovariate left visible, in panel order. After ShowCovariate(nullptr)
// every panel is hidden and the list is empty.
QList<ResultTableModel*> PoolWnd::CovariateModels() const {
    QList<ResultTableModel*> models;
    for (ResultTablePanel* panel : covariatePanels_) {
        if (!panel->isHidden()) {
            models.append(panel->Model());
        }
    }
    return models;
}

// A name typed while the table already has a covariate column changes nothing here.
void PoolWnd::CovariateEdt_Finished() {
    if (!studies_->HasCovariate()) {
        studies_->SetCovariateName(covariateEdt_->text());  // a column to type it in
    }
}

// Brings the kind and baseline boxes in line with the table's covariate column. The blockers stop
// the baseline box's clear and refill, and the kind switch, from each firing Request. They last to
// the end of the function.
void PoolWnd::CovariateColumn_Change() {
    const QSignalBlocker kindBlocker(covariateKindCmb_);
    const QSignalBlocker baselineBlocker(baselineCmb_);
    const QStringList levels = studies_->CovariateLevels();
    // The baseline box is rebuilt only when the levels differ, and the chosen level is kept if it
    // is still there. Example: with levels x, y, z and y chosen, new levels y, z give indexOf 0,
    // so y stays. If y is gone, indexOf gives -1 and max picks the first level.
    if (levels != Items(baselineCmb_)) {
        const QString chosen = baselineCmb_->currentText();
        baselineCmb_->clear();
        baselineCmb_->addItems(levels);
        baselineCmb_->setCurrentIndex(std::max<int>(int(levels.indexOf(chosen)), 0));
    }
    const bool numeric = studies_->CovariateIsNumeric();
    auto* kinds = qobject_cast<QStandardItemModel*>(covariateKindCmb_->model());
    // The continuous kind can be picked only when every non-blank value is a number.
    kinds->item(kContinuousItem)->setEnabled(numeric);
    // The kind is switched only when the column turns numeric or stops being numeric. So a user's
    // choice of categorical for a numeric column survives edits that keep it numeric.
    if (numeric != covariateNumeric_) {
        covariateNumeric_ = numeric;
        covariateKindCmb_->setCurrentIndex(numeric ? kContinuousItem : kCategoricalItem);
    }
    EnableCovariateChoices();
}

// `named` tests the edit box's text, not the table's column, so the tab appears as soon as a name
// is typed. Baseline, separate and comparative apply to the categorical kind alone.
void PoolWnd::EnableCovariateChoices() {
    const bool named = !covariateEdt_->text().trimmed().isEmpty();
    const bool categorical = covariateKindCmb_->currentIndex() == kCategoricalItem;
    covariateKindCmb_->setEnabled(named);
    baselineCmb_->setEnabled(named && categorical);
    separateChk_->setEnabled(named && categorical);
    comparativeChk_->setEnabled(named && categorical);
    ShowCovariateTab(named);
}

// Inserts or removes the page only when that changes its state; a negative index means it is not
// among the tabs. removeTab does not delete the page, which is hidden so that it stays out of view
// until it is inserted again.
void PoolWnd::ShowCovariateTab(bool shown) {
    const int at = tabs_->indexOf(covariatePage_);
    if (shown && at < 0) {
        tabs_->insertTab(kCovariateTab, covariatePage_, tr("Covariate"));
    } else if (!shown && at >= 0) {
        tabs_->removeTab(at);
        covariatePage_->hide();
    }
}

// Either reports a mismatch or starts a fit. The typed name must equal the table's covariate
// column, ignoring case. Otherwise the running job is cancelled, the shown fit is cleared, and the
// status names the table's column or tells how to add one.
void PoolWnd::RequestCovariate(const PoolOptions& options) {
    const QString name = covariateEdt_->text().trimmed();
    if (name.compare(studies_->CovariateName(), Qt::CaseInsensitive) != 0) {
        runner_->Cancel();
        ShowFit(nullptr);
        QString missing = QString::fromStdString(NoColumnNamed(name.toStdString()));
        missing[0] = missing[0].toUpper();  // it starts the sentence
        statusTxt_->setText(
            missing + (studies_->HasCovariate()
                           ? tr(": the table's covariate column is \"%1\".")
                                 .arg(studies_->CovariateName())
                           : tr(": paste a header line that names it, or press Enter to add "
                                "the column.")));
        return;
    }
    // Baseline, separate and comparative are set only for the categorical kind. An empty baseline
    // box leaves covariate.baseline as the CovariateOptions constructor made it.
    CovariateOptions covariate(name.toStdString());
    covariate.categorical = covariateKindCmb_->currentIndex() == kCategoricalItem;
    if (covariate.categorical) {
        if (!baselineCmb_->currentText().isEmpty()) {
            covariate.baseline = baselineCmb_->currentText().toStdString();
        }
        covariate.separate = separateChk_->isChecked();
        covariate.comparative = comparativeChk_->isChecked();
    }
    // The old fit is cleared first. The init-captures copy the studies and their covariate values,
    // and the lambda copies the options, so the job reads none of the table model while the user
    // keeps editing.
    ShowFit(nullptr);
    runner_->Request([studies = studies_->Studies(), values = studies_->CovariateValues(),
                      options, covariate] {
        return FitPoolWithCovariate(studies, values, options, covariate);
    });
    // %n picks the singular or plural text from the study count.
    statusTxt_->setText(tr("Pooling %n studies…", nullptr, studies_->StudyCount()));
}

// Tables fill the panels in order, and panels beyond the tables are cleared and hidden. Example:
// two tables show the first two panels and hide the third. A null result hides every panel and
// empties the notes, which are otherwise joined one per line.
void PoolWnd::ShowCovariate(const CovariateResult* covariate) {
    const std::vector<ResultTable> tables =
        covariate ? CovariateTables(*covariate) : std::vector<ResultTable>();
    for (std::size_t k = 0; k < covariatePanels_.size(); ++k) {
        if (k < tables.size()) {
            covariatePanels_[k]->SetTable(tables[k]);
        } else {
            covariatePanels_[k]->Clear();
        }
        covariatePanels_[k]->setHidden(k >= tables.size());
    }
    QStringList notes;
    if (covariate) {
        for (const std::string& note : covariate->notes) {
            notes.append(QString::fromStdString(note));
        }
    }
    covariateNotesTxt_->setText(notes.join(QLatin1Char('\n')));
}

}  // namespace kelvara::ui
