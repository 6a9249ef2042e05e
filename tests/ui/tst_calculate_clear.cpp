// The Calculate command, AppendReportEntry on the results area
// and the Clear command, in the real Control window.
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QtTest>

#include <string>

#include "RecordingSeams.h"
#include "UiTest.h"
#include "kelvara/report.h"
#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/CalculationStore.h"
#include "kelvara/ui/CellField.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/DesignFont.h"
#include "kelvara/ui/GridHints.h"
#include "kelvara/ui/PictureCache.h"
#include "kelvara/ui/ReportAppender.h"
#include "kelvara/ui/UserSeams.h"
#include "kelvara/ui/WindowAccessors.h"

using kelvara::CalculationState;
using kelvara::ui::AnalysisSettings;
using kelvara::ui::CalculationStore;
using kelvara::ui::CellField;
using kelvara::ui::ControlWnd;
using kelvara::ui::PictureCache;
using kelvara::ui::ReportAppender;
using kelvara::ui::TextWithReportLineEnds;
using kelvara::ui::UserSeams;
using kelvara::ui::WindowServices;

namespace {

// Converts engine text to QString as UTF-8, passing the length with the pointer because a
// string_view need not end in a null byte.
QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The report the engine gives for four cell texts, as appended to an empty area.
QString EngineReport(const char* a, const char* b, const char* c, const char* d) {
    // A fresh state for each call keeps the expected report independent of the process-wide state
    // the window writes, so it can be computed before or after a press.
    CalculationState state;
    const kelvara::Calculation calculation = kelvara::Calculate(a, b, c, d, state);
    // When the engine gives no report, the result is an empty string, which is what an untouched
    // results area reads as.
    return calculation.report ? FromStd(calculation.report->Text()) : QString();
}

// Reads the reference report named by the KELVARA_GOLDEN_REPORT build macro, with its bytes
// decoded as UTF-8 and their CR LF line ends kept, so it compares directly with ResultsText.
QString GoldenReport() {
    QFile file(QStringLiteral(KELVARA_GOLDEN_REPORT));
    if (!file.open(QIODevice::ReadOnly)) {
        // On a failed open the text names the file instead of being empty, so the comparison that
        // uses it fails with a message saying which file could not be read.
        return QStringLiteral("(cannot read " KELVARA_GOLDEN_REPORT ")");
    }
    return QString::fromUtf8(file.readAll());
}

// The first line of the worked example's report; twiceAppendsASecondReport also expects it right
// after the first report's notice, on the same line.
const QString kFirstLine =
    QStringLiteral("Sensitivity (true positive rate) .................  0.6923");
// These message texts are compared exactly and in order with what the recorders capture, so any
// change of wording in the window shows up here.
const QString kNoData = QStringLiteral("No data entered. Cannot calculate.");
const QString kRow2Zero = QStringLiteral("Row 2 equals 0. Check your data.");
const QString kCol2Zero = QStringLiteral("Column 2 equals 0. Check your data.");
const QString kCaution = QStringLiteral("Caution: a cell of 0 may invalidate results.");

}  // namespace

// Each test function gets a new Control window from kelvara::ControlWindow and a fresh recorder
// log in init; cleanup deletes every window, so no widget or message carries over between
// functions.
class CalculateClearTest : public QObject {
    Q_OBJECT

  public:
    explicit CalculateClearTest(const kelvara::ui::WindowServices& services)
        : services_(services) {}

  private:
    // Held for the whole run; the window built in init and every State() read use these same
    // services.
    const kelvara::ui::WindowServices services_;
    // Set by init and deleted with all other windows by cleanup, never by this class.
    ControlWnd* window_ = nullptr;
    // Collects what the window sends through the seams: the messages in order and a count of
    // beeps. A test may set onMessage to run code at the instant each message is shown.
    std::shared_ptr<kelvara::testing::SeamLog> log_;

