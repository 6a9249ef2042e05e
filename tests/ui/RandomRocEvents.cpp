/*
 * Drives random user events against the ROC window and checks the window after each one. Patient
 * tables are built as tab-separated spreadsheet text and pasted, and the events also change the
 * reference, the positive label, the ticked tests, the directions, the cut-off and the tab, with
 * copies, waits and closings mixed in. Open slows the window's jobs and wires its input signals to
 * the watchdog; Step opens the window when none is open and otherwise draws one event. Check
 * requires the shown analysis to match the current choices and, for texts of at most kSmallTable
 * lines, recomputes it with FitRoc to compare counts and areas.
 */
#include "RandomRocEvents.h"

#include <QAbstractItemModel>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cmath>

#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/NewestJobRunner.h"
#include "kelvara/ui/PatientTableModel.h"
#include "kelvara/ui/PatientText.h"
#include "kelvara/ui/RocCurveView.h"
#include "kelvara/ui/RocFit.h"

namespace kelvara::testing {

using ui::RocWnd;

namespace {

// The event name given by Names, and the label under which steps are counted and the watchdog
// reports.
constexpr char kRoc[] = "ROC Analysis";
// Up to this many lines an analysis is quick: its "working" state must end
// within a few seconds of the last input, even in a sanitizer build; and the
// test analyses the table itself to compare.
constexpr std::size_t kSmallTable = 2000;
constexpr std::chrono::milliseconds kSmallTableLimit{5000};
// Ten minutes, for pastes beyond kSmallTable lines, which can run to thousands of patients.
constexpr std::chrono::milliseconds kLargeTableLimit{600000};

// A test's value: mostly a number (a rating, a concentration), now and then
// missing, huge, or no number at all.
QString RandomValue(Dice& dice, bool diseased) {
    const std::uint32_t kind = dice.Below(100);
    // Of 100 draws: 0 to 3 give a missing value (empty or "NA", half each), 4 and 5 count text
    // that may not be a number, 6 to 39 ratings, 40 the huge "1e308", and 41 to 99 a continuous
    // value.
    if (kind < 4) {
        return dice.Percent(50) ? QString() : QStringLiteral("NA");
    }
    if (kind < 6) {
        return RandomCountText(dice);  // maybe no number
    }
    if (kind < 40) {
        // Ratings run from 1 to 5; a diseased patient may get one more, up to 6, so the groups
        // differ a little.
        return QString::number(1 + dice.Below(5) + (diseased ? dice.Below(2) : 0));  // ratings
    }
    // Below(2000) / 500 spans 0 to just under 4, so values run from -2 to about 2, and diseased
    // ones are shifted up by 1. A draw of 1500 gives 1 for a healthy patient and 2 for a diseased
    // one.
    const double value = (diseased ? 1.0 : 0.0) + double(dice.Below(2000)) / 500.0 - 2.0;
    return kind < 41 ? QStringLiteral("1e308") : QString::number(value, 'g', 6);
}

// Steps that name a widget say what it is.
QString ItemName(const QListWidgetItem* item) {
    // The item's UserRole data holds the test's name. CheckShown uses the same value to list the
    // ticked tests it expects in the result.
    return item->data(Qt::UserRole).toString();
}

}  // namespace

QString RandomPatientLines(Dice& dice, int rows) {
    // One paste uses one label style for every row, so the reference column is uniform apart from
    // the rare invalid entries.
    const bool labels = dice.Percent(20);  // "yes"/"no" in place of 1/0
    const bool group = dice.Percent(20);
    const int tests = 1 + int(dice.Below(3));
    QStringList header{QStringLiteral("id"), QStringLiteral("reference")};
    for (int t = 0; t < tests; ++t) {
        header.append(QStringLiteral("marker%1").arg(t + 1));
    }
    if (group) {
        header.append(QStringLiteral("centre"));
    }
    // Unlike study lines, patient text always starts with a header naming its columns.
    QStringList lines{header.join(QLatin1Char('\t'))};
    for (int k = 0; k < rows; ++k) {
        // A blank line still uses up an index, so the patient ids skip a number after it.
        if (dice.Percent(2)) {
            lines.append(QString());  // a blank line
            continue;
        }
        const bool diseased = dice.Percent(40);
        QString reference = labels ? (diseased ? QStringLiteral("yes") : QStringLiteral("no"))
                                   : (diseased ? QStringLiteral("1") : QStringLiteral("0"));
        if (dice.Percent(2)) {
            reference = RandomPasteText(dice).left(6);  // neither
        }
        QStringList fields{QStringLiteral("P%1").arg(k + 1), reference};
        for (int t = 0; t < tests; ++t) {
            fields.append(RandomValue(dice, diseased));
        }
        if (group) {
            fields.append(dice.Percent(50) ? QStringLiteral("north") : QStringLiteral("south"));
        }
        // One row in a hundred loses its last field: the group when there is one, otherwise the
        // last test value.
        if (dice.Percent(1)) {
            fields.removeLast();  // a field short
        }
        lines.append(fields.join(QLatin1Char('\t')));
    }
    return lines.join(dice.Percent(20) ? QStringLiteral("\r\n") : QStringLiteral("\n"));
}

QStringList RocEvents::Names() const {
    return {QLatin1String(kRoc)};
}

// The window reads or analyses the patients.
bool RocEvents::Working() const {
    const RocWnd* window = OpenWindowOf<RocWnd>();
    if (!window) {
        return false;
    }
    const QString status = window->StatusTxt()->text();
    return status.startsWith(QStringLiteral("Reading the patients")) ||
           status.startsWith(QStringLiteral("Analysing"));
}

RocWnd* RocEvents::Open(Dice& dice) {
    if (RocWnd* window = OpenWindowOf<RocWnd>()) {
        // An open window is handed straight back; when a window is opened here, nullptr ends the
        // Step.
        return window;
    }
    run_.Step(QStringLiteral("open the ROC window from the Window menu"));
    ChooseMenuItem("RocMenuItem");
    RocWnd* window = OpenWindowOf<RocWnd>();
    if (!window) {
        Fault(QStringLiteral("the Window menu opened no ROC window"));
        return nullptr;
    }
    // Zero is listed twice, so no pause is the likeliest single choice. The pause delays each job
    // of the window's runner and is added to the watchdog limit in Check.
    static const int pauses[] = {0, 0, 30, 100, 250};
    pause_ = std::chrono::milliseconds(dice.Pick(pauses));
    window->Runner()->SetPauseBeforeJobs(pause_);
    // Each new patient table (a model reset), each choice of reference or positive label, each
    // tick of a test and each change of the shared analysis settings marks input for the watchdog.
    // The window is the context of every connection.
    const auto input = [this] { watchdog_.Input(); };
    QObject::connect(window->Patients(), &QAbstractItemModel::modelReset, window, input);
    QObject::connect(window->ReferenceCmb(), &QComboBox::currentIndexChanged, window, input);
    QObject::connect(window->PositiveCmb(), &QComboBox::currentIndexChanged, window, input);
    QObject::connect(window->TestsLst(), &QListWidget::itemChanged, window, input);
    QObject::connect(&run_.Services().analysis, &ui::AnalysisSettings::changed, window, input);
    return nullptr;  // opening it was the event
}

void RocEvents::Step(Dice& dice) {
    run_.Count(QLatin1String(kRoc));
    RocWnd* window = Open(dice);
    if (!window) {
        return;
    }
    // Of 100 draws: 22 paste, 2 Open…, 2 Clear, 18 change a list, 4 change tabs, 9 choose a
    // cut-off, 3 click Use Cut-off, 4 copy, 2 each for Print and Save Picture, 8 press keys, 8
    // click, 10 wait and 6 close.
    const std::uint32_t kind = dice.Below(100);
    const auto click = [this, window](QPushButton* button) {
        run_.Step(QStringLiteral("click ") + button->objectName() +
                  QStringLiteral(" of the ROC window"));
        if (InFront(window)) {
            QTest::mouseClick(button, Qt::LeftButton);
        }
    };
    if (kind < 22) {
        Paste(window, dice);
    } else if (kind < 24) {
        click(window->findChild<QPushButton*>(QStringLiteral("OpenBtn")));
    } else if (kind < 26) {
        click(window->findChild<QPushButton*>(QStringLiteral("ClearBtn")));
    } else if (kind < 44) {
        Choose(window, dice);
    } else if (kind < 48) {
        const int tab = int(dice.Below(std::uint32_t(window->Tabs()->count())));
        run_.Step(QStringLiteral("show tab %1 of the ROC window").arg(tab));
        window->Tabs()->setCurrentIndex(tab);
    } else if (kind < 57) {
        ChooseCriterion(window, dice);
    } else if (kind < 60) {
        click(window->UseCutoffBtn());
    } else if (kind < 64) {
        Copy(window);
    } else if (kind < 66) {
        click(window->PrintBtn());
    } else if (kind < 68) {
        click(window->SavePictureBtn());
    } else if (kind < 76) {
        PressRandomKey(run_, window, dice);
    } else if (kind < 84) {
        ClickRandomly(run_, window,
                      {window->PatientsTbl(), window->ReferenceCmb(), window->PositiveCmb(),
                       window->TestsLst(), window->DirectionCmb(), window->Tabs(),
                       window->TestCmb(), window->CriteriaTbl(), window->CopyBtn()},
                      dice);
    } else if (kind < 94) {
        Wait(window, dice);
    } else {
        // A window that survives CloseWindow but is hidden goes into closed_, and it must be
        // deleted by the next Check.
        const QPointer<RocWnd> alive(window);
        CloseWindow(run_, window, dice);
        if (alive && !alive->isVisible()) {
            closed_.append(alive);
        }
    }
}

// Patients copied from a spreadsheet, pasted by the button or by Ctrl+V in
// the table; now and then a text that is no table at all.
void RocEvents::Paste(RocWnd* window, Dice& dice) {
    QString text;
    if (dice.Percent(10)) {
        text = RandomPasteText(dice);
    } else {
        // Three table pastes in a hundred hold at least 3000 rows, beyond kSmallTable, so
        // CheckShown skips its recomputation and the long limit applies. The others hold 2 to 61
        // rows.
        const int rows = dice.Percent(3) ? 3000 + int(dice.Below(20000)) : 2 + int(dice.Below(60));
        text = RandomPatientLines(dice, rows);
    }
    QGuiApplication::clipboard()->setText(text);
    // Ctrl+V is used four times in ten, the Paste button otherwise.
    const bool byKey = dice.Percent(40);
    run_.Step(QStringLiteral("paste \"%1\" (%2 lines) into the ROC window by %3")
                  .arg(Describe(text))
                  .arg(text.count(QLatin1Char('\n')) + 1)
                  .arg(byKey ? QStringLiteral("Ctrl+V") : QStringLiteral("its button")));
    if (!InFront(window)) {
        return;
    }
    if (byKey) {
        window->PatientsTbl()->setFocus(Qt::OtherFocusReason);
        QTest::sendKeyEvent(QTest::Click, window->windowHandle(), Qt::Key_V, QStringLiteral("\x16"),
                            Qt::ControlModifier);
    } else {
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("PasteBtn")),
                          Qt::LeftButton);
    }
}

