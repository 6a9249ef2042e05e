/*
 * Drives random user events against the pool window and checks the window after each one. Step
 * opens the window through the Window menu when none is open, and that opening is the whole event;
 * otherwise it draws a number below 100 and hands off to one of the typing, pasting, clicking,
 * waiting or closing helpers. Open slows the window's jobs and wires its input signals to the
 * watchdog, so Check can require the working state to end within a limit counted from the last
 * input. Check then compares the shown result and the status with the table, the model and the
 * analysis settings as they stand, and confirms that closed windows are gone.
 */
#include "RandomPoolEvents.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <map>

#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/NewestJobRunner.h"
#include "kelvara/ui/PoolFit.h"
#include "kelvara/ui/PoolPostTestWnd.h"
#include "kelvara/ui/PoolWnd.h"
#include "kelvara/ui/ResultTableModel.h"
#include "kelvara/ui/StudyTableModel.h"

namespace kelvara::testing {

using ui::PoolWnd;
using ui::StudyTableModel;

namespace {

// The event name given by Names, and the label under which steps are counted and the watchdog
// reports.
constexpr char kPool[] = "Pool Studies";
// Up to this many studies a fit is quick: its "working" state must end
// within a few seconds of the last edit, even in a sanitizer build.
constexpr int kSmallTable = 50;
constexpr std::chrono::milliseconds kSmallTableLimit{5000};
// Ten minutes, for tables above kSmallTable rows, which can hold thousands of pasted studies.
constexpr std::chrono::milliseconds kLargeTableLimit{600000};

QString RandomId(Dice& dice) {
    // Eight ids in ten are "S" and a number, so typed ids can repeat; the rest are up to 12
    // characters of arbitrary paste text.
    return dice.Percent(80) ? QStringLiteral("S%1").arg(dice.Below(1000))
                            : RandomPasteText(dice).left(12);
}

// The counts of one study that pools: a, b, c, d.
QStringList GoodCounts(Dice& dice) {
    const std::uint32_t diseased = 5 + dice.Below(120);
    const std::uint32_t healthy = 5 + dice.Below(240);
    // As long as Below(n) stays under n, the + 1 lets tp reach diseased and tn reach healthy, and
    // c = diseased - tp and b = healthy - tn never drop below zero as unsigned values. With
    // diseased 15 and healthy 25, draws of tp 12 and tn 20 give a, b, c, d = 12, 5, 3, 20.
    const std::uint32_t tp = dice.Below(diseased + 1);
    const std::uint32_t tn = dice.Below(healthy + 1);
    return {QString::number(tp), QString::number(healthy - tn), QString::number(diseased - tp),
            QString::number(tn)};
}

void SendText(QWidget* window, const QString& text) {
    for (const QChar ch : text) {
        // Qt::Key codes of printable Latin-1 characters equal their upper-case code points, so the
        // key comes from ch.toUpper() while the event text keeps the typed case. Each character is
        // one click sent to the window's handle, and it reaches whichever widget has focus.
        QTest::sendKeyEvent(QTest::Click, window->windowHandle(), Qt::Key(ch.toUpper().unicode()),
                            QString(ch), Qt::NoModifier);
    }
}

}  // namespace

QString RandomStudyLines(Dice& dice, int rows) {
    QStringList lines;
    // Three pastes in ten start with a header line, which the table must tell apart from a study.
    if (dice.Percent(30)) {
        lines.append(QStringLiteral("id\ta\tb\tc\td"));
    }
    for (int k = 0; k < rows; ++k) {
        // Ids run S1, S2, … by row, so the studies of one paste differ by id.
        QStringList fields{QStringLiteral("S%1").arg(k + 1)};
        fields += GoodCounts(dice);
        // Kinds 0 to 3 make one count huge, 4 to 7 replace one with RandomCountText, 8 drops the
        // last field and 9 adds a sixth. Kinds 10 to 99, nine rows in ten, stay as GoodCounts made
        // them.
        const std::uint32_t kind = dice.Below(100);
        if (kind < 4) {
            // Index 0 holds the id, so 1 + Below(4) picks one of the four counts.
            fields[1 + int(dice.Below(4))] = QStringLiteral("999999999");  // huge
        } else if (kind < 8) {
            fields[1 + int(dice.Below(4))] = RandomCountText(dice);  // maybe bad
        } else if (kind < 9) {
            fields.removeLast();  // a field short
        } else if (kind < 10) {
            fields.append(QStringLiteral("7"));  // one too many
        }
        lines.append(fields.join(QLatin1Char('\t')));
    }
    // Two pastes in ten use "\r\n" line endings. Counting '\n' later still gives the number of
    // lines, since each "\r\n" holds one.
    return lines.join(dice.Percent(20) ? QStringLiteral("\r\n") : QStringLiteral("\n"));
}

QStringList PoolEvents::Names() const {
    return {QLatin1String(kPool)};
}

// The window says it is pooling (a fit dropped for newer input may still run
// unseen).
bool PoolEvents::Working() const {
    const PoolWnd* window = OpenWindowOf<PoolWnd>();
    // False when no pool window is open.
    return window && window->StatusTxt()->text().startsWith(QStringLiteral("Pooling "));
}

PoolWnd* PoolEvents::Open(Dice& dice) {
    // An open window is handed straight back. Only when none exists does this call open one and
    // return nullptr, which ends the Step.
    if (PoolWnd* window = OpenWindowOf<PoolWnd>()) {
        return window;
    }
    run_.Step(QStringLiteral("open the pool window from the Window menu"));
    ChooseMenuItem("PoolMenuItem");
    PoolWnd* window = OpenWindowOf<PoolWnd>();
    if (!window) {
        Fault(QStringLiteral("the Window menu opened no pool window"));
        return nullptr;
    }
    // Zero is listed twice, so no pause is the likeliest single choice. The pause delays each job
    // of the window's runner, so later events can arrive while a fit still waits or runs, and
    // Check adds it to the watchdog limit.
    static const int pauses[] = {0, 0, 30, 100, 250};
    pause_ = std::chrono::milliseconds(dice.Pick(pauses));
    window->Runner()->SetPauseBeforeJobs(pause_);
    // Each edit of the studies, each change of model and each change of the shared analysis
    // settings marks fresh input, and the watchdog measures working time from the latest one. The
    // window is the context of every connection, so the connections end with it.
    const auto input = [this] { watchdog_.Input(); };
    QObject::connect(window->Studies(), &StudyTableModel::studiesChanged, window, input);
    QObject::connect(window->ModelCmb(), &QComboBox::currentIndexChanged, window, input);
    QObject::connect(&run_.Services().analysis, &ui::AnalysisSettings::changed, window, input);
    QObject::connect(window->Runner(), &ui::NewestJobRunner::done, window, [this] { ++fits_; });
    return nullptr;  // opening it was the event
}

void PoolEvents::Step(Dice& dice) {
    run_.Count(QLatin1String(kPool));
    PoolWnd* window = Open(dice);
    if (!window) {
        return;
    }
    // Of 100 draws: 22 type, 11 paste, 5 add a row, 5 remove rows, 2 each for Open…, Save…, Print
    // and Save Picture, 6 switch models, 4 change tabs, 4 copy, 5 go to the post-test window, 8
    // press keys, 7 click, 8 wait and 7 close.
    const std::uint32_t kind = dice.Below(100);
    const auto click = [this, window](QPushButton* button) {
        // The step is recorded whether or not the click happens; the click is sent only while
        // InFront(window) holds.
        run_.Step(QStringLiteral("click ") + button->objectName() +
                  QStringLiteral(" of the pool window"));
        if (InFront(window)) {
            QTest::mouseClick(button, Qt::LeftButton);
        }
    };
    if (kind < 22) {
        TypeIntoTable(window, dice);
    } else if (kind < 33) {
        PasteRows(window, dice);
    } else if (kind < 38) {
        click(window->findChild<QPushButton*>(QStringLiteral("AddRowBtn")));
    } else if (kind < 43) {
        RemoveRows(window, dice);
    } else if (kind < 45) {
        click(window->findChild<QPushButton*>(QStringLiteral("OpenBtn")));
    } else if (kind < 47) {
        click(window->findChild<QPushButton*>(QStringLiteral("SaveBtn")));
    } else if (kind < 53) {
        // Flips between indexes 0 and 1 of the model box; the resulting currentIndexChanged counts
        // as input for the watchdog.
        const int model = 1 - window->ModelCmb()->currentIndex();
        run_.Step(QStringLiteral("choose model %1 in the pool window").arg(model));
        window->ModelCmb()->setCurrentIndex(model);
    } else if (kind < 57) {
        const int tab = int(dice.Below(std::uint32_t(window->Tabs()->count())));
        run_.Step(QStringLiteral("show tab %1 of the pool window").arg(tab));
        window->Tabs()->setCurrentIndex(tab);
    } else if (kind < 61) {
        Copy(window);
    } else if (kind < 63) {
        click(window->PrintBtn());
    } else if (kind < 65) {
        click(window->SavePictureBtn());
    } else if (kind < 70) {
        PostTest(window, dice);
    } else if (kind < 78) {
        PressRandomKey(run_, window, dice);
    } else if (kind < 85) {
        ClickRandomly(run_, window,
                      {window->StudiesTbl(), window->ModelCmb(), window->Tabs(), window->CopyBtn(),
                       window->PostTestBtn()},
                      dice);
    } else if (kind < 93) {
        WaitForFit(window, dice);
    } else {
        // CloseWindow may delete the window or leave it open, and the QPointer tells these cases
        // apart. A window that still exists but is hidden goes into closed_, and the next Check
        // requires that pointer to be null by then.
        const QPointer<PoolWnd> alive(window);
        CloseWindow(run_, window, dice);
        if (alive && !alive->isVisible()) {
            closed_.append(alive);
        }
    }
}

// A cell chosen and a text typed into it, the way a user edits a table: the
// first key opens the cell's editor; Return, Tab, Escape or a click elsewhere
// ends it, or the editor stays open.
void PoolEvents::TypeIntoTable(PoolWnd* window, Dice& dice) {
    QTableView* table = window->StudiesTbl();
    StudyTableModel* studies = window->Studies();
    // max(1, …) keeps the draw range non-empty for an empty table. The step is still logged, and
    // the return below skips typing when there is no row.
    const int row = int(dice.Below(std::uint32_t(std::max(1, studies->rowCount()))));
    const int column = int(dice.Below(StudyTableModel::kTextColumns));
    // Column 0 holds the id and gets id-like text; the other text columns get count text that may
    // not be a number.
    const QString text = column == 0 ? RandomId(dice) : RandomCountText(dice);
    run_.Step(QStringLiteral("type \"%1\" into row %2, column %3 of the pool window")
                  .arg(Describe(text))
                  .arg(row)
                  .arg(column));
    if (!InFront(window) || studies->rowCount() == 0) {
        return;
    }
    // SendText sends keys to the window rather than to the table, so the focus and the current
    // index decide which cell they reach.
    table->setFocus(Qt::OtherFocusReason);
    table->setCurrentIndex(studies->index(row, column));
    // A typed key can end with the window deleted, so alive is tested before the window is used
    // again.
    const QPointer<PoolWnd> alive(window);
    SendText(window, text);
    if (!alive) {
        return;
    }
    // Return is listed twice, which makes it the likeliest ending. Key_unknown sends nothing, so
    // the editor stays open for a later event to end.
    static const Qt::Key endings[] = {Qt::Key_Return, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Escape,
                                      Qt::Key_unknown};
    const Qt::Key ending = dice.Pick(endings);
    if (ending != Qt::Key_unknown) {
        QTest::sendKeyEvent(QTest::Click, window->windowHandle(), ending, QString(),
                            Qt::NoModifier);
    }
}

// Lines copied from a spreadsheet, pasted by Ctrl+V in the table or by the
// Paste button; or one cell's text into the current cell.
void PoolEvents::PasteRows(PoolWnd* window, Dice& dice) {
    QString text;
    // Fifteen pastes in a hundred are one cell's text. Of the rest, two in a hundred hold 1000 or
    // more rows, enough to pass kSmallTable and make a slow fit; the others hold 1 to 12.
    if (dice.Percent(15)) {
        text = RandomCountText(dice);
    } else {
        const int rows = dice.Percent(2) ? 1000 + int(dice.Below(1500)) : 1 + int(dice.Below(12));
        text = RandomStudyLines(dice, rows);
    }
    // The clipboard is set before the InFront test, so a skipped paste still leaves this text for
    // a later Ctrl+V or Paste click.
    QGuiApplication::clipboard()->setText(text);
    const bool byKey = dice.Percent(50);
    run_.Step(QStringLiteral("paste \"%1\" (%2 lines) into the pool window by %3")
                  .arg(Describe(text))
                  .arg(text.count(QLatin1Char('\n')) + 1)
                  .arg(byKey ? QStringLiteral("Ctrl+V") : QStringLiteral("its button")));
    if (!InFront(window)) {
        return;
    }
    if (byKey) {
        window->StudiesTbl()->setFocus(Qt::OtherFocusReason);
        // The event's text is the control character that Ctrl+V types, as a real key press would
        // give.
        QTest::sendKeyEvent(QTest::Click, window->windowHandle(), Qt::Key_V, QStringLiteral("\x16"),
                            Qt::ControlModifier);
    } else {
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("PasteBtn")),
                          Qt::LeftButton);
    }
}

