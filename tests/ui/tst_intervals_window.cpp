// The intervals window: "95% Confidence Intervals…" in the results area's
// context menu, the table of the last calculation's intervals, Copy as
// tab-separated text, and what the window shows when there is no calculation.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "RecordingSeams.h"
#include "UiTest.h"
#include "kelvara/contingency_table.h"
#include "kelvara/intervals.h"
#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/CalculationStore.h"
#include "kelvara/ui/CellField.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/IntervalsWnd.h"
#include "kelvara/ui/WindowAccessors.h"

using kelvara::IntervalRow;
using kelvara::ui::CalculationStore;
using kelvara::ui::ControlWnd;
using kelvara::ui::IntervalsWnd;

namespace {

// The entry's text ends in the single ellipsis character "…", not three full stops, so an entry
// written with three dots would not compare equal here or in the menu checks below.
const QString kEntryText = QStringLiteral("95% Confidence Intervals…");
// Column captions in the order the view must show them: 0 label, 1 estimate, 2 lower, 3 upper, 4
// method, 5 note. The copy test also compares the clipboard's second line, split on tabs, against
// this list.
const QStringList kHeaders = {QStringLiteral("Statistic"), QStringLiteral("Estimate"),
                              QStringLiteral("Lower"),     QStringLiteral("Upper"),
                              QStringLiteral("Method"),    QStringLiteral("Note")};
// Must equal the size of kHeaders, since CompareWithEngine indexes kHeaders[c] for every c below
// it.
constexpr int kColumns = 6;
// The z of a 95% level, with the same digits the window prints in its line under the table ("z =
// 1.9599639845400538"); both closed forms below use it.
constexpr double kZ = 1.9599639845400538;
// A value shown with four decimals is within half a unit of the fourth.
constexpr double kShownTolerance = 0.00005 + 1e-12;

// The length is passed explicitly, so the engine's views need not end in a NUL.
QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Builds the table from the same four strings typed into the cells and asks the engine directly,
// so the window's table is checked against a separate call rather than against itself.
std::vector<IntervalRow> EngineRows(const char* a, const char* b, const char* c, const char* d) {
    return kelvara::ConfidenceIntervals(kelvara::BuildTable(a, b, c, d));
}

// Searches by the internal name (such as "OddsRatio"), not by the shown label. The pointer points
// into the vector, so callers recover the row index as a pointer difference from rows.data(); the
// vector must outlive it.
const IntervalRow* RowNamed(const std::vector<IntervalRow>& rows, std::string_view name) {
    for (const IntervalRow& row : rows) {
        if (row.name == name) {
            return &row;
        }
    }
    // A missing name gives nullptr; callers check it with QVERIFY2 before dereferencing.
    return nullptr;
}

// Reads a shown number: four decimals exactly, an optional minus.
bool ReadShown(const QString& text, double* value) {
    // Anchored and compiled once. "0.6923" and "-0.1000" match; "0.69235", "8.0780e+10", "NaN",
    // "-" and ".5000" do not.
    static const QRegularExpression fourDecimals(QStringLiteral("^-?[0-9]+\\.[0-9]{4}$"));
    // On a mismatch *value is left untouched and the caller's QVERIFY fails.
    if (!fourDecimals.match(text).hasMatch()) {
        return false;
    }
    // Should the pattern pass while the conversion fails, ok stays false and the read counts as
    // failed.
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok;
}

// Wilson's score interval of x out of n, written out in full.
void WilsonClosedForm(double x, double n, double* lower, double* upper) {
    // For x = 45, n = 65: z² ≈ 3.8415, centre = 46.9207 / 68.8415 ≈ 0.6816, and half ≈ 0.02847 ×
    // sqrt(13.846 + 0.9604) ≈ 0.1096, giving about 0.5720 to 0.7911.
    const double z2 = kZ * kZ;
    const double centre = (x + z2 / 2) / (n + z2);
    const double half = kZ / (n + z2) * std::sqrt(x * (n - x) / n + z2 / 4);
    *lower = centre - half;
    *upper = centre + half;
}

}  // namespace

// Each slot gets a new control window from init, and cleanup deletes every window. Helpers that
// find windows therefore start from none.
class IntervalsWindowTest : public QObject {
    Q_OBJECT