    // The store's process-wide state, which init resets to a default CalculationState before each
    // test.
    CalculationState& State() { return services_.store.State(); }
    QTextEdit* Results() const { return window_->ResultsFld(); }
    // toPlainText gives LF between lines while the engine's report uses CR LF, as
    // lineEndsRoundTrip shows; this reader gives CR LF back, so it compares equal to EngineReport.
    QString ResultsText() const { return TextWithReportLineEnds(Results()); }
    // Order a, b, c, d, matching the argument order of EngineReport and the text order in
    // TypeCells and the data rows.
    QList<CellField*> Cells() const {
        return {window_->EditFlda(), window_->EditFldb(), window_->EditFldc(), window_->EditFldd()};
    }
    // In the same cell order as Cells(); the hint tests below pair FPtext with cell b and FNtext
    // with cell c.
    QList<QLabel*> Hints() const {
        return {window_->TPtext(), window_->FPtext(), window_->FNtext(), window_->TNtext()};
    }
    // The expected lists below follow this order: for cells 45, 15, 20, 30 the rows are 45+15=60
    // and 20+30=50, the columns 45+20=65 and 15+30=45, and the total is 110.
    QList<QLabel*> Totals() const {
        return {window_->Row1(), window_->Row2(), window_->Column1(), window_->Column2(),
                window_->Total1()};
    }
    QStringList TotalTexts() const {
        QStringList texts;
        for (QLabel* total : Totals()) {
            texts.append(total->text());
        }
        return texts;
    }
    // isVisible also needs the window shown, which init ensures, so false here means the label
    // itself is hidden.
    bool AnyHintShown() const {
        for (QLabel* hint : Hints()) {
            if (hint->isVisible()) {
                return true;
            }
        }
        return false;
    }

    // The four cells typed with the keyboard, Tab between them.
    void TypeCells(const QString& a, const QString& b, const QString& c, const QString& d) {
        // Focus starts in a, so each Tab walks a, b, c, d; the check on every pass proves that
        // chain, and after the fourth Tab the focus rests on ClearBtn.
        window_->EditFlda()->setFocus(Qt::OtherFocusReason);
        const QStringList texts = {a, b, c, d};
        for (int i = 0; i < 4; ++i) {
            // A failing QCOMPARE returns only from this helper; the calling test goes on but is
            // already recorded as failed.
            QCOMPARE(window_->focusWidget(), Cells()[i]);
            QTest::keyClicks(Cells()[i], texts[i]);
            QTest::keyClick(Cells()[i], Qt::Key_Tab);
        }
    }
    // A real mouse click goes through the button's own click handling; tests that call
    // CalculateBtn_Action or ClearBtn_Action skip that path.
    void PressCalculate() { QTest::mouseClick(window_->CalculateBtn(), Qt::LeftButton); }
    void PressClear() { QTest::mouseClick(window_->ClearBtn(), Qt::LeftButton); }

    // Key events from QTest reach the focus widget only in the active window, so tests that type
    // need activation, not just exposure.
    void ShowInFrontAndWait() {
        kelvara::ShowInFront(window_);
        QVERIFY(QTest::qWaitForWindowActive(window_));
    }

  private slots:
    void init() {
        // Recorders are installed and the state is reset before the window is built, so each test
        // sees only its own messages and starts from a default state.
        log_ = kelvara::testing::InstallRecorders(services_.seams);
        State() = CalculationState{};
        // Mirrors start-up, where the About window exists before the Control window is requested.
        kelvara::testing::QuietAboutWindow(services_);
        window_ = kelvara::ControlWindow(services_);
        ShowInFrontAndWait();
    }

    void cleanup() {
        // Runs before the windows are deleted, so it sees whatever the test left open.
        KELVARA_VERIFY_NO_MODAL();
        kelvara::testing::DeleteAllWindows();
    }

    // Calculate keeps its values in the store the window was made with, and
    // in no other.
    void calculateWritesTheStoreTheWindowWasGiven() {
        // A second, private set of services is given to a window made directly and never shown;
        // its cells are set with setText and Calculate is called without a click.
        CalculationStore store;
        UserSeams seams;
        PictureCache pictures;
        AnalysisSettings analysis;
        auto* window = new ControlWnd(WindowServices{store, seams, pictures, analysis});
        window->EditFlda()->setText(QStringLiteral("45"));
        window->EditFldb()->setText(QStringLiteral("15"));
        window->EditFldc()->setText(QStringLiteral("20"));
        window->EditFldd()->setText(QStringLiteral("30"));
        window->CalculateBtn_Action();
        QVERIFY(store.ReportedTable().has_value());
        // The table keeps a as 45.0 and d as the integer 30, with a GrandSum of 45+15+20+30 = 110.
        QCOMPARE(store.State().table.a, 45.0);
        QCOMPARE(store.State().table.CellD, std::int64_t(30));
        QCOMPARE(store.State().table.GrandSum, std::int64_t(110));
        // The fixture's store is untouched: it has no reported table, and the GrandSum is still
        // the 0 left by init's reset.
        QVERIFY(!services_.store.ReportedTable().has_value());
        QCOMPARE(State().table.GrandSum, std::int64_t(0));
        // Deleted here, before the local store and services it writes to are destroyed at the end
        // of the function.
        delete window;
    }