// Some rows selected (now and then all of them) and removed by the button.
void PoolEvents::RemoveRows(PoolWnd* window, Dice& dice) {
    QTableView* table = window->StudiesTbl();
    // Read before anything is selected, and it bounds the drawn block so the selection stays
    // inside the table.
    const int rows = window->Studies()->rowCount();
    run_.Step(QStringLiteral("remove rows of the pool window"));
    if (!InFront(window)) {
        return;
    }
    // Select all happens even on an empty table. Otherwise, with no rows, the selection is left as
    // it was and the button is still clicked.
    if (dice.Percent(20)) {
        table->selectAll();
    } else if (rows > 0) {
        const int first = int(dice.Below(std::uint32_t(rows)));
        // The block never passes the last row, and at most five rows go at once: with 7 rows and
        // first 5, count is 1 or 2, so rows 5 to 5 or 5 to 6 are selected.
        const int count = 1 + int(dice.Below(std::uint32_t(std::min(rows - first, 5))));
        table->clearSelection();
        table->selectionModel()->select(QItemSelection(table->model()->index(first, 0),
                                                       table->model()->index(first + count - 1, 0)),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("RemoveRowsBtn")),
                      Qt::LeftButton);
}

// Copy by the button: the shown table's numbers, or nothing when none is
// shown (the button is off).
void PoolEvents::Copy(PoolWnd* window) {
    run_.Step(QStringLiteral("Copy in the pool window"));
    const QString marker = QStringLiteral("kelvara random events");
    // The marker goes in first, so a Copy that does nothing leaves it, and "no copy" stays
    // distinct from an empty copy.
    QGuiApplication::clipboard()->setText(marker);
    if (!InFront(window)) {
        return;
    }
    QTest::mouseClick(window->CopyBtn(), Qt::LeftButton);
    const QString copied = QGuiApplication::clipboard()->text();
    // With a result shown, the clipboard must equal the window's own tab-separated text and must
    // not be empty. With none, the disabled button must leave the marker.
    const QString expected = window->Shown() ? window->TabSeparated() : marker;
    if (copied != expected || (window->Shown() && copied.isEmpty())) {
        Fault(QStringLiteral("Copy in the pool window left \"%1\", not \"%2\"")
                  .arg(Describe(copied), Describe(expected)));
    }
}