  public:
    // services_ is a copy taken once. Every window built by the slots gets it, so ControlWindow
    // and IntervalsWindow see the same services.
    explicit IntervalsWindowTest(const kelvara::ui::WindowServices& services)
        : services_(services) {}

  private:
    const kelvara::ui::WindowServices services_;
    // Set by init before each slot and valid until cleanup's DeleteAllWindows.
    ControlWnd* window_ = nullptr;
    // Holds the messages recorded through the seams; the zero-cell and all-zero cases compare
    // them.
    std::shared_ptr<kelvara::testing::SeamLog> log_;

    void SetCells(const char* a, const char* b, const char* c, const char* d) {
        kelvara::testing::SetCells(window_, a, b, c, d);
    }
    // Every slot that needs a calculation calls this first, with cells as strings just as they are
    // typed.
    void Calculate(const char* a, const char* b, const char* c, const char* d) {
        kelvara::testing::CalculateTable(window_, a, b, c, d);
    }

    // The entry as the results area's menu offers it now.
    QAction* EntryInMenu() {
        // A new menu is built on each call, so the entry's enabled state reflects the calculation
        // as it is at that moment.
        const std::unique_ptr<QMenu> menu = window_->ResultsFldContextMenu(QPoint(10, 10));
        const QList<QAction*> actions = menu->actions();
        // Below a separator, followed by the post-test window's entry.
        return actions.size() < 2 ? nullptr : actions[actions.size() - 2];
    }

    // Filters the program's windows with qobject_cast, which yields null for any other type, so
    // the count shows whether a second intervals window was made.
    static QList<IntervalsWnd*> OpenIntervalWindows() {
        QList<IntervalsWnd*> found;
        for (QWidget* widget : kelvara::testing::ProgramWindows()) {
            if (auto* window = qobject_cast<IntervalsWnd*>(widget)) {
                found.append(window);
            }
        }
        return found;
    }

    // Returns nullptr when the entry is missing or disabled. After triggering, it also requires
    // exactly one intervals window, so a duplicate window yields nullptr too; callers catch both
    // with QVERIFY.
    IntervalsWnd* OpenFromMenu() {
        QAction* entry = EntryInMenu();
        if (!entry || !entry->isEnabled()) {
            return nullptr;
        }
        entry->trigger();
        const QList<IntervalsWnd*> open = OpenIntervalWindows();
        return open.size() == 1 ? open.first() : nullptr;
    }

    // Text of a shown cell, as the view gets it.
    static QString Shown(IntervalsWnd* window, int row, int column) {
        // Reads the default display role, the text the view paints, not any underlying number.
        QAbstractItemModel* model = window->IntervalsTbl()->model();
        return model->data(model->index(row, column)).toString();
    }

