/*
 * Shows the confidence intervals of the table the Calculate command last reported, at a level and
 * proportion method picked here or elsewhere, and copies them as tab-separated text. The
 * constructor takes the choice from AnalysisSettings, builds the controls, shows the choice and
 * fills the table, in that order. Every pick from the controls goes through Choose into
 * AnalysisSettings. The settings' changed signal then reaches Settings_Change, which takes the new
 * choice into options_ and refreshes, so a choice made in another window lands here the same way.
 * The store's reportedTableChanged signal refills the table.
 */
#include "kelvara/ui/IntervalsWnd.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

#include "kelvara/intervals.h"
#include "kelvara/number_format.h"
#include "kelvara/table_analysis.h"
#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/CalculationStore.h"
#include "kelvara/ui/ResultTableModel.h"
#include "kelvara/ui/TableCaption.h"

namespace kelvara::ui {

namespace {

constexpr int kInitialWidth = 900;
constexpr int kInitialHeight = 640;

// The levels offered in the list; "Other" after them takes any level from
// the field beside it, a percentage with up to three decimals.
constexpr double kListedLevels[] = {0.9, 0.95, 0.99};
// The list's index of "Other", right after the listed levels: 3 with three levels.
constexpr int kOtherLevel = static_cast<int>(std::size(kListedLevels));
constexpr int kPercentDecimals = 3;
// The field's arrows step by half a percent, from 95.000% to 95.500%.
constexpr double kPercentStep = 0.5;

QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

IntervalsWnd::IntervalsWnd(const WindowServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(services.store), settings_(services.analysis) {
    options_ = settings_.Intervals();
    // Only a level exactly equal to a listed one starts on the list; 0.975, for one, starts on
    // "Other" with 97.500% in the field.
    levelIsOther_ = std::find(std::begin(kListedLevels), std::end(kListedLevels), options_.level) ==
                    std::end(kListedLevels);
    Layout();
    CreateControls();
    ShowChoice();
    // ShowChoice and Refresh both use the controls and model that CreateControls makes, so they
    // come after it.
    Refresh();
    show();
}

IntervalsWnd::~IntervalsWnd() = default;

void IntervalsWnd::Layout() {
    // WindowOf finds the open intervals window by this name; with WA_DeleteOnClose a closed window
    // is deleted, and closeEvent gives the name up.
    setObjectName(QLatin1String(kWindowName));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::NonModal);
    resize(kInitialWidth, kInitialHeight);
}

void IntervalsWnd::CreateControls() {
    captionTxt_ = new QLabel(this);
    captionTxt_->setObjectName(QStringLiteral("CaptionTxt"));
    captionTxt_->setTextFormat(Qt::PlainText);
    captionTxt_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    captionTxt_->setAccessibleName(tr("Table of the intervals"));

    model_ = new ResultTableModel(this);
    intervalsTbl_ = new QTableView(this);
    intervalsTbl_->setObjectName(QStringLiteral("IntervalsTbl"));
    intervalsTbl_->setModel(model_);
    intervalsTbl_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    intervalsTbl_->setSelectionBehavior(QAbstractItemView::SelectRows);
    intervalsTbl_->setAlternatingRowColors(true);
    intervalsTbl_->setWordWrap(false);
    intervalsTbl_->verticalHeader()->hide();
    intervalsTbl_->horizontalHeader()->setStretchLastSection(true);

    methodTxt_ = new QLabel(this);
    methodTxt_->setObjectName(QStringLiteral("MethodTxt"));
    methodTxt_->setTextFormat(Qt::PlainText);

    // Copy acts on the whole table, from the button or with Ctrl+C anywhere
    // in the window but in the level's field, where Ctrl+C copies the
    // field's own selection as in any text field.
    copyAction_ = new QAction(tr("Copy"), this);
    copyAction_->setObjectName(QStringLiteral("IntervalsCopy"));
    copyAction_->setShortcut(QKeySequence::Copy);
    copyAction_->setShortcutContext(Qt::WindowShortcut);
    addAction(copyAction_);
    connect(copyAction_, &QAction::triggered, this, &IntervalsWnd::CopyBtn_Action);

    copyBtn_ = new QPushButton(tr("Copy"), this);
    copyBtn_->setObjectName(QStringLiteral("CopyBtn"));
    copyBtn_->setToolTip(tr("Copy the table as tab-separated text (Ctrl+C)"));
    connect(copyBtn_, &QPushButton::clicked, this, &IntervalsWnd::CopyBtn_Action);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(methodTxt_, 1);
    buttons->addWidget(copyBtn_);

    auto* column = new QVBoxLayout(this);
    column->addWidget(captionTxt_);
    column->addLayout(CreateChoiceControls());
    column->addWidget(intervalsTbl_, 1);
    column->addLayout(buttons);

    // A new calculation refills the table; a changed choice goes through Settings_Change, so
    // options_ is updated before the table is filled.
    connect(&store_, &CalculationStore::reportedTableChanged, this, &IntervalsWnd::Refresh);
    connect(&settings_, &AnalysisSettings::changed, this, &IntervalsWnd::Settings_Change);

    // Escape closes the window, as it does a dialog.
    auto* escape = new QShortcut(QKeySequence::Cancel, this);
    escape->setObjectName(QStringLiteral("IntervalsClose"));
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

QLayout* IntervalsWnd::CreateChoiceControls() {
    levelBox_ = new QComboBox(this);
    levelBox_->setObjectName(QStringLiteral("LevelBox"));
    for (const double level : kListedLevels) {
        levelBox_->addItem(FromStd(LevelPercentText(level)) + QLatin1Char('%'));
    }
    levelBox_->addItem(tr("Other"));
    levelBox_->setToolTip(tr("Confidence level of every interval"));
    connect(levelBox_, &QComboBox::activated, this, &IntervalsWnd::LevelBox_Change);

    // Strictly between 0% and 100%: the smallest and largest values the
    // field's decimals can show.
    const double unit = std::pow(10.0, -kPercentDecimals);
    levelFld_ = new QDoubleSpinBox(this);
    levelFld_->setObjectName(QStringLiteral("LevelFld"));
    levelFld_->setDecimals(kPercentDecimals);
    levelFld_->setRange(unit, 100 - unit);
    levelFld_->setSingleStep(kPercentStep);
    levelFld_->setSuffix(QStringLiteral("%"));
    // The value is taken only when typing is done (Enter, leaving the field or the arrows), so
    // typing 97.5 does not choose 9% and 97% on the way.
    levelFld_->setKeyboardTracking(false);
    levelFld_->setAccessibleName(tr("Other confidence level"));
    connect(levelFld_, &QDoubleSpinBox::valueChanged, this, &IntervalsWnd::LevelFld_Change);

    methodBox_ = new QComboBox(this);
    methodBox_->setObjectName(QStringLiteral("MethodBox"));
    for (const ProportionMethodSpec& spec : kProportionMethods) {
        methodBox_->addItem(FromStd(spec.text));
    }
    methodBox_->setToolTip(
        tr("Interval of every proportion; G, J, ARR, NNT and AUC combine its "
           "limits"));
    connect(methodBox_, &QComboBox::activated, this, &IntervalsWnd::MethodBox_Change);

    auto* levelTxt = new QLabel(tr("&Level:"), this);
    levelTxt->setBuddy(levelBox_);
    auto* methodTxt = new QLabel(tr("&Proportions:"), this);
    methodTxt->setBuddy(methodBox_);

    auto* row = new QHBoxLayout;
    row->addWidget(levelTxt);
    row->addWidget(levelBox_);
    row->addWidget(levelFld_);
    row->addSpacing(levelTxt->fontMetrics().averageCharWidth() * 2);
    row->addWidget(methodTxt);
    row->addWidget(methodBox_);
    row->addStretch(1);
    return row;
}

void IntervalsWnd::ShowChoice() {
    // Blocks the field's valueChanged while setValue below shows the level, so showing a choice
    // does not choose it again through LevelFld_Change.
    const QSignalBlocker blockField(levelFld_);
    const auto listed =
        std::find(std::begin(kListedLevels), std::end(kListedLevels), options_.level);
    const int levelIndex =
        levelIsOther_ ? kOtherLevel : static_cast<int>(listed - std::begin(kListedLevels));
    levelBox_->setCurrentIndex(levelIndex);
    levelFld_->setEnabled(levelIndex == kOtherLevel);
    // The field holds the level as a percentage even while disabled, 0.95 as 95.000, so choosing
    // "Other" starts from the level in use.
    levelFld_->setValue(options_.level * 100);
    const auto method = std::find_if(
        std::begin(kProportionMethods), std::end(kProportionMethods),
        [this](const ProportionMethodSpec& spec) { return spec.method == options_.method; });
    methodBox_->setCurrentIndex(static_cast<int>(method - std::begin(kProportionMethods)));
}

void IntervalsWnd::Choose(const IntervalOptions& options) {
    // choosing_ tells Settings_Change that a change arriving while SetIntervals runs comes from
    // these controls.
    choosing_ = true;
    settings_.SetIntervals(options);
    choosing_ = false;
    // The same choice again changes nothing, but the controls show it.
    ShowChoice();
}

void IntervalsWnd::Settings_Change() {
    const IntervalOptions& chosen = settings_.Intervals();
    if (chosen.level == options_.level && chosen.method == options_.method) {
        return;  // the pre-test probability, not shown here
    }
    // A level chosen elsewhere is shown on the list when it is there; one
    // chosen here stays where it was chosen, on the list or in the field.
    if (!choosing_ && chosen.level != options_.level) {
        // For example, 0.99 chosen in another window selects 99% on the list, while 99 typed into
        // the field here stays under "Other".
        levelIsOther_ = std::find(std::begin(kListedLevels), std::end(kListedLevels),
                                  chosen.level) == std::end(kListedLevels);
    }
    // The choice is taken before ShowChoice and Refresh, both of which read options_.
    options_ = chosen;
    ShowChoice();
    Refresh();
}

void IntervalsWnd::LevelBox_Change() {
    const int index = levelBox_->currentIndex();
    levelIsOther_ = index == kOtherLevel;
    IntervalOptions options = options_;
    // A listed index sets its level; "Other", or -1 with no selection, leaves options.level as it
    // was.
    if (index >= 0 && index < kOtherLevel) {
        options.level = kListedLevels[index];
    }
    // "Other" keeps the level until the field beside it changes it.
    Choose(options);
    if (levelIsOther_) {
        // Focus moves to the field so that a level can be typed at once.
        levelFld_->setFocus(Qt::OtherFocusReason);
    }
}

void IntervalsWnd::LevelFld_Change() {
    IntervalOptions options = options_;
    // The field is in percent: 97.5 becomes 0.975.
    options.level = levelFld_->value() / 100;
    Choose(options);
}

void IntervalsWnd::MethodBox_Change() {
    IntervalOptions options = options_;
    const int index = methodBox_->currentIndex();
    // An index outside the methods, such as -1 with no selection, keeps the method in use.
    if (index >= 0 && index < static_cast<int>(std::size(kProportionMethods))) {
        options.method = kProportionMethods[index].method;
    }
    Choose(options);
}

QString IntervalsWnd::Title() const {
    QString title = FromStd(IntervalsHeading(options_.level));
    // The method is named in the title only when it differs from the default IntervalOptions
    // method.
    if (options_.method != IntervalOptions{}.method) {
        title += QStringLiteral(" - ") + FromStd(ProportionMethodInfo(options_.method).text);
    }
    return title;
}

void IntervalsWnd::Refresh() {
    setWindowTitle(Title());
    intervalsTbl_->setAccessibleName(Title());
    methodTxt_->setText(FromStd(IntervalsSettingsLine(options_)));
    // There is no reported table until Calculate has been pressed; then the table is cleared and
    // the caption says so.
    const std::optional<ContingencyTable>& table = store_.ReportedTable();
    if (table) {
        model_->SetTable(IntervalsTable(ConfidenceIntervals(*table, options_), options_));
        captionTxt_->setText(TableCaption(*table));
    } else {
        model_->Clear();
        captionTxt_->setText(
            tr("No calculation: press Calculate in the Control window to see its intervals."));
    }
    intervalsTbl_->resizeColumnsToContents();
    // Copy, from the button or the shortcut, is enabled only while there is a table to copy.
    copyBtn_->setEnabled(table.has_value());
    copyAction_->setEnabled(table.has_value());
}

void IntervalsWnd::CopyBtn_Action() {
    // Nothing is copied from an empty table.
    if (model_->rowCount() == 0) {
        return;
    }
    // The clipboard gets the title and the settings line, tab-separated, on the first line, and
    // the table's tab-separated rows below.
    QGuiApplication::clipboard()->setText(Title() + QLatin1Char('\t') +
                                          FromStd(IntervalsSettingsLine(options_)) +
                                          QLatin1Char('\n') + model_->TabSeparated());
}

void IntervalsWnd::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The name is given up only when the close goes ahead, so the next request through WindowOf
    // builds a fresh window.
    if (event->isAccepted()) {
        setObjectName(QString());  // no longer the open intervals window
    }
}

}  // namespace kelvara::ui