// The post-test window opened by its button, or a probability typed into it.
void PoolEvents::PostTest(PoolWnd* window, Dice& dice) {
    ui::PoolPostTestWnd* postTest = window->PostTestWindow();
    // Without a post-test window the only event is its button. With one, two events in ten still
    // click the button, fifteen in a hundred of the rest close the window, and the others type a
    // pretest probability into its field.
    if (!postTest || dice.Percent(20)) {
        run_.Step(QStringLiteral("click PostTestBtn of the pool window"));
        if (InFront(window)) {
            QTest::mouseClick(window->PostTestBtn(), Qt::LeftButton);
        }
        return;
    }
    if (dice.Percent(15)) {
        CloseWindow(run_, postTest, dice);
        return;
    }
    TypeIntoField(run_, postTest, postTest->PretestFld(), RandomPercentText(dice), dice);
}

// The user waits a moment, or until the pooling is done.
void PoolEvents::WaitForFit(PoolWnd* window, Dice& dice) {
    const int wait = 50 + int(dice.Below(500));
    run_.Step(QStringLiteral("wait up to %1 ms for the pool window").arg(wait));
    const QPointer<PoolWnd> alive(window);
    // qWaitFor keeps the event loop running, so queued results can arrive. It returns early once
    // the window is gone or its runner is idle, and ": done" or ": working" is added to the step's
    // text.
    const bool done = QTest::qWaitFor([alive] { return !alive || !alive->Runner()->Busy(); }, wait);
    run_.Step(run_.StepText() + (done ? QStringLiteral(": done") : QStringLiteral(": working")));
}