    // Four empty fields, or four zeros: one message, and nothing written.
    void emptyTableStops_data() {
        // The cells are all empty, or all "0"; both count as no data.
        QTest::addColumn<QString>("cell");
        QTest::newRow("empty") << "";
        QTest::newRow("zeros") << "0";
    }

    void emptyTableStops() {
        QFETCH(QString, cell);
        for (CellField* field : Cells()) {
            field->setText(cell);
        }
        // Every output is first filled with a sentinel, so the checks can show that the no-data
        // path writes none of them.
        Results()->setPlainText(QStringLiteral("earlier text"));
        for (QLabel* total : Totals()) {
            total->setText(QStringLiteral("7"));
        }
        for (QLabel* hint : Hints()) {
            hint->show();
        }
        // Non-default values reveal which parts of the state the no-data path resets: Z goes back
        // to 0 while Prob keeps 0.25.
        State().Z = 3.5;
        State().Prob = 0.25;
        // A table of non-empty cells, so the last check sees it replaced by the table of four
        // empty texts in both rows.
        State().table = kelvara::BuildTable("1", "2", "3", "4");

        PressCalculate();

        QCOMPARE(log_->messages, QStringList{kNoData});
        QVERIFY(!AnyHintShown());
        // The totals keep "7": the message stops Calculate before any total is written.
        QCOMPARE(TotalTexts(), QStringList(5, QStringLiteral("7")));
        QCOMPARE(Results()->toPlainText(), QStringLiteral("earlier text"));
        QCOMPARE(State().Z, 0.0);
        QCOMPARE(State().Prob, 0.25);  // kept
        // With "0" cells too, the stored table equals the one built from empty texts, so blanks
        // and zeros are stored alike.
        QVERIFY(State().table == kelvara::BuildTable("", "", "", ""));
    }

    // The worked example, typed: no message, the totals and the report byte
    // for byte as the engine (and kelvara-report) give it.
    void workedExample() {
        TypeCells("45", "15", "20", "30");
        PressCalculate();

        QCOMPARE(log_->messages, QStringList());
        QCOMPARE(TotalTexts(), (QStringList{"60", "50", "65", "45", "110"}));
        // The text is compared both with the engine's report for the same cells and with the
        // golden file, so a change in either the window's appending or the engine shows here.
        const QString report = EngineReport("45", "15", "20", "30");
        QCOMPARE(ResultsText(), report);
        QCOMPARE(ResultsText(), GoldenReport());

        // 41 lines: the first, the 39th (the last conditional probability),
        // an empty 40th, and the notice after ten blanks.
        const QStringList lines = Results()->toPlainText().split(QLatin1Char('\n'));
        // Splitting on LF gives one part more than there are line breaks: 40 breaks give 41 parts,
        // so the report ends without a break after its notice.
        QCOMPARE(lines.size(), 41);
        QCOMPARE(lines[0], kFirstLine);
        // The leader dots of this line end at index 49 and two spaces follow, so a search from 52
        // skips them: the "0" is at 52 and the point at 53.
        QCOMPARE(lines[0].indexOf(QLatin1Char('.'), 52), 53);  // the point in column 54
        QCOMPARE(lines[30], QStringLiteral("Conditional Probabilities"));
        QVERIFY(lines[38].startsWith(QStringLiteral("   ")));
        QCOMPARE(lines[39], QString());
        QCOMPARE(lines[40], QStringLiteral("          ") + FromStd(kelvara::kNoticeLine));

        // The process-wide values are the engine's.
        CalculationState expected;
        // The expected state is built separately with BuildTable and BuildReport, then compared
        // field by field with the store.
        expected.table = kelvara::BuildTable("45", "15", "20", "30");
        kelvara::BuildReport(expected);
        QVERIFY(State().table == expected.table);
        QCOMPARE(State().Z, expected.Z);
        QCOMPARE(State().Prob, expected.Prob);
        // Guards against both sides agreeing only because neither was written.
        QVERIFY(State().Z != 0);
    }