// The reference, its positive label, a test ticked or not, or a test's
// direction chosen, as a user chooses them in the lists.
void RocEvents::Choose(RocWnd* window, Dice& dice) {
    const auto pick = [this, &dice](QComboBox* box, const char* what) {
        // An empty combo box ends the event without a step.
        if (box->count() == 0) {
            return;
        }
        const int index = int(dice.Below(std::uint32_t(box->count())));
        run_.Step(QStringLiteral("choose %1 \"%2\" in the ROC window")
                      .arg(QLatin1String(what), Describe(box->itemText(index))));
        box->setCurrentIndex(index);
    };
    QListWidget* tests = window->TestsLst();
    const std::uint32_t kind = dice.Below(100);
    // Of 100 draws: 20 choose the reference, 15 the positive label, 45 toggle a test and 20 set a
    // direction.
    if (kind < 20) {
        pick(window->ReferenceCmb(), "the reference");
    } else if (kind < 35) {
        pick(window->PositiveCmb(), "the positive label");
    } else if (kind < 80) {
        if (tests->count() == 0) {
            return;
        }
        QListWidgetItem* item = tests->item(int(dice.Below(std::uint32_t(tests->count()))));
        // Any state other than fully checked, a partial one included, gets ticked; a checked item
        // gets unticked.
        const bool tick = item->checkState() != Qt::Checked;
        run_.Step(QStringLiteral("%1 the test \"%2\" of the ROC window")
                      .arg(tick ? QStringLiteral("tick") : QStringLiteral("untick"),
                           Describe(ItemName(item))));
        item->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
    } else {
        if (tests->count() > 0) {
            // The list's current row is set before the direction is drawn, as a user selects a
            // test before choosing its direction.
            tests->setCurrentRow(int(dice.Below(std::uint32_t(tests->count()))));
        }
        pick(window->DirectionCmb(), "the direction");
    }
}