    // Every row of the view against the engine's rows of the same table.
    static void CompareWithEngine(IntervalsWnd* window, const std::vector<IntervalRow>& rows) {
        // Checks row and column counts, the captions, label and method text per row, right
        // alignment of columns 1 to 3, and then the numbers.
        QAbstractItemModel* model = window->IntervalsTbl()->model();
        QCOMPARE(model->rowCount(), int(rows.size()));
        QCOMPARE(model->columnCount(), kColumns);
        for (int c = 0; c < kColumns; ++c) {
            QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), kHeaders[c]);
        }
        // View rows must come in the engine's order; later slots rely on this when they turn an
        // engine row into a view row.
        for (int r = 0; r < int(rows.size()); ++r) {
            const IntervalRow& row = rows[std::size_t(r)];
            QCOMPARE(Shown(window, r, 0), FromStd(row.label));
            QCOMPARE(Shown(window, r, 4), FromStd(row.method));
            // Columns 1 to 3 map to these three values through c - 1.
            const double expected[] = {row.estimate, row.lower, row.upper};
            for (int c = 1; c <= 3; ++c) {
                const QString text = Shown(window, r, c);
                // Vertical bits are masked off, so AlignRight | AlignVCenter still counts as
                // right-aligned.
                QCOMPARE(model->data(model->index(r, c), Qt::TextAlignmentRole).toInt() &
                             Qt::AlignHorizontal_Mask,
                         int(Qt::AlignRight));
                // A row the engine could not compute still shows its estimate (column 1). Only its
                // limits read "-".
                if (c > 1 && !row.defined) {
                    QCOMPARE(text, QStringLiteral("-"));
                    continue;
                }
                // A non-finite expected value is not compared at all, since no four-decimal text
                // can match it.
                if (!std::isfinite(expected[c - 1])) {
                    continue;  // "NaN" or "Inf", not four decimals
                }
                double value = 0;
                QVERIFY2(ReadShown(text, &value), qPrintable(FromStd(row.name) + ": " + text));
                // Four decimals round to within 0.00005; the extra 1e-12 absorbs floating error at
                // that boundary. For example, 0.69235 shown as "0.6924" is off by exactly 0.00005.
                QVERIFY2(std::fabs(value - expected[c - 1]) <= kShownTolerance,
                         qPrintable(FromStd(row.name) + ": " + text));
            }
        }
    }

  private slots:
    // Recorders go in before the control window is built. The window must be active before the
    // slot sends keys or pops up menus at it.
    void init() {
        log_ = kelvara::testing::InstallRecorders(services_.seams);
        kelvara::testing::QuietAboutWindow(services_);
        window_ = kelvara::ControlWindow(services_);
        kelvara::ShowInFront(window_);
        QVERIFY(QTest::qWaitForWindowActive(window_));
    }

    // A modal dialog left open makes the slot fail. Deleting all windows makes the next slot's
    // IntervalsWindow build a new window instead of reusing one.
    void cleanup() {
        KELVARA_VERIFY_NO_MODAL();
        kelvara::testing::DeleteAllWindows();
    }

    // The area's own entries stay; the intervals entry and then the post-test
    // entry come last, after a separator.
    void menuKeepsStandardEntriesThenTheEntryAndThePostTestEntry() {
        // Gives the area text so its standard menu has content to act on.
        window_->ResultsFld()->setPlainText(QStringLiteral("some text"));
        const std::unique_ptr<QMenu> menu = window_->ResultsFldContextMenu(QPoint(10, 10));
        const QList<QAction*> actions = menu->actions();
        // At least four: one standard entry, the separator, and the two entries after it.
        QVERIFY(actions.size() >= 4);
        QCOMPARE(actions[actions.size() - 2]->text(), kEntryText);
        QCOMPARE(actions.last()->text(), QStringLiteral("Post-test Probability…"));
        QVERIFY(actions[actions.size() - 3]->isSeparator());
        QStringList texts;
        for (QAction* action : actions) {
            texts << action->text();
        }
        // filter matches substrings, so extra text such as a shortcut after the word still
        // matches; each word must still appear exactly once.
        for (const char* standard : {"Undo", "Copy", "Paste", "Select All"}) {
            QVERIFY2(texts.filter(QLatin1String(standard)).size() == 1,
                     qPrintable(texts.join(QStringLiteral(" | "))));
        }
    }

    // A right click pops the menu up without a loop of its own; the entry
    // opens the window, and the menu goes away once closed.
    void rightClickOffersTheEntryAndOpensTheWindow() {
        Calculate("45", "15", "20", "30");
        QWidget* viewport = window_->ResultsFld()->viewport();
        const QPoint at(40, 40);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        // sendEvent returns while the menu is still up, so the test reaches it through
        // activePopupWidget.
        QApplication::sendEvent(viewport, &event);

        // Guarded so the test can see later that the menu was deleted after closing.
        QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // value() returns null rather than reading out of range when there are fewer than two
        // actions.
        QAction* entry = menu->actions().value(menu->actions().size() - 2);
        QCOMPARE(entry->text(), kEntryText);
        QVERIFY(entry->isEnabled());
        // Closing before triggering leaves no popup active when the intervals window opens.
        menu->close();
        entry->trigger();

        QCOMPARE(OpenIntervalWindows().size(), 1);
        IntervalsWnd* intervals = OpenIntervalWindows().first();
        QVERIFY(intervals->isVisible());
        QCOMPARE(intervals->windowTitle(), QStringLiteral("95% Confidence Intervals"));
        // The intervals window carries no menu bar of its own.
        QCOMPARE(intervals->findChildren<QMenuBar*>().size(), 0);
        // Flushing deferred deletes, then finding the guard null, shows the closed menu is
        // destroyed rather than left hidden.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!menu);
    }

    void openingTwiceGivesTheSameWindowAndAClosedOneIsBuiltAnew() {
        Calculate("45", "15", "20", "30");
        IntervalsWnd* first = OpenFromMenu();
        QVERIFY(first);
        QCOMPARE(OpenFromMenu(), first);
        QCOMPARE(OpenIntervalWindows().size(), 1);
        // Asking for the window directly also returns the open one instead of making another.
        QCOMPARE(kelvara::IntervalsWindow(services_), first);

        QPointer<IntervalsWnd> closed(first);
        // Closing must succeed, and the flushed deferred delete must destroy the window; reopening
        // then builds a new one.
        QVERIFY(first->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!closed);
        IntervalsWnd* second = OpenFromMenu();
        QVERIFY(second);
        QCOMPARE(OpenIntervalWindows().size(), 1);
    }

    void tableHoldsTheEngineRowsOfTheCalculation() {
        Calculate("45", "15", "20", "30");
        IntervalsWnd* intervals = OpenFromMenu();
        QVERIFY(intervals);
        // N is the sum of the four cells: 45 + 15 + 20 + 30 = 110.
        QCOMPARE(intervals->CaptionTxt()->text(),
                 QStringLiteral("a = 45, b = 15, c = 20, d = 30 (N = 110)"));
        const std::vector<IntervalRow> rows = EngineRows("45", "15", "20", "30");
        QVERIFY(!rows.empty());
        CompareWithEngine(intervals, rows);
        // QCOMPARE inside a helper returns only from the helper, so the slot checks for failure
        // itself and stops here.
        if (QTest::currentTestFailed()) {
            return;
        }

        // Two rows worked out here: sensitivity 45 of 65 by Wilson's formula,
        // and Woolf's interval of the odds ratio 45 x 30 / (15 x 20) = 4.5.
        struct Expected {
            const char* label;
            double lower;
            double upper;
        };
        double wilsonLower = 0;
        double wilsonUpper = 0;
        WilsonClosedForm(45, 65, &wilsonLower, &wilsonUpper);
        // Woolf's standard error of ln OR: sqrt(0.02222 + 0.06667 + 0.05 + 0.03333) ≈ 0.4150. With
        // ln 4.5 ≈ 1.5041 and z × SE ≈ 0.8134, the limits come to about 1.995 and 10.150.
        const double logSe = std::sqrt(1.0 / 45 + 1.0 / 15 + 1.0 / 20 + 1.0 / 30);
        const Expected spots[] = {
            {"Sensitivity", wilsonLower, wilsonUpper},
            {"OddsRatio", std::exp(std::log(4.5) - kZ * logSe),
             std::exp(std::log(4.5) + kZ * logSe)},
        };
        for (const Expected& spot : spots) {
            const IntervalRow* row = RowNamed(rows, spot.label);
            QVERIFY2(row, spot.label);
            // Valid because the view's rows follow the engine's order, as CompareWithEngine
            // checked.
            const int r = int(row - rows.data());
            double lower = 0;
            double upper = 0;
            // ReadShown requires exactly four decimals, so a limit in any other format fails here
            // before the tolerance check.
            QVERIFY(ReadShown(Shown(intervals, r, 2), &lower));
            QVERIFY(ReadShown(Shown(intervals, r, 3), &upper));
            // The message prints the expected value with six decimals so a near miss is readable.
            QVERIFY2(std::fabs(lower - spot.lower) <= kShownTolerance,
                     qPrintable(QStringLiteral("%1 lower %2 vs %3")
                                    .arg(QLatin1String(spot.label))
                                    .arg(lower)
                                    .arg(spot.lower, 0, 'f', 6)));
            QVERIFY2(std::fabs(upper - spot.upper) <= kShownTolerance,
                     qPrintable(QStringLiteral("%1 upper %2 vs %3")
                                    .arg(QLatin1String(spot.label))
                                    .arg(upper)
                                    .arg(spot.upper, 0, 'f', 6)));
        }
    }

    // A zero cell warns but calculates; the log and logit methods are not
    // defined then, and the note says why.
    void notDefinedRowsShowTheirReason() {
        // b = 0 puts a zero into the odds ratio's denominator b × c. The calculation still runs,
        // with a single caution message.
        Calculate("45", "0", "20", "30");
        // Comparing the whole list also shows that no other message was recorded.
        QCOMPARE(log_->messages,
                 QStringList{QStringLiteral("Caution: a cell of 0 may invalidate results.")});
        IntervalsWnd* intervals = OpenFromMenu();
        QVERIFY(intervals);
        const std::vector<IntervalRow> rows = EngineRows("45", "0", "20", "30");
        CompareWithEngine(intervals, rows);
        int notDefined = 0;
        for (int r = 0; r < int(rows.size()); ++r) {
            const IntervalRow& row = rows[std::size_t(r)];
            if (row.defined) {
                continue;
            }
            ++notDefined;
            QVERIFY(!row.reason.empty());
            // The note column joins the prefix "not defined: " and the engine's reason, which must
            // not be empty.
            QCOMPARE(Shown(intervals, r, 5), QStringLiteral("not defined: ") + FromStd(row.reason));
        }
        QVERIFY(RowNamed(rows, "OddsRatio") && !RowNamed(rows, "OddsRatio")->defined);
        // At least two rows must be undefined, the odds ratio among them.
        QVERIFY(notDefined >= 2);
    }

    // When the interval of J holds 0, the number needed to treat is read from
    // the NNT of benefit (1 / upper limit of J) through infinity to the NNT
    // of harm (-1 / lower limit of J).
    void nntSpanningNoEffectSaysSo() {
        // Sensitivity 12/22 ≈ 0.5455 and specificity 11/21 ≈ 0.5238 give J ≈ 0.0693. Its interval
        // is required to hold 0, so the NNT of 1/J ≈ 14.4 spans no effect.
        Calculate("12", "10", "10", "11");
        IntervalsWnd* intervals = OpenFromMenu();
        QVERIFY(intervals);
        const std::vector<IntervalRow> rows = EngineRows("12", "10", "10", "11");
        const IntervalRow* nnt = RowNamed(rows, "NNT");
        const IntervalRow* youden = RowNamed(rows, "YoudenJ");
        QVERIFY(nnt && youden && nnt->spansNoEffect);
        const QString note = Shown(intervals, int(nnt - rows.data()), 5);
        // Each \S+ captures one number, which ReadShown then requires to have four decimals.
        const QRegularExpression pattern(QStringLiteral(
            "^spans no effect: NNT\\(benefit\\) (\\S+) to Inf to NNT\\(harm\\) (\\S+)$"));
        const QRegularExpressionMatch match = pattern.match(note);
        QVERIFY2(match.hasMatch(), qPrintable(note));
        double benefit = 0;
        double harm = 0;
        QVERIFY(ReadShown(match.captured(1), &benefit));
        QVERIFY(ReadShown(match.captured(2), &harm));
        // A lower limit of J below 0 makes -1 / lower positive; both numbers must be positive,
        // which holds only when J's interval holds 0.
        QVERIFY(std::fabs(benefit - 1 / youden->upper) <= kShownTolerance);
        QVERIFY(std::fabs(harm - (-1 / youden->lower)) <= kShownTolerance);
        QVERIFY(benefit > 0 && harm > 0);
    }

    // From ten million on a number reads in scientific notation with four
    // decimals, as on the command line; below it, four plain decimals. With
    // a = 123456, b = c = 1, d = 654321 the odds ratio is a x d =
    // 80,779,853,376 and the positive likelihood ratio (a / 123457) /
    // (1 / 654322) about 654,317.
    void largeNumbersReadInScientificNotation() {
        // Cells this large put one estimate above the scientific-notation threshold and one below
        // it.
        Calculate("123456", "1", "1", "654321");
        IntervalsWnd* intervals = OpenFromMenu();
        QVERIFY(intervals);
        const std::vector<IntervalRow> rows = EngineRows("123456", "1", "1", "654321");
        struct Case {
            const char* name;
            double estimate;
            const char* shown;
        };
        // 123456 × 654321 / (1 × 1) = 80,779,853,376 reaches 1e7, so it reads "8.0780e+10". 654322
        // × (1 - 1/123457) ≈ 654316.70 stays below 1e7 and reads in plain decimals.
        const Case cases[] = {
            {"OddsRatio", 123456.0 * 654321.0, "8.0780e+10"},
            {"LRPos", 123456.0 / 123457 * 654322, "654316.7000"},
        };
        for (const Case& c : cases) {
            const IntervalRow* row = RowNamed(rows, c.name);
            QVERIFY2(row, c.name);
            // A relative tolerance, since the odds ratio is near 8e10.
            QVERIFY(std::fabs(row->estimate - c.estimate) <= 1e-9 * c.estimate);
            const int r = int(row - rows.data());
            QCOMPARE(Shown(intervals, r, 1), QLatin1String(c.shown));
            QCOMPARE(Shown(intervals, r, 1),
                     QString::asprintf(c.estimate >= 1e7 ? "%.4e" : "%.4f", c.estimate));
            // The limits read by the same rule.
            if (row->defined) {
                // Only defined rows are checked, since an undefined row shows "-" for its limits.
                const std::pair<int, double> limits[] = {{2, row->lower}, {3, row->upper}};
                for (const auto& [column, limit] : limits) {
                    QCOMPARE(Shown(intervals, r, column),
                             QString::asprintf(limit >= 1e7 ? "%.4e" : "%.4f", limit));
                }
            }
        }
    }

    // Copy puts exactly what the table shows on the clipboard: the window's
    // title and the line under the table, the captions and one line per row,
    // tabs between the cells, every line closed by LF.
    void copyPutsTheTableOnTheClipboard_data() {
        // One run of the slot per row: the button, then the keyboard shortcut.
        QTest::addColumn<bool>("withKeys");
        QTest::newRow("Copy button") << false;
        QTest::newRow("Ctrl+C in the table") << true;
    }
    void copyPutsTheTableOnTheClipboard() {
        QFETCH(bool, withKeys);
        Calculate("45", "0", "20", "30");
        IntervalsWnd* intervals = OpenFromMenu();
        QVERIFY(intervals);
        // Presetting the clipboard keeps earlier content from passing the check by chance.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        if (withKeys) {
            kelvara::ShowInFront(intervals);
            // The window must be active for the key click to reach the table and its shortcut.
            QVERIFY(QTest::qWaitForWindowActive(intervals));
            intervals->IntervalsTbl()->setFocus(Qt::OtherFocusReason);
            // One row is selected, yet the line count below still requires every row, so the copy
            // does not depend on the selection.
            intervals->IntervalsTbl()->selectRow(3);
            QTest::keyClick(intervals->IntervalsTbl(), Qt::Key_C, Qt::ControlModifier);
        } else {
            QTest::mouseClick(intervals->CopyBtn(), Qt::LeftButton);
        }

        const QString text = QGuiApplication::clipboard()->text();
        QVERIFY(!text.contains(QLatin1Char('\r')));
        QVERIFY(text.endsWith(QLatin1Char('\n')));
        QStringList lines = text.split(QLatin1Char('\n'));
        // Splitting text that ends in LF leaves one empty element at the end.
        lines.removeLast();  // after the last line end
        const int rowCount = int(EngineRows("45", "0", "20", "30").size());
        // The level and the method first, then the table.
        QCOMPARE(lines.size(), 2 + rowCount);
        // The first line is the title, a tab, and the line under the table.
        QCOMPARE(lines.first(), QStringLiteral("95% Confidence Intervals\t"
                                               "z = 1.9599639845400538, no continuity correction"));
        QCOMPARE(lines[1].split(QLatin1Char('\t')), kHeaders);
        for (int r = 0; r < rowCount; ++r) {
            const QStringList fields = lines[r + 2].split(QLatin1Char('\t'));
            QCOMPARE(fields.size(), kColumns);
            for (int c = 0; c < kColumns; ++c) {
                // Each copied cell must equal the view's display text exactly, not a re-formatted
                // number.
                QCOMPARE(fields[c], Shown(intervals, r, c));
            }
        }
    }

    // An open window follows the next Calculate.
    void openWindowFollowsANewCalculation() {
        Calculate("45", "15", "20", "30");
        IntervalsWnd* intervals = OpenFromMenu();
        QVERIFY(intervals);
        Calculate("10", "5", "3", "40");
        QCOMPARE(OpenIntervalWindows().size(), 1);
        // The same window now shows the new cells, with N = 10 + 5 + 3 + 40 = 58.
        QCOMPARE(intervals->CaptionTxt()->text(),
                 QStringLiteral("a = 10, b = 5, c = 3, d = 40 (N = 58)"));
        CompareWithEngine(intervals, EngineRows("10", "5", "3", "40"));
    }

    void noCalculationBeforeTheFirstCalculate() {
        QAction* entry = EntryInMenu();
        QVERIFY(entry);
        QCOMPARE(entry->text(), kEntryText);
        QVERIFY(!entry->isEnabled());
        // Reached all the same, the window says so and copies nothing.
        QCOMPARE(window_->ConfidenceIntervals_Action(), false);
        QCOMPARE(OpenIntervalWindows().size(), 1);
        IntervalsWnd* intervals = OpenIntervalWindows().first();
        QVERIFY(intervals->CaptionTxt()->text().startsWith(QStringLiteral("No calculation")));
        QCOMPARE(intervals->IntervalsTbl()->model()->rowCount(), 0);
        QVERIFY(!intervals->CopyBtn()->isEnabled());
        QVERIFY(!intervals->CopyAction()->isEnabled());
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // Called past the disabled button, Copy leaves the clipboard as it was.
        intervals->CopyBtn_Action();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    // Whatever empties the results area drops the calculation: the entry is
    // disabled and an open window says there is none; a Calculate brings
    // both back.
    void emptiedResultsAreaDropsTheCalculation_data() {
        // Each code selects one branch of the switch below.
        QTest::addColumn<int>("how");
        QTest::newRow("Clear") << 0;
        QTest::newRow("a cell changed") << 1;
        QTest::newRow("report deleted by hand") << 2;
        QTest::newRow("cells zeroed, Calculate stopped") << 3;
    }
    void emptiedResultsAreaDropsTheCalculation() {
        QFETCH(int, how);
        Calculate("45", "15", "20", "30");
        IntervalsWnd* intervals = OpenFromMenu();
        QVERIFY(intervals);
        QVERIFY(intervals->CopyBtn()->isEnabled());

        switch (how) {
            case 0:
                QTest::mouseClick(window_->ClearBtn(), Qt::LeftButton);
                break;
            case 1:
                // Changing one cell after a report must empty the results area.
                window_->EditFldd()->setText(QStringLiteral("31"));
                break;
            case 2:
                window_->ResultsFld()->setFocus(Qt::OtherFocusReason);
                // Select all, then Delete, removes the whole report by hand.
                QTest::keyClick(window_->ResultsFld(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(window_->ResultsFld(), Qt::Key_Delete);
                break;
            case 3:
                Calculate("0", "0", "0", "0");
                // value(0) gives an empty string instead of reading past the end if nothing was
                // recorded.
                QCOMPARE(log_->messages.value(0),
                         QStringLiteral("No data entered. Cannot calculate."));
                break;
        }
        // All four ways must leave the results area empty.
        QCOMPARE(window_->ResultsFld()->toPlainText(), QString());
        QVERIFY(!EntryInMenu()->isEnabled());
        QCOMPARE(OpenIntervalWindows().size(), 1);
        QVERIFY(intervals->CaptionTxt()->text().startsWith(QStringLiteral("No calculation")));
        QCOMPARE(intervals->IntervalsTbl()->model()->rowCount(), 0);
        QVERIFY(!intervals->CopyBtn()->isEnabled());

        // The same window, kept open throughout, picks up the new calculation, with N = 111, and
        // re-enables Copy.
        Calculate("45", "15", "20", "31");
        QVERIFY(EntryInMenu()->isEnabled());
        QCOMPARE(intervals->CaptionTxt()->text(),
                 QStringLiteral("a = 45, b = 15, c = 20, d = 31 (N = 111)"));
        QVERIFY(intervals->CopyBtn()->isEnabled());
    }

    // Text typed into the results area after a report keeps the calculation.
    void editingTheReportKeepsTheCalculation() {
        Calculate("45", "15", "20", "30");
        window_->ResultsFld()->setFocus(Qt::OtherFocusReason);
        // Text typed after a report leaves the area non-empty, so the entry stays enabled, unlike
        // in the emptied cases.
        QTest::keyClicks(window_->ResultsFld(), QStringLiteral("my note"));
        QVERIFY(EntryInMenu()->isEnabled());
        IntervalsWnd* intervals = OpenFromMenu();
        QVERIFY(intervals);
        QCOMPARE(intervals->IntervalsTbl()->model()->rowCount(),
                 int(EngineRows("45", "15", "20", "30").size()));
    }
};

int main(int argc, char** argv) {
    // The test class is handed to the shared runner together with the command-line arguments.
    return kelvara::testing::RunUiTest<IntervalsWindowTest>(argc, argv);
}

#include "tst_intervals_window.moc"
