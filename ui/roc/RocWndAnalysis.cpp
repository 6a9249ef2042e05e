// The ROC window's analysis: the lists of columns following the table, each
// change asking for a new analysis off the interface thread (nothing shown
// in between, so no result outlives the table it came from), the progress
// line, and the result shown with the cut-off chosen from it.
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "kelvara/result_table.h"
#include "kelvara/roc_compare.h"
#include "kelvara/roc_svg.h"
#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/CriterionTableModel.h"
#include "kelvara/ui/NewestJobRunner.h"
#include "kelvara/ui/PatientTableModel.h"
#include "kelvara/ui/PatientText.h"
#include "kelvara/ui/ResultTablePanel.h"
#include "kelvara/ui/RocCurveView.h"
#include "kelvara/ui/RocFit.h"
#include "kelvara/ui/RocWnd.h"
#include "kelvara/ui/SvgPlotView.h"

namespace kelvara::ui {

namespace {

// The dot diagram and criterion plot of a test of at most this many
// patients are drawn again, on the interface thread, at the cut-off chosen.
constexpr std::int64_t kMostPatientsRedrawn = 200000;

// How near a click must come to a point of a curve to choose it, in pixels.
constexpr double kPickPixels = 16;

// The length is passed, so the view needs no terminating zero; the bytes are read as UTF-8.
QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString Whole(std::size_t n) {
    return QString::fromStdString(FormatResultNumber(double(n), NumberRule::Whole));
}

// The column name is kept in the item's user data, since the shown text may carry the direction.
std::string NameOf(const QListWidgetItem* item) {
    return item->data(Qt::UserRole).toString().toStdString();
}

// A test as the list of tests shows it: its name, and its direction when
// turned round.
QString TestItemText(const QString& name, RocDirection direction) {
    // For a test Age turned round this gives "Age (lower values)"; a test of higher values shows
    // its bare name.
    return direction == RocDirection::Lower ? RocWnd::tr("%1 (lower values)").arg(name) : name;
}

// Where a cut-off of a test lies among the rates: (1 - specificity,
// sensitivity).
QPointF RatesOf(const RocTestResult& test, const RocCounts& n) {
    // For a = 40 of 50 diseased and d = 90 of 100 without the disorder this is (0.1, 0.8).
    return {1 - double(n.d) / double(test.nonDiseased), double(n.a) / double(test.diseased)};
}

}  // namespace

void RocWnd::SetText(std::shared_ptr<const PatientText> text) {
    // Stopped first, so no job still reads the old text once the model holds the new one.
    StopWork();
    patients_->SetText(std::move(text));
    FillColumns();  // and analyses
}

void RocWnd::FillColumns() {
    // Clearing and adding items fires currentIndexChanged into ReferenceCmb_Change, which returns
    // at once while filling_ is set; it then runs once, for the final choice.
    filling_ = true;
    referenceCmb_->clear();
    for (const std::string& name : patients_->Text()->names) {
        if (!IsIdColumn(name)) {
            referenceCmb_->addItem(FromStd(name));
        }
    }
    filling_ = false;
    ReferenceCmb_Change();
}

void RocWnd::ReferenceCmb_Change() {
    if (filling_) {
        return;
    }
    filling_ = true;
    // Cleared so that ShowLabels, which fills it only when empty, takes the new reference's labels
    // from the next result.
    positiveCmb_->clear();
    // The groups: any column but the identifiers and the reference, the
    // one chosen kept while it is one.
    const QString group = groupCmb_->currentData().toString();
    groupCmb_->clear();
    groupCmb_->addItem(tr("None"));
    const std::string reference = referenceCmb_->currentText().toStdString();
    for (const std::string& name : patients_->Text()->names) {
        if (!IsIdColumn(name) && name != reference) {
            groupCmb_->addItem(FromStd(name), FromStd(name));
        }
    }
    // findData gives -1 when the former group is no longer offered, so the choice falls back to
    // index 0, None.
    groupCmb_->setCurrentIndex(group.isEmpty() ? 0 : std::max(0, groupCmb_->findData(group)));
    // Filled under filling_, so the items' itemChanged signals do not each ask for an analysis;
    // one Request follows.
    FillTests();
    filling_ = false;
    // The direction box follows the new current test, row 0 after FillTests.
    TestsLst_CurrentChange();
    Request();
}

void RocWnd::GroupCmb_Change() {
    if (filling_) {
        return;
    }
    filling_ = true;
    FillTests();
    filling_ = false;
    TestsLst_CurrentChange();
    Request();
}

void RocWnd::FillTests() {
    // Ticks are remembered by name across a refill; a column not seen before starts ticked.
    std::map<std::string, bool> ticked;
    for (int k = 0; k < testsLst_->count(); ++k) {
        ticked[NameOf(testsLst_->item(k))] = testsLst_->item(k)->checkState() == Qt::Checked;
    }
    testsLst_->clear();
    const std::string reference = referenceCmb_->currentText().toStdString();
    const std::string group = groupCmb_->currentData().toString().toStdString();
    for (const std::string& name : patients_->Text()->names) {
        if (IsIdColumn(name) || name == reference || name == group) {
            continue;
        }
        auto* item = new QListWidgetItem(FromStd(name), testsLst_);
        item->setData(Qt::UserRole, FromStd(name));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        const auto was = ticked.find(name);
        item->setCheckState(was == ticked.end() || was->second ? Qt::Checked : Qt::Unchecked);
        // directions_ outlives refills, so a test turned round keeps its direction and suffix when
        // the lists are rebuilt.
        const auto direction = directions_.find(name);
        if (direction != directions_.end()) {
            item->setText(TestItemText(FromStd(name), direction->second));
        }
    }
    // The first test is made current, or none on an empty list, which disables the direction box.
    testsLst_->setCurrentRow(testsLst_->count() > 0 ? 0 : -1);
}

void RocWnd::TestsLst_Change() {
    if (!filling_) {
        Request();
    }
}

void RocWnd::TestsLst_CurrentChange() {
    const QListWidgetItem* item = testsLst_->currentItem();
    directionCmb_->setEnabled(item != nullptr);
    if (item == nullptr) {
        return;
    }
    const auto direction = directions_.find(NameOf(item));
    // filling_ is raised around the change so DirectionCmb_Change neither stores nor asks for
    // anything; std::exchange restores the earlier value, so a call from within a fill stays
    // guarded.
    const bool wasFilling = std::exchange(filling_, true);
    directionCmb_->setCurrentIndex(directionCmb_->findData(
        int(direction == directions_.end() ? RocDirection::Higher : direction->second)));
    filling_ = wasFilling;
}

void RocWnd::DirectionCmb_Change() {
    QListWidgetItem* item = testsLst_->currentItem();
    if (filling_ || item == nullptr) {
        return;
    }
    const auto direction = RocDirection(directionCmb_->currentData().toInt());
    // Stored by column name, the key that Request and FillTests look it up by.
    directions_[NameOf(item)] = direction;
    const QString name = item->data(Qt::UserRole).toString();
    // setText fires itemChanged, which would otherwise ask for a second analysis through
    // TestsLst_Change.
    filling_ = true;
    item->setText(TestItemText(name, direction));
    filling_ = false;
    Request();
}

void RocWnd::Settings_Change() {
    Request();
}

void RocWnd::Request() {
    // Ignored while lists are filled; the fillers in ReferenceCmb_Change and GroupCmb_Change call
    // it once when done.
    if (filling_) {
        return;
    }
    StopWork();
    ShowFit(nullptr);  // nothing shown belongs to the table as it was
    patients_->SetErrors({});
    const std::shared_ptr<const PatientText>& text = patients_->Text();
    // A header line of 0 is taken as no patients yet, and only the hint is shown.
    if (text->headerLine == 0) {
        statusTxt_->setText(
            tr("Paste the patients from a spreadsheet (with the header line) or "
               "open a CSV file: a column for the reference standard and one "
               "for each test."));
        return;
    }
    RocRequest request;
    request.text = text;
    request.read.reference = referenceCmb_->currentText().toStdString();
    // With no label current the label is left empty, and FitRoc then asks for one unless the
    // labels are 1 and 0.
    if (positiveCmb_->currentIndex() >= 0) {
        request.read.positive = positiveCmb_->currentText().toStdString();
    }
    request.options.intervals = settings_.Intervals();
    request.read.group = groupCmb_->currentData().toString().toStdString();
    for (int k = 0; k < testsLst_->count(); ++k) {
        const QListWidgetItem* item = testsLst_->item(k);
        if (item->checkState() != Qt::Checked) {
            continue;
        }
        const std::string name = NameOf(item);
        request.read.tests.push_back(name);
        // Only tests given a direction pass a choice; the rest go to the analysis without one.
        const auto direction = directions_.find(name);
        if (direction != directions_.end()) {
            request.options.choices.push_back({name, direction->second, {}, {}});
        }
    }
    // With tests listed but none ticked nothing is run; an empty list of tests still goes to the
    // analysis.
    if (request.read.tests.empty() && testsLst_->count() > 0) {
        statusTxt_->setText(tr("Tick at least one test."));
        return;
    }
    // Each request gets its own progress, shared with the job, so StopWork can flag the cancelling
    // and drop its reference while the job keeps the object alive.
    progress_ = std::make_shared<RocProgress>();
    lines_ = text->LineCount();
    runner_->Request([request = std::move(request), progress = progress_] {
        // The fit goes back typed as const void; Runner_Done reads it again as RocFit.
        return std::shared_ptr<const void>(FitRoc(request, *progress));
    });
    // Ticked at once so the status line changes before the first interval passes.
    ProgressTimer_Tick();
    progressTimer_->start();
}

void RocWnd::StopWork() {
    if (progress_) {
        // The flag is set before the reference is dropped, so the running job sees it at its next
        // look.
        progress_->cancelled.store(true);
        progress_.reset();
    }
    runner_->Cancel();
    loader_->Cancel();
    progressTimer_->stop();
}

// FitRoc stores its progress every 4096 lines and the full count at the end: with 10000 lines the
// status may show 0, 4096 and 8192, then Analysing… once all are read.
void RocWnd::ProgressTimer_Tick() {
    if (!progress_) {
        return;
    }
    const std::size_t read = progress_->linesRead.load();
    if (read < lines_) {
        statusTxt_->setText(
            tr("Reading the patients: line %1 of %2…").arg(Whole(read), Whole(lines_)));
    } else {
        statusTxt_->setText(tr("Analysing…"));
    }
}

void RocWnd::Runner_Done() {
    progressTimer_->stop();
    progress_.reset();
    const std::shared_ptr<const RocFit> fit = runner_->Result<RocFit>();
    // No fit, or a cancelled one, changes nothing.
    if (!fit || fit->cancelled) {
        return;
    }
    // The labels are offered first, even when the fit stops for want of a label, so the user can
    // pick it.
    ShowLabels(*fit);
    if (fit->needsPositive) {
        statusTxt_->setText(
            tr("Choose the label of the patients with the disorder: the "
               "reference column holds other values than 1 and 0."));
        return;
    }
    if (!fit->errors.empty()) {
        patients_->SetErrors(fit->errors);
        QString message = FromStd(RocReadErrorText(fit->errors.front()));
        // %n counts the other lines, capped to the int range tr takes: 5 errors give "and 4 more
        // lines".
        if (fit->errorCount > 1) {
            message += tr(" (and %n more lines not read: nothing is analysed)", nullptr,
                          int(std::min<std::size_t>(fit->errorCount - 1, INT32_MAX)));
        } else {
            message += tr(" (nothing is analysed)");
        }
        statusTxt_->setText(message);
        // The table scrolls to the first bad line when the model has a row for it.
        const int row = patients_->RowOfLine(fit->errors.front().line);
        if (row >= 0) {
            patientsTbl_->scrollTo(patients_->index(row, 0));
        }
        return;
    }
    // The options error is shown if there is one, else the engine's error.
    if (!fit->optionsError.empty() || !fit->result.ok) {
        statusTxt_->setText(
            FromStd(fit->optionsError.empty() ? fit->result.error : fit->optionsError));
        return;
    }
    ShowFit(fit);
    // The count includes the patients missing a value, taken from the first test.
    const RocTestResult& first = fit->result.tests.front();
    statusTxt_->setText(
        tr("%1 patients analysed.")
            .arg(Whole(std::size_t(first.diseased + first.nonDiseased + first.missing))));
}

void RocWnd::ShowLabels(const RocFit& fit) {
    if (positiveCmb_->count() > 0) {
        return;  // chosen already
    }
    // Under filling_ the combo box's index changes reach Request, which returns at once.
    filling_ = true;
    for (const std::string& label : fit.labels) {
        positiveCmb_->addItem(FromStd(label));
    }
    // With needsPositive no label is current, so the user must choose; otherwise "1" is chosen, or
    // none when findText finds no such label.
    positiveCmb_->setCurrentIndex(fit.needsPositive ? -1
                                                    : positiveCmb_->findText(QStringLiteral("1")));
    filling_ = false;
}

void RocWnd::ShowFit(std::shared_ptr<const RocFit> fit) {
    shown_ = std::move(fit);
    // The chosen and compared cut-offs index the previous fit's tests, so they go with it.
    chosen_.reset();
    compared_.clear();
    ShowAreaTables();
    const QString none = tr("Nothing is analysed.");
    if (!shown_) {
        curveView_->SetSvg({}, none);
    } else {
        curveView_->SetSvg(QByteArray::fromStdString(shown_->curveSvg), none);
        curveView_->SetFrame(QSizeF(shown_->curveFrame.width, shown_->curveFrame.height),
                             QRectF(shown_->curveFrame.left, shown_->curveFrame.top,
                                    shown_->curveFrame.right - shown_->curveFrame.left,
                                    shown_->curveFrame.bottom - shown_->curveFrame.top));
    }
    // The tests are added without TestCmb_Change running for each; it runs once after, for the
    // final current test.
    const bool wasFilling = std::exchange(filling_, true);
    testCmb_->clear();
    if (shown_) {
        for (const RocTestResult& test : shown_->result.tests) {
            testCmb_->addItem(FromStd(test.name));
        }
    }
    filling_ = wasFilling;
    TestCmb_Change();
    ShowChosen();
}

void RocWnd::ShowAreaTables() {
    // Deleting a panel also takes it out of areaColumn_.
    for (std::vector<ResultTablePanel*>* panels : {&areaPanels_, &comparisonPanels_}) {
        for (ResultTablePanel* panel : *panels) {
            delete panel;
        }
        panels->clear();
    }
    notesTxt_->clear();
    if (!shown_) {
        return;
    }
    QStringList notes;
    // at counts insertions, so the area tables, test by test, come first, then the comparisons,
    // all above the notes.
    int at = 0;
    for (const RocTestResult& test : shown_->result.tests) {
        for (ResultTable& table : RocTestTables(test, shown_->result.options)) {
            AddPanel(std::move(table), QStringLiteral("AreaPanel"), areaPanels_, at);
        }
        for (const std::string& note : test.notes) {
            notes.append(FromStd(test.name + ": " + note));
        }
    }
    for (ResultTable& table : RocComparisonTables(shown_->result)) {
        AddPanel(std::move(table), QStringLiteral("ComparisonPanel"), comparisonPanels_, at);
    }
    notesTxt_->setText(notes.join(QLatin1Char('\n')));
}

void RocWnd::AddPanel(ResultTable table, const QString& name,
                      std::vector<ResultTablePanel*>& panels, int& at) {
    auto* panel = new ResultTablePanel(FromStd(table.heading), notesTxt_->parentWidget());
    // Numbered from 1 within each kind: AreaPanel1, AreaPanel2, ComparisonPanel1.
    panel->setObjectName(name + QString::number(panels.size() + 1));
    panel->SetTable(std::move(table));
    areaColumn_->insertWidget(at++, panel);
    panels.push_back(panel);
}

void RocWnd::TestCmb_Change() {
    if (filling_) {
        return;
    }
    const int test = testCmb_->currentIndex();
    criteria_->SetTest(shown_, test);
    criteriaTbl_->resizeColumnsToContents();
    ShowTestPictures();
    // Back on the chosen test, ShowChosen selects its row again.
    if (chosen_ && chosen_->test == testCmb_->currentIndex()) {
        ShowChosen();  // its row selected again
    }
}

void RocWnd::ShowTestPictures() {
    const int test = testCmb_->currentIndex();
    dotSvg_.clear();
    criterionSvg_.clear();
    if (shown_ && test >= 0) {
        const RocTestResult& result = shown_->result.tests[std::size_t(test)];
        // The precomputed pictures are used unless this test holds the chosen cut-off and has at
        // most 200000 patients; then a one-test result with the chosen cut-off and counts is drawn
        // here.
        if (chosen_ && chosen_->test == test &&
            result.diseased + result.nonDiseased <= kMostPatientsRedrawn) {
            // Drawn again with the cut-off chosen in place of Youden's.
            RocResult one;
            one.ok = true;
            one.options = shown_->result.options;
            one.tests.push_back(result);
            one.tests.back().cutoff = chosen_->value;
            one.tests.back().cutoffCounts = chosen_->counts;
            dotSvg_ = QByteArray::fromStdString(RocDotSvg(one, 0));
            criterionSvg_ = QByteArray::fromStdString(RocCriterionSvg(one, 0));
        } else {
            dotSvg_ = QByteArray::fromStdString(shown_->dotSvgs[std::size_t(test)]);
            criterionSvg_ = QByteArray::fromStdString(shown_->criterionSvgs[std::size_t(test)]);
        }
    }
    const QString none = tr("Nothing is analysed.");
    dotView_->SetSvg(dotSvg_, none);
    criterionPlotView_->SetSvg(criterionSvg_, none);
}

void RocWnd::CriteriaTbl_Click() {
    const QModelIndex current = criteriaTbl_->currentIndex();
    if (current.isValid()) {
        // The row is looked up in the test the criteria model shows, not the one in testCmb_.
        ChooseCriterion(criteria_->Test(), current.row());
    }
}

void RocWnd::ChooseCriterion(int test, int row) {
    // Test and row must index the fit's curves; the row is taken as an index into that test's
    // curve points.
    if (!shown_ || test < 0 || std::size_t(test) >= shown_->curves.size() || row < 0 ||
        std::size_t(row) >= shown_->curves[std::size_t(test)].size()) {
        return;
    }
    if (testCmb_->currentIndex() != test) {
        testCmb_->setCurrentIndex(test);  // its criteria shown
    }
    const RocTestResult& result = shown_->result.tests[std::size_t(test)];
    const RocCurvePoint& point = shown_->curves[std::size_t(test)][std::size_t(row)];
    // Counts a = tp, b = fp, c = diseased - tp, d = nonDiseased - fp: 40 true and 10 false
    // positives among 50 diseased and 100 others give a 40, b 10, c 10, d 90.
    chosen_ = Cutoff{
        test, row, point.cutoff,
        RocCounts{point.tp, point.fp, result.diseased - point.tp, result.nonDiseased - point.fp}};
    // compared_ holds at most one cut-off per test, newest last, and at most two: choosing A, B,
    // then A again gives [B, A]; then C gives [A, C].
    std::erase_if(compared_, [test](const Cutoff& c) { return c.test == test; });
    compared_.push_back(*chosen_);
    if (compared_.size() > 2) {
        compared_.erase(compared_.begin());
    }
    ShowChosen();
}

// The click is matched to the nearest curve point of any test in rate space; the distance is
// turned into pixels with the square's width for both axes.
void RocWnd::CurveView_Click(double falsePositiveRate, double truePositiveRate) {
    if (!shown_) {
        return;
    }
    const double scale = curveView_->PixelsPerRate();
    double best = std::numeric_limits<double>::infinity();
    int bestTest = -1;
    int bestRow = -1;
    for (std::size_t t = 0; t < shown_->curves.size(); ++t) {
        const RocTestResult& test = shown_->result.tests[t];
        const double n1 = double(test.diseased);
        const double n0 = double(test.nonDiseased);
        const std::vector<RocCurvePoint>& curve = shown_->curves[t];
        for (std::size_t k = 0; k < curve.size(); ++k) {
            const double distance = std::hypot(double(curve[k].fp) / n0 - falsePositiveRate,
                                               double(curve[k].tp) / n1 - truePositiveRate);
            // Only a strictly smaller distance wins, so on a tie the earlier test and point stay.
            if (distance < best) {
                best = distance;
                bestTest = int(t);
                bestRow = int(k);
            }
        }
    }
    // With a square 400 pixels wide, a point 0.03 away is 12 pixels off and is chosen; one 0.05
    // away, 20 pixels, is not.
    if (bestTest >= 0 && best * scale <= kPickPixels) {
        ChooseCriterion(bestTest, bestRow);
    }
}

void RocWnd::ShowChosen() {
    if (!chosen_ || !shown_) {
        QString hint;
        // A test whose criteria were not listed has no rows, so only its curve can give a cut-off.
        if (shown_ && criteria_->rowCount() == 0) {
            hint = tr("%1 has too many criteria to list: click a point of its curve to choose "
                      "a cut-off.")
                       .arg(testCmb_->currentText());
        } else if (shown_) {
            hint = tr("Choose a cut-off: click a row of the criteria or a point of a curve.");
        }
        cutoffTxt_->setText(hint);
        curveView_->SetMarker(std::nullopt);
        curveView_->SetOtherMarker(std::nullopt);
        ShowTestPictures();
        EnableCommands();
        return;
    }
    const RocTestResult& test = shown_->result.tests[std::size_t(chosen_->test)];
    const RocCounts& n = chosen_->counts;
    // Sensitivity is a over the diseased and specificity d over the others; the marker goes at (1
    // - specificity, sensitivity), as RatesOf places it.
    const double sensitivity = double(n.a) / double(test.diseased);
    const double specificity = double(n.d) / double(test.nonDiseased);
    QString text =
        tr("Cut-off %1 %2: a = %3, b = %4, c = %5, d = %6 (sensitivity %7, specificity %8)")
            .arg(FromStd(test.name),
                 CriterionTableModel::CriterionText(test.direction, chosen_->value),
                 QString::number(n.a), QString::number(n.b), QString::number(n.c),
                 QString::number(n.d), FromStd(FormatResultNumber(sensitivity)),
                 FromStd(FormatResultNumber(specificity)));
    std::optional<QPointF> other;
    if (compared_.size() == 2) {
        QStringList both;
        for (const Cutoff& cut : ComparedCutoffs()) {
            const RocTestResult& of = shown_->result.tests[std::size_t(cut.test)];
            both.append(FromStd(of.name) + QLatin1Char(' ') +
                        CriterionTableModel::CriterionText(of.direction, cut.value));
        }
        text += QLatin1Char('\n') + tr("Two tests to compare at their cut-offs: %1 and %2.")
                                        .arg(both.front(), both.back());
        const Cutoff& earlier = compared_.front();  // the other test's
        other = RatesOf(shown_->result.tests[std::size_t(earlier.test)], earlier.counts);
    }
    cutoffTxt_->setText(text);
    curveView_->SetMarker(QPointF(1 - specificity, sensitivity));
    curveView_->SetOtherMarker(other);
    ShowTestPictures();
    // The row is selected only when the criteria table shows the chosen test and has that row.
    if (criteria_->Test() == chosen_->test && chosen_->row < criteria_->rowCount()) {
        const QModelIndex row = criteria_->index(chosen_->row, 0);
        criteriaTbl_->selectionModel()->setCurrentIndex(
            row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        criteriaTbl_->scrollTo(row);
    }
    EnableCommands();
}

void RocWnd::EnableCommands() {
    // Copy, save and print need a result; Use needs a chosen cut-off; Compare needs two compared
    // cut-offs and the data, which FitRoc keeps only for two or more tests.
    const bool any = shown_ != nullptr;
    copyBtn_->setEnabled(any);
    savePictureBtn_->setEnabled(any);
    printBtn_->setEnabled(any);
    useCutoffBtn_->setEnabled(any && chosen_.has_value());
    compareBtn_->setEnabled(any && compared_.size() == 2 && shown_->data.has_value());
}

}  // namespace kelvara::ui