// The result shown belongs to the table, the model and the settings as they
// are now: the same studies (by row, id and counts; those left out by row),
// the model chosen, the level and method of the settings.
void PoolEvents::CheckShown(PoolWnd* window) {
    const std::shared_ptr<const ui::PoolFit> shown = window->Shown();
    const bool any = shown != nullptr;
    // Copy, Print, Save Picture and the post-test button, and also a non-empty pooled table, must
    // all be on exactly when a result is shown.
    if (window->CopyBtn()->isEnabled() != any || window->PrintBtn()->isEnabled() != any ||
        window->SavePictureBtn()->isEnabled() != any || window->PostTestBtn()->isEnabled() != any ||
        (window->PooledModel()->rowCount() > 0) != any) {
        Fault(QStringLiteral("the pool window's commands or table do not follow its result "
                             "(%1 shown)")
                  .arg(any ? QStringLiteral("one") : QStringLiteral("none")));
    }
    ui::PoolPostTestWnd* postTest = window->PostTestWindow();
    if (!any) {
        // With nothing pooled, an open post-test window must hold no current numbers.
        if (postTest && postTest->Current()) {
            Fault(QStringLiteral("the pool's post-test window shows numbers with no pooling"));
        }
        return;
    }
    const PoolResult& result = shown->result;
    const ui::AnalysisSettings& settings = run_.Services().analysis;
    QStringList stale;
    // The box keeps each model's number as item data, and that number is compared with the
    // result's model as an int.
    if (int(result.model) != window->ModelCmb()->currentData().toInt()) {
        stale.append(QStringLiteral("another model"));
    }
    if (result.level != settings.Level() || result.method != settings.Method()) {
        stale.append(QStringLiteral("level %1 (now %2)").arg(result.level).arg(settings.Level()));
    }
    // Current studies are keyed by their table line, so each pooled study is found by line
    // whatever its order in the result.
    std::map<int, const PoolStudy*> now;
    for (const PoolStudy& study : window->Studies()->Studies()) {
        now[study.line] = &study;
    }
    std::size_t found = 0;
    // Each pooled study must still sit at its line with the same id and counts. The first mismatch
    // is recorded and the loop stops, which also leaves found short.
    for (const PoolStudyResult& pooled : result.studies) {
        const auto at = now.find(pooled.study.line);
        const PoolStudy& was = pooled.study;
        if (at == now.end() || at->second->id != was.id || at->second->a != was.a ||
            at->second->b != was.b || at->second->c != was.c || at->second->d != was.d) {
            stale.append(QStringLiteral("row %1 was %2 %3 %4 %5")
                             .arg(was.line)
                             .arg(was.a)
                             .arg(was.b)
                             .arg(was.c)
                             .arg(was.d));
            break;
        }
        ++found;
    }
    // Studies left out of the pooling are matched by line alone.
    for (const PoolExclusion& left : result.excluded) {
        found += now.count(left.line);
    }
    // Every current study must be accounted for. With four studies now and a result of three
    // pooled and one excluded, all on present lines, found is 4; a row added after the fit gives
    // "4 of 5 studies".
    if (found != now.size()) {
        stale.append(QStringLiteral("%1 of %2 studies").arg(found).arg(now.size()));
    }
    if (!stale.isEmpty()) {
        Fault(QStringLiteral("the pool window shows the pooling of earlier input as current: ") +
              stale.join(QStringLiteral(", ")));
    }
}