    // Each line of a report fits the 420-pixel area in its Courier face:
    // no entry wraps, and nothing needs a horizontal scroll.
    void reportLinesFitTheArea_data() {
        // Each row is set straight into the cells; "a alone" leaves three cells empty and raises
        // messages, and "six-digit counts" uses the longest text a cell takes.
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("worked example") << QStringList{"45", "15", "20", "30"};
        QTest::newRow("a alone") << QStringList{"5", "", "", ""};
        QTest::newRow("six-digit counts") << QStringList{"999999", "1", "1", "999999"};
        QTest::newRow("large odds") << QStringList{"900", "1", "2", "900"};
    }

    void reportLinesFitTheArea() {
        QFETCH(QStringList, cells);
        for (int i = 0; i < 4; ++i) {
            Cells()[i]->setText(cells[i]);
        }
        PressCalculate();
        // Lets the events pending after the append run before the document is measured.
        QCoreApplication::processEvents();
        QTextDocument* document = Results()->document();
        QCOMPARE(document->blockCount(), 41);
        // Called for its side effect: it forces the layout, so each block has its lines before
        // they are counted.
        document->documentLayout()->documentSize();  // laid out
        // The width text may take is the document's text width less the margin on each side.
        const qreal textWidth = document->textWidth() - 2 * document->documentMargin();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            QVERIFY(block.layout());
            // One line per block means no entry wrapped; the block's text names the failing line.
            QVERIFY2(block.layout()->lineCount() == 1, qPrintable(block.text()));
            QVERIFY2(block.layout()->lineAt(0).naturalTextWidth() <= textWidth,
                     qPrintable(block.text()));
        }
        QVERIFY(document->idealWidth() <= document->textWidth());
        // A maximum of 0 means the area has nothing to scroll sideways.
        QCOMPARE(Results()->horizontalScrollBar()->maximum(), 0);
        // The decimal points of the value column stand one above the other.
        const QFontMetricsF metrics(Results()->font());
        // With a fixed-pitch face, equal advances mean equal character counts before the point.
        QVERIFY(QFontInfo(Results()->font()).fixedPitch());
        const QString first = document->begin().text();
        const QString seventh = document->findBlockByNumber(6).text();
        // Both searches start at 52, past the first line's leader dots; equal advances up to the
        // points found mean the two points line up.
        QCOMPARE(metrics.horizontalAdvance(first.left(first.indexOf(QLatin1Char('.'), 52))),
                 metrics.horizontalAdvance(seventh.left(seventh.indexOf(QLatin1Char('.'), 52))));
    }

    void selectionSizeAfterTheReport() {
        TypeCells("45", "15", "20", "30");
        PressCalculate();
        // The insertion point stands at the end and takes size 11; the text
        // keeps the area's own size (10.5).
        const QTextCursor cursor = Results()->textCursor();
        // The cursor is at the end with no selection, where the next keystroke lands.
        QVERIFY(!cursor.hasSelection());
        QVERIFY(cursor.atEnd());
        // PointsForDesignSize turns a design size into points; the 1e-6 tolerance absorbs
        // floating-point error. Both the area's current size and the cursor's format are checked.
        QVERIFY(qAbs(Results()->fontPointSize() - kelvara::ui::PointsForDesignSize(11)) < 1e-6);
        QVERIFY(qAbs(Results()->currentCharFormat().fontPointSize() -
                     kelvara::ui::PointsForDesignSize(11)) < 1e-6);
        const QTextDocument* document = Results()->document();
        QVERIFY(qAbs(kelvara::ui::DesignSizeOf(document->defaultFont()) - 10.5) < 0.01);
        // No fragment carries a point size of its own, so the report shows in the document's
        // default 10.5 while only the cursor's format holds 11.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                QVERIFY(!it.fragment().charFormat().hasProperty(QTextFormat::FontPointSize));
            }
        }
        // What the user types next comes in size 11.
        Results()->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(Results(), QStringLiteral("x"));
        // A fresh cursor moved to the end reads the format of the character just typed.
        QTextCursor last(Results()->document());
        last.movePosition(QTextCursor::End);
        QVERIFY(qAbs(last.charFormat().fontPointSize() - kelvara::ui::PointsForDesignSize(11)) <
                1e-6);
    }

    // a = 5 alone: three messages in order, each shown before anything is
    // written, then the totals and a full report.
    void onlyCellA() {
        QStringList totalsAtEachMessage;
        QStringList resultsAtEachMessage;
        // Snapshots taken inside the message hook show the window's state at the moment each
        // message appears.
        log_->onMessage = [&](const QString&) {
            totalsAtEachMessage.append(TotalTexts().join(QLatin1Char(',')));
            resultsAtEachMessage.append(Results()->toPlainText());
        };
        window_->EditFlda()->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(window_->EditFlda(), QStringLiteral("5"));
        PressCalculate();

        QCOMPARE(log_->messages, (QStringList{kRow2Zero, kCol2Zero, kCaution}));
        // Five empty totals joined by commas give ",,,,": no total had been written at any of the
        // three messages.
        QCOMPARE(totalsAtEachMessage, QStringList(3, QStringLiteral(",,,,")));
        QCOMPARE(resultsAtEachMessage, QStringList(3, QString()));
        // With a = 5 and the rest empty, the rows are 5 and 0, the columns 5 and 0, and the total
        // is 5.
        QCOMPARE(TotalTexts(), (QStringList{"5", "0", "5", "0", "5"}));
        const QString report = EngineReport("5", "", "", "");
        QCOMPARE(ResultsText(), report);
        // The engine's report for this table contains NaN, and the window still appends it in
        // full.
        QVERIFY(report.contains(QStringLiteral("NaN")));
        // 40 line breaks give the same 41-line shape as the worked example.
        QCOMPARE(Results()->toPlainText().count(QLatin1Char('\n')), 40);
    }

    void otherWarnings_data() {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("totals");
        // b = 0 gives only the caution; the rows are 10+0=10 and 5+5=10, the columns 15 and 5, and
        // the total is 20.
        QTest::newRow("a zero cell") << QStringList{"10", "0", "5", "5"} << QStringList{kCaution}
                                     << QStringList{"10", "10", "15", "5", "20"};
        // b = -3 makes row 1 equal 3 - 3 = 0, the only message; column 2 is -3 + 4 = 1.
        QTest::newRow("pasted fraction and negative")
            << QStringList{"3", "-3", "4", "4"}
            << QStringList{QStringLiteral("Row 1 equals 0. Check your data.")}
            << QStringList{"0", "8", "7", "1", "8"};
        // No message; the totals count 2.5 as 2 and 7.9 as 7, so row 2 is 2+7=9, column 2 is 1+7=8
        // and the total is 11.
        QTest::newRow("pasted d of 7.9") << QStringList{"1", "1", "2.5", "7.9"} << QStringList()
                                         << QStringList{"2", "9", "3", "8", "11"};
    }

    void otherWarnings() {
        QFETCH(QStringList, cells);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, totals);
        for (int i = 0; i < 4; ++i) {
            Cells()[i]->setText(cells[i]);  // as if pasted
        }
        PressCalculate();
        QCOMPARE(log_->messages, messages);
        QCOMPARE(TotalTexts(), totals);
        // The std::string copies are held in named locals so their c_str pointers stay valid
        // through the EngineReport call.
        const std::string a = cells[0].toStdString(), b = cells[1].toStdString(),
                          c = cells[2].toStdString(), d = cells[3].toStdString();
        QCOMPARE(ResultsText(), EngineReport(a.c_str(), b.c_str(), c.c_str(), d.c_str()));
    }

    // Twice without touching the cells: two reports, the second starting on
    // the line of the first one's notice.
    void twiceAppendsASecondReport() {
        TypeCells("45", "15", "20", "30");
        PressCalculate();
        PressCalculate();
        const QString report = EngineReport("45", "15", "20", "30");
        QCOMPARE(ResultsText(), report + report);
        const QStringList lines = Results()->toPlainText().split(QLatin1Char('\n'));
        // 81 parts: 40 breaks in each report and none between them.
        QCOMPARE(lines.size(), 81);
        // The first report ends without a break, so the second report's first line continues the
        // first report's notice line.
        QCOMPARE(lines[40],
                 QStringLiteral("          ") + FromStd(kelvara::kNoticeLine) + kFirstLine);
        QVERIFY(log_->messages.isEmpty());
        // The second report keeps the area's size, as the first.
        const QTextDocument* document = Results()->document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                QVERIFY(!it.fragment().charFormat().hasProperty(QTextFormat::FontPointSize));
            }
        }
    }

    void appendsAfterTextTheUserTyped() {
        TypeCells("45", "15", "20", "30");
        // Set after typing, so the report must go after the user's own text.
        Results()->setPlainText(QStringLiteral("My notes"));
        // The user left the cursor, with a selection, in the middle.
        QTextCursor cursor = Results()->textCursor();
        cursor.setPosition(1);
        // Selects "y " (positions 1 to 3) in "My notes".
        cursor.setPosition(3, QTextCursor::KeepAnchor);
        Results()->setTextCursor(cursor);
        PressCalculate();
        // The selection is neither replaced nor used as the insertion point: the report follows
        // the whole text. With the bare appender in appendEntry, by contrast, a heading replaces
        // the selection.
        QCOMPARE(ResultsText(), QStringLiteral("My notes") + EngineReport("45", "15", "20", "30"));
    }

    void calculateHidesTheHints() {
        for (CellField* field : Cells()) {
            field->setText(QStringLiteral("5"));
        }
        for (QLabel* hint : Hints()) {
            hint->show();
        }
        // The pointer is reported over d, yet Calculate still hides every hint.
        window_->Hints()->MouseEnter(window_->EditFldd());
        window_->CalculateBtn_Action();
        QVERIFY(!AnyHintShown());
    }

    void returnInACellCalculates() {
        TypeCells("45", "15", "20", "30");
        // Return in d calculates, and d's text stays as it was typed.
        window_->EditFldd()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(window_->EditFldd(), Qt::Key_Return);
        QCOMPARE(ResultsText(), EngineReport("45", "15", "20", "30"));
        QCOMPARE(window_->EditFldd()->text(), QStringLiteral("30"));  // no line break
        // The keypad Enter key in a does the same, appending a second identical report.
        QTest::keyClick(window_->EditFlda(), Qt::Key_Enter);
        QCOMPARE(ResultsText(), EngineReport("45", "15", "20", "30").repeated(2));
        // Neither key rang the bell through the seams.
        QCOMPARE(log_->beeps, 0);
    }

    // Return on a focused push button presses that button, not Calculate.
    void returnOnAFocusedButtonPressesIt() {
        TypeCells("45", "15", "20", "30");  // the last Tab leaves the focus on Clear
        QCOMPARE(window_->focusWidget(), window_->ClearBtn());
        // Return pressed the focused ClearBtn: the cells and results are empty, the focus is back
        // in a, and there was no calculation and no message.
        QTest::keyClick(window_->ClearBtn(), Qt::Key_Return);
        QCOMPARE(window_->EditFlda()->text(), QString());
        QCOMPARE(Results()->toPlainText(), QString());
        QCOMPARE(window_->focusWidget(), window_->EditFlda());
        QVERIFY(log_->messages.isEmpty());
    }

    // After a calculation, a digit typed into a cell empties the report at
    // once; the totals keep the calculation's values.
    void typingAfterACalculation() {
        TypeCells("45", "15", "20", "30");
        PressCalculate();
        QVERIFY(!Results()->toPlainText().isEmpty());
        window_->EditFldc()->setFocus(Qt::OtherFocusReason);
        // c's cursor is still at the end after the earlier typing, so '1' turns "20" into "201".
        QTest::keyClick(window_->EditFldc(), '1');
        QCOMPARE(window_->EditFldc()->text(), QStringLiteral("201"));
        QCOMPARE(Results()->toPlainText(), QString());
        // The totals keep the last calculation's values until Calculate runs again.
        QCOMPARE(TotalTexts(), (QStringList{"60", "50", "65", "45", "110"}));
        PressCalculate();
        // With c = 201, row 2 is 201+30=231, column 1 is 45+201=246, and the total is 291.
        QCOMPARE(TotalTexts(), (QStringList{"60", "231", "246", "45", "291"}));
        QCOMPARE(ResultsText(), EngineReport("45", "15", "201", "30"));
    }

    // AppendReportEntry itself, on a bare text area.
    void appendEntry() {
        QTextEdit area;
        area.setPlainText(QStringLiteral("abc"));
        QTextCursor cursor = area.textCursor();
        cursor.setPosition(1);
        cursor.setPosition(2, QTextCursor::KeepAnchor);  // "b" selected
        area.setTextCursor(cursor);
        {
            // The heading and the footer replace the area's selection as it is.
            ReportAppender appender(&area);
            // A heading-style entry (false) replaces the selected "b", giving "aXc".
            appender.AppendReportEntry("X", false);
            QCOMPARE(area.toPlainText(), QStringLiteral("aXc"));
            // Finish leaves the cursor just after the inserted X, at position 2, with nothing
            // selected.
            appender.Finish();
            QCOMPARE(area.textCursor().position(), 2);
            QVERIFY(!area.textCursor().hasSelection());
        }
        {
            ReportAppender appender(&area);
            // Other entries go to the end first.
            appender.AppendReportEntry("one\r\n", true);
            // The CR LF becomes a paragraph break, which toPlainText reads back as LF.
            QCOMPARE(area.toPlainText(), QStringLiteral("aXcone\n"));
            // After the end-going entry, this heading and the later entries continue from the end,
            // giving the order checked below.
            appender.AppendReportEntry("Heading\r\n", false);
            appender.AppendReportEntry("two", true);
            appender.AppendReportEntry("\r\n\r\n   end", false);
        }
        // No Finish was called here, yet once the appender is gone the cursor is at the end with
        // no selection.
        QCOMPARE(TextWithReportLineEnds(&area),
                 QStringLiteral("aXcone\r\nHeading\r\ntwo\r\n\r\n   end"));
        QVERIFY(area.textCursor().atEnd());
        QVERIFY(!area.textCursor().hasSelection());
        // One report, one step of the area's undo.
        area.undo();
        // The undo removes only the second appender's text; the first appender's "X" stays, as an
        // undo step of its own.
        QCOMPARE(area.toPlainText(), QStringLiteral("aXc"));
    }

    // An append with nothing selected and the cursor in the middle: the
    // heading goes where the cursor stands, other entries to the end.
    void appendEntryAtTheCursor() {
        QTextEdit area;
        area.setPlainText(QStringLiteral("abc"));
        QTextCursor cursor = area.textCursor();
        cursor.setPosition(1);
        area.setTextCursor(cursor);
        ReportAppender appender(&area);
        // Trace: H goes in at position 1, giving "aHbc"; E goes to the end, giving "aHbcE"; F,
        // heading-style, follows at the cursor's new place, giving "aHbcEF".
        appender.AppendReportEntry("H", false);
        appender.AppendReportEntry("E", true);
        appender.AppendReportEntry("F", false);
        appender.Finish();
        QCOMPARE(area.toPlainText(), QStringLiteral("aHbcEF"));
        QVERIFY(area.textCursor().atEnd());
    }

    // CR LF pairs become paragraph breaks and read back exactly.
    void lineEndsRoundTrip() {
        CalculationState state;
        const kelvara::Calculation calculation = kelvara::Calculate("45", "15", "20", "30", state);
        QTextEdit area;
        // A temporary appender appends the whole report in one call.
        ReportAppender(&area).AppendReport(*calculation.report);
        // 41 blocks, one for each report line.
        QCOMPARE(area.document()->blockCount(), 41);
        QVERIFY(!area.toPlainText().contains(QLatin1Char('\r')));
        QCOMPARE(TextWithReportLineEnds(&area), FromStd(calculation.report->Text()));
        // Comparing bytes as well checks against the engine's raw text, with no decoding on that
        // side.
        QCOMPARE(TextWithReportLineEnds(&area).toUtf8(),
                 QByteArray(calculation.report->Text().data(),
                            qsizetype(calculation.report->Text().size())));
    }

    // Clear: cells, totals and report emptied, focus to EditFlda.
    void clearEmptiesEverything() {
        TypeCells("45", "15", "20", "30");
        PressCalculate();
        QVERIFY(!Results()->toPlainText().isEmpty());
        const CalculationState before = State();
        // Counting starts only after the calculation, so only Clear's changes are counted.
        int textChanges = 0;
        for (CellField* field : Cells()) {
            connect(field, &CellField::textChanged, this, [&] { ++textChanges; });
        }
        PressClear();
        QCOMPARE(textChanges, 4);  // each assignment is a text change
        for (CellField* field : Cells()) {
            QCOMPARE(field->text(), QString());
        }
        QCOMPARE(TotalTexts(), QStringList(5, QString()));
        QCOMPARE(Results()->toPlainText(), QString());
        QCOMPARE(window_->focusWidget(), window_->EditFlda());
        QVERIFY(window_->EditFlda()->hasFocus());
        // The process-wide values stay.
        QVERIFY(State().table == before.table);
        QCOMPARE(State().Z, before.Z);
        QCOMPARE(State().Prob, before.Prob);
    }

    void clearOnAnEmptyWindow() {
        // Focus starts in the results area, so the move to a can be seen.
        window_->ResultsFld()->setFocus(Qt::OtherFocusReason);
        // On empty cells Clear still moves the focus and shows no message.
        window_->ClearBtn_Action();
        for (CellField* field : Cells()) {
            QCOMPARE(field->text(), QString());
        }
        QCOMPARE(TotalTexts(), QStringList(5, QString()));
        QCOMPARE(Results()->toPlainText(), QString());
        QCOMPARE(window_->focusWidget(), window_->EditFlda());
        QVERIFY(log_->messages.isEmpty());
    }

    // Clear from the keyboard while the pointer rests on cell b: its hint
    // stays shown.
    void clearKeepsAShownHint() {
        TypeCells("45", "15", "20", "30");
        PressCalculate();
        // b's geometry is in central-widget coordinates; mapTo turns its centre into window
        // coordinates for the mouse move.
        const QPoint onB = window_->EditFldb()->geometry().center();
        // The move is sent to the window handle, so the window receives a real pointer event over
        // b.
        QTest::mouseMove(window_->windowHandle(), window_->centralWidget()->mapTo(window_, onB));
        QVERIFY(window_->FPtext()->isVisible());
        window_->ClearBtn()->setFocus(Qt::TabFocusReason);
        // Space presses the focused button from the keyboard, leaving the pointer over b.
        QTest::keyClick(window_->ClearBtn(), Qt::Key_Space);
        QCOMPARE(Results()->toPlainText(), QString());
        QCOMPARE(window_->EditFldb()->text(), QString());
        QCOMPARE(window_->focusWidget(), window_->EditFlda());
        // Only the hint under the pointer stays; a's hint does not appear even though a takes the
        // focus.
        QVERIFY(window_->FPtext()->isVisible());
        QVERIFY(!window_->TPtext()->isVisible());
    }

    // With the focus in cell c, Clear moves it to a: c's hint goes.
    void clearHidesTheHintOfTheCellLosingFocus() {
        window_->EditFldc()->setFocus(Qt::OtherFocusReason);
        // Simulates the pointer entering c while c has the focus.
        window_->Hints()->MouseEnter(window_->EditFldc());
        QVERIFY(window_->FNtext()->isVisible());
        window_->ClearBtn_Action();
        QVERIFY(!window_->FNtext()->isVisible());
        QCOMPARE(window_->focusWidget(), window_->EditFlda());
    }

    void calculateAfterClear() {
        TypeCells("45", "15", "20", "30");
        PressCalculate();
        PressClear();
        TypeCells("5", "", "", "");
        PressCalculate();
        // The report and messages are those of a alone: nothing from the first calculation, which
        // raised no message, shows after Clear.
        QCOMPARE(ResultsText(), EngineReport("5", "", "", ""));
        QCOMPARE(log_->messages, (QStringList{kRow2Zero, kCol2Zero, kCaution}));
    }
};

// The test class takes WindowServices in its constructor, so it cannot use QTEST_MAIN; RunUiTest
// builds it and runs it.
int main(int argc, char** argv) {
    return kelvara::testing::RunUiTest<CalculateClearTest>(argc, argv);
}

#include "tst_calculate_clear.moc"