// A cut-off chosen as a user chooses one: a row of the criterion table
// clicked, or a point of the curves.
void RocEvents::ChooseCriterion(RocWnd* window, Dice& dice) {
    // Returns before any step is logged when the window is not in front.
    if (!InFront(window)) {
        return;
    }
    if (dice.Percent(50)) {
        window->Tabs()->setCurrentIndex(RocWnd::kCriteriaTab);
        QTableView* table = window->CriteriaTbl();
        const int rows = table->model()->rowCount();
        run_.Step(QStringLiteral("click a criterion of the ROC window (%1 rows)").arg(rows));
        if (rows == 0) {
            return;
        }
        const int row = int(dice.Below(std::uint32_t(rows)));
        // scrollTo brings the row into the viewport first, so visualRect is an on-screen cell and
        // the click at its centre lands on that row.
        table->scrollTo(table->model()->index(row, 0));
        const QRect cell = table->visualRect(table->model()->index(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        return;
    }
    window->Tabs()->setCurrentIndex(RocWnd::kCurveTab);
    QWidget* view = window->CurveView();
    // max(1, …) keeps each draw range non-empty when the view has no size. The point falls
    // anywhere inside the view.
    const QPoint at(int(dice.Below(std::uint32_t(std::max(1, view->width())))),
                    int(dice.Below(std::uint32_t(std::max(1, view->height())))));
    run_.Step(QStringLiteral("click the curves of the ROC window at %1, %2").arg(at.x()).arg(at.y()));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
}

// Copy by the button: the area tables shown, or nothing when none is shown
// (the button is off).
void RocEvents::Copy(RocWnd* window) {
    run_.Step(QStringLiteral("Copy in the ROC window"));
    const QString marker = QStringLiteral("kelvara random events");
    // The marker goes in first, so a Copy that does nothing leaves it, and "no copy" stays
    // distinct from an empty copy.
    QGuiApplication::clipboard()->setText(marker);
    if (!InFront(window)) {
        return;
    }
    QTest::mouseClick(window->CopyBtn(), Qt::LeftButton);
    const QString copied = QGuiApplication::clipboard()->text();
    const QString expected = window->Shown() ? window->TabSeparated() : marker;
    if (copied != expected || (window->Shown() && copied.isEmpty())) {
        Fault(QStringLiteral("Copy in the ROC window left \"%1\", not \"%2\"")
                  .arg(Describe(copied), Describe(expected)));
    }
}

// The user waits a moment, or until the analysis is shown.
void RocEvents::Wait(RocWnd* window, Dice& dice) {
    const int wait = 50 + int(dice.Below(500));
    run_.Step(QStringLiteral("wait up to %1 ms for the ROC window").arg(wait));
    const QPointer<RocWnd> alive(window);
    // Waits 50 to 549 ms with the event loop running, and returns early once the window is gone or
    // its runner is idle.
    const bool done = QTest::qWaitFor([alive] { return !alive || !alive->Runner()->Busy(); }, wait);
    run_.Step(run_.StepText() + (done ? QStringLiteral(": done") : QStringLiteral(": working")));
}

// The analysis shown is that of the patients, reference, label and tests as
// they are now: its tests are those ticked, its level the settings', and
// for a small table the engine's own analysis of the table now gives the
// same counts and areas.
void RocEvents::CheckShown(RocWnd* window) {
    const std::shared_ptr<const ui::RocFit>& shown = window->Shown();
    const bool any = shown != nullptr;
    // Copy, Print and Save Picture follow the analysis; Use Cut-off needs a chosen cut-off as
    // well.
    if (window->CopyBtn()->isEnabled() != any || window->PrintBtn()->isEnabled() != any ||
        window->SavePictureBtn()->isEnabled() != any ||
        window->UseCutoffBtn()->isEnabled() != (any && window->Chosen().has_value())) {
        Fault(QStringLiteral("the ROC window's commands do not follow its analysis (%1 shown)")
                  .arg(any ? QStringLiteral("one") : QStringLiteral("none")));
    }
    const QString status = window->StatusTxt()->text();
    // The status must end " patients analysed." exactly when an analysis is shown.
    if (any != status.endsWith(QStringLiteral(" patients analysed."))) {
        Fault(QStringLiteral("the ROC window says \"%1\" with%2 an analysis")
                  .arg(status, any ? QString() : QStringLiteral("out")));
    }
    if (!any) {
        return;
    }
    // The request is rebuilt from the controls as they are now: the patient text, the reference,
    // the positive label only when one is selected, and the ticked tests in list order.
    ui::RocRequest request;
    request.text = window->Patients()->Text();
    request.read.reference = window->ReferenceCmb()->currentText().toStdString();
    if (window->PositiveCmb()->currentIndex() >= 0) {
        request.read.positive = window->PositiveCmb()->currentText().toStdString();
    }
    for (int k = 0; k < window->TestsLst()->count(); ++k) {
        const QListWidgetItem* item = window->TestsLst()->item(k);
        if (item->checkState() == Qt::Checked) {
            request.read.tests.push_back(ItemName(item).toStdString());
        }
    }
    // The options come from the shown result, so only the inputs can differ in the recomputation;
    // the level is compared with the settings separately.
    request.options = shown->result.options;
    QStringList stale;
    const std::vector<RocTestResult>& tests = shown->result.tests;
    std::vector<std::string> names;
    for (const RocTestResult& test : tests) {
        names.push_back(test.name);
    }
    // The names are compared as ordered vectors, so the result must list exactly the ticked tests,
    // in the list's order.
    if (names != request.read.tests) {
        stale.append(QStringLiteral("other tests"));
    }
    if (shown->result.options.intervals.level != run_.Services().analysis.Level()) {
        stale.append(QStringLiteral("another level"));
    }
    // Recomputation runs only while nothing is stale and the text has at most kSmallTable lines.
    // FitRoc runs here, on the test's own thread, with a fresh progress object.
    if (stale.isEmpty() && request.text->LineCount() <= kSmallTable) {
        ui::RocProgress progress;
        const std::shared_ptr<const ui::RocFit> now = ui::FitRoc(request, progress);
        if (!now->Analysed() || now->result.tests.size() != tests.size()) {
            stale.append(QStringLiteral("the table now gives no analysis"));
        } else {
            for (std::size_t t = 0; t < tests.size(); ++t) {
                const RocTestResult& was = tests[t];
                const RocTestResult& is = now->result.tests[t];
                // The same engine reads the same text with the same options, so the counts and the
                // area estimate must be equal. The first test that differs is reported and the
                // loop stops.
                if (was.diseased != is.diseased || was.nonDiseased != is.nonDiseased ||
                    was.missing != is.missing || was.auc.estimate != is.auc.estimate) {
                    stale.append(QStringLiteral("%1: %2 and %3 patients, area %4 (now %5, %6, %7)")
                                     .arg(QString::fromStdString(was.name))
                                     .arg(was.diseased)
                                     .arg(was.nonDiseased)
                                     .arg(was.auc.estimate)
                                     .arg(is.diseased)
                                     .arg(is.nonDiseased)
                                     .arg(is.auc.estimate));
                    break;
                }
            }
        }
    }
    if (!stale.isEmpty()) {
        Fault(QStringLiteral("the ROC window shows the analysis of earlier input as current: ") +
              stale.join(QStringLiteral(", ")));
    }
}

void RocEvents::Check() {
    // closed_ holds the windows hidden by a close since the last Check. Each is tested once and
    // the list is cleared, so their deletion must have happened by now.
    for (const QPointer<RocWnd>& closed : std::as_const(closed_)) {
        if (closed) {
            Fault(QStringLiteral("a closed ROC window is still there"));
        }
    }
    closed_.clear();
    if (WindowsNamed(RocWnd::kWindowName).size() > 1) {
        Fault(QStringLiteral("more than one ROC window"));
    }
    RocWnd* window = OpenWindowOf<RocWnd>();
    if (!window) {
        return;
    }
    CheckShown(window);
    // The limit follows the line count of the patient text, and the job pause is added to it.
    const bool small = window->Patients()->Text()->LineCount() <= kSmallTable;
    watchdog_.Check(run_, QLatin1String(kRoc), Working(),
                    (small ? kSmallTableLimit : kLargeTableLimit) + pause_);
}

}  // namespace kelvara::testing