// The status says what is shown, why nothing is, or that the pooling runs;
// "working" only while it does.
void PoolEvents::CheckStatus(PoolWnd* window) {
    const StudyTableModel* studies = window->Studies();
    const bool busy = window->Runner()->Busy();
    const QString status = window->StatusTxt()->text();
    const bool pooling = status.startsWith(QStringLiteral("Pooling "));
    QString wrong;
    // A bad row, or no study at all, comes first: the status must start with the matching reason,
    // and no result may be shown. "Type the studies" applies only when there are no bad rows.
    if (!studies->BadRows().isEmpty() || studies->StudyCount() == 0) {
        const QString why = studies->BadRows().isEmpty()
                                ? QStringLiteral("Type the studies")
                                : QStringLiteral("Nothing is pooled while row");
        if (window->Shown() || !status.startsWith(why)) {
            wrong = QStringLiteral("not \"%1…\"").arg(why);
        }
    } else if (busy != pooling) {
        wrong = busy ? QStringLiteral("the pooling runs") : QStringLiteral("nothing runs");
    } else if (window->Shown() && !status.endsWith(QStringLiteral(" pooled."))) {
        wrong = QStringLiteral("a result is shown");
    }
    if (!wrong.isEmpty()) {
        Fault(QStringLiteral("the pool window's status \"%1\" (%2)").arg(status, wrong));
    }
}

void PoolEvents::Check() {
    // closed_ holds the windows hidden by a close since the last Check. Each is tested once and
    // the list is then cleared, so their deletion must have happened by this Check.
    for (const QPointer<PoolWnd>& closed : std::as_const(closed_)) {
        if (closed) {
            Fault(QStringLiteral("a closed pool window is still there"));
        }
    }
    closed_.clear();
    if (WindowsNamed(PoolWnd::kWindowName).size() > 1) {
        Fault(QStringLiteral("more than one pool window"));
    }
    PoolWnd* window = OpenWindowOf<PoolWnd>();
    if (!window) {
        return;
    }
    CheckShown(window);
    CheckStatus(window);
    // The row count picks the limit and the job pause is added to it: 40 rows with a 250 ms pause
    // allow 5250 ms from the last input.
    const bool small = window->Studies()->rowCount() <= kSmallTable;
    watchdog_.Check(run_, QLatin1String(kPool), Working(),
                    (small ? kSmallTableLimit : kLargeTableLimit) + pause_);
}

}  // namespace kelvara::testing
