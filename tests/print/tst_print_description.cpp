// The description window's print command: offered by Ctrl+P and in the help
// text's context menu, not in the shared menu bar; it prints the help text
// as it stands from the paper's corner, 540 points wide and no further down
// than 540 points, on one page, and never counts as handled.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include "PdfReadBack.h"
#include "PrintRecorder.h"
#include "UiTest.h"
#include "kelvara/ui/DescriptionWnd.h"
#include "kelvara/ui/WindowAccessors.h"

using kelvara::testing::PdfReadBack;
using kelvara::testing::PdfWord;
using kelvara::testing::PrintRecorder;
using kelvara::ui::DescriptionWnd;

namespace {

// Width of the printed help block and the lowest its words may reach, in points; the checks below
// allow half a point past it for the word boxes' rounding.
constexpr qreal kBlockSide = 540;
// How far, in points, the first printed word may lie from the paper's corner at (0, 0).
constexpr qreal kTolerance = 1.0;

// Any run of whitespace, line ends included, separates words and empty pieces are dropped, so "a\n
// b" gives two words; this matches the PDF's word list, which carries no line breaks.
QStringList WordsOf(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// The printed words, with ligatures such as "ffi" taken apart again.
QStringList TextsOf(const QList<PdfWord>& words) {
    // Compatibility normalization turns ligature glyphs back into their letters and leaves
    // ordinary letters unchanged, so the printed words compare equal to the plain text's words.
    QStringList texts;
    for (const PdfWord& word : words) {
        texts << word.text.normalized(QString::NormalizationForm_KC);
    }
    return texts;
}

// Every menu entry of the bar, submenus included.
QStringList EntriesOf(const QList<QAction*>& actions) {
    QStringList entries;
    for (QAction* action : actions) {
        entries << action->text();
        // Recursing into each submenu means a print entry at any depth is found; the submenu's own
        // title is listed as well.
        if (action->menu()) {
            entries << EntriesOf(action->menu()->actions());
        }
    }
    return entries;
}

}  // namespace

// Each test gets a fresh description window, shown and active, and a fresh temporary directory;
// PrintRecorder, installed on the services' seams, supplies the printer the dialog hands back and
// logs "dialog", "beep" and "message: …" events in order.
class PrintDescriptionTest : public QObject {
    Q_OBJECT

  public:
    explicit PrintDescriptionTest(const kelvara::ui::WindowServices& services)
        : services_(services) {}

  private:
    const kelvara::ui::WindowServices services_;

  private slots:
    void init();
    void cleanup();

    void ctrlPPrintsTheHelpTextFromTheCorner();
    void contextMenuOffersPrint();
    void cancelledDialogPrintsNothing();
    void refusedJobBeepsThenSaysNotPrinted_data();
    void refusedJobBeepsThenSaysNotPrinted();
    void editedTextIsPrintedAndTheCommandIsNotHandled();
    void menuBarHasNoPrintItem();

  private:
    // The directory is replaced in init, so at the start of each test this file does not exist.
    QString PdfPath() const { return dir_->filePath(QStringLiteral("help.pdf")); }
    void RecordWithPdf(QPageSize::PageSizeId paper = QPageSize::A4);

    // Reset in cleanup after the windows are deleted, so it never points at a deleted window.
    DescriptionWnd* window_ = nullptr;
    std::unique_ptr<QTemporaryDir> dir_;
    // Replaced by every Install, so it holds only the events of the latest print.
    std::shared_ptr<PrintRecorder::Log> log_;
};

// Old windows go first so none of them takes the focus; the window must be active because Ctrl+P
// is sent as a key click to its text field.
void PrintDescriptionTest::init() {
    kelvara::testing::DeleteAllWindows();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    window_ = kelvara::DescriptionWindow(services_);
    QVERIFY(window_);
    kelvara::ShowInFront(window_);
    QVERIFY(QTest::qWaitForWindowActive(window_));
}

// Resetting the directory removes it together with any PDF written into it.
void PrintDescriptionTest::cleanup() {
    kelvara::testing::DeleteAllWindows();
    window_ = nullptr;
    dir_.reset();
    KELVARA_VERIFY_NO_MODAL();
}

// Margins of 50 points on every side: the corner checks below hold despite them, because the text
// is placed from the paper's corner and not from inside the margins.
void PrintDescriptionTest::RecordWithPdf(QPageSize::PageSizeId paper) {
    const QString path = PdfPath();
    // The path is captured by value, so the maker does not depend on this object when the dialog
    // calls it.
    log_ = PrintRecorder::Install(services_.seams, [=] {
        return PrintRecorder::PdfPrinter(path, 600, paper, QMarginsF(50, 50, 50, 50));
    });
}

void PrintDescriptionTest::ctrlPPrintsTheHelpTextFromTheCorner() {
    // A3 is 1191 points tall, far more than 540, so only the block's own limit can end the text,
    // not the paper.
    RecordWithPdf(QPageSize::A3);
    QTest::keyClick(window_->DescribeFld2(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(log_->events, QStringList({QStringLiteral("dialog")}));

    const PdfReadBack pdf(PdfPath());
    QVERIFY2(pdf.Error().isEmpty(), qPrintable(pdf.Error()));
    QCOMPARE(pdf.Pages(), 1);
    const QList<PdfWord>& words = pdf.Words();
    // More than ten words leaves several lines for the checks of the block's edges and of the line
    // pitch.
    QVERIFY(words.size() > 10);

    // The title starts in the paper's very corner.
    QCOMPARE(words.first().text, QStringLiteral("Kelvara"));
    QVERIFY2(std::abs(words.first().box.left()) <= kTolerance,
             qPrintable(QString::number(words.first().box.left())));
    QVERIFY2(std::abs(words.first().box.top()) <= kTolerance,
             qPrintable(QString::number(words.first().box.top())));

    // The block is 540 wide and 540 high: no word beyond either edge.
    for (const PdfWord& word : words) {
        QVERIFY2(word.box.right() <= kBlockSide + 0.5, qPrintable(word.text));
        QVERIFY2(word.box.bottom() <= kBlockSide + 0.5, qPrintable(QStringLiteral("%1 %2 %3")
                                                                       .arg(word.text)
                                                                       .arg(word.box.top())
                                                                       .arg(word.box.bottom())));
    }
    // The words printed are the help text's from its start, and it stops
    // where the next line would no longer fit.
    const QStringList help = WordsOf(window_->DescribeFld2()->toPlainText());
    // The help text must be longer than what fits; otherwise the cut-off below could not be seen.
    QVERIFY(words.size() < help.size());
    // The printed words are exactly the help text's first words, none skipped or reordered.
    QCOMPARE(TextsOf(words), help.mid(0, words.size()));
    // The pitch is the first word whose top lies more than a point below the title's, minus the
    // title's top; for a title at 0 and a second line at 14 it is 14.
    qreal pitch = 0;
    for (const PdfWord& word : words) {
        if (word.box.top() > words.first().box.top() + 1) {
            pitch = word.box.top() - words.first().box.top();
            break;
        }
    }
    QVERIFY(pitch > 0);
    // One more line would cross the edge: for a last bottom of 532 and a pitch of 14, 546 is above
    // 540, so no further whole line fitted.
    QVERIFY(words.last().box.bottom() + pitch > kBlockSide);
}

void PrintDescriptionTest::contextMenuOffersPrint() {
    RecordWithPdf();
    QStringList offered;
    bool triggered = false;
    // The menu runs its own loop; look at it once it is up.
    QTimer::singleShot(0, this, [&] {
        // Without a popup nothing is recorded, so triggered stays false and the check below fails,
        // listing the entries offered.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            return;
        }
        for (QAction* action : menu->actions()) {
            offered << action->text();
            // The entry must read exactly "Print…" with the ellipsis character and be enabled.
            if (action->text() == QStringLiteral("Print…") && action->isEnabled()) {
                triggered = true;
                // The menu is closed before the action runs, so the print takes place with no
                // popup open.
                menu->close();
                action->trigger();
            }
        }
        // Closing in every case lets sendEvent return even when no print entry was found.
        menu->close();
    });
    QWidget* viewport = window_->DescribeFld2()->viewport();
    const QPoint at(40, 40);
    // The position is in the viewport's coordinates, with the matching global position as a real
    // right click would give.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);

    QVERIFY2(triggered, qPrintable(offered.join(QStringLiteral(" | "))));
    // The area's own entries stay.
    QVERIFY2(offered.filter(QStringLiteral("Select All")).size() == 1,
             qPrintable(offered.join(QStringLiteral(" | "))));
    // Only the dialog, no beep or message: the print succeeded.
    QCOMPARE(log_->events, QStringList({QStringLiteral("dialog")}));
    const PdfReadBack pdf(PdfPath());
    QVERIFY2(pdf.Error().isEmpty(), qPrintable(pdf.Error()));
    QCOMPARE(pdf.Pages(), 1);
    QCOMPARE(pdf.Words().value(0).text, QStringLiteral("Kelvara"));
}

void PrintDescriptionTest::cancelledDialogPrintsNothing() {
    // A null maker stands for a cancelled dialog: the dialog is logged, no printer is handed over,
    // and the directory stays empty.
    log_ = PrintRecorder::Install(services_.seams, nullptr);
    // A cancelled print is not counted as handled either.
    QCOMPARE(window_->Print_Action(), false);
    QCOMPARE(log_->events, QStringList({QStringLiteral("dialog")}));
    QVERIFY(QDir(dir_->path()).isEmpty());
}

void PrintDescriptionTest::refusedJobBeepsThenSaysNotPrinted_data() {
    QTest::addColumn<int>("row");
    // The data function runs before init, so there is no directory yet; an empty path serves only
    // to read the row names, and each row carries its index.
    const auto printers = PrintRecorder::RefusingPrinters(QString());  // the names
    for (int row = 0; row < printers.size(); ++row) {
        QTest::newRow(printers[row].first) << row;
    }
}

// Ctrl+P on a printer that will not take the page: the beep, then the
// sentence; still not counted as handled.
void PrintDescriptionTest::refusedJobBeepsThenSaysNotPrinted() {
    QFETCH(int, row);
    // The printers are built again with the real directory, taking the one of this row.
    log_ = PrintRecorder::Install(services_.seams,
                                  PrintRecorder::RefusingPrinters(dir_->path())[row].second);
    QTest::keyClick(window_->DescribeFld2(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(log_->events,
             QStringList({QStringLiteral("dialog"), QStringLiteral("beep"),
                          QStringLiteral("message: The page could not be printed.")}));
    // A direct call reports the command as not handled as well.
    QCOMPARE(window_->Print_Action(), false);
    // A refused job leaves no file behind in the directory.
    QVERIFY(QDir(dir_->path()).isEmpty());
}

void PrintDescriptionTest::editedTextIsPrintedAndTheCommandIsNotHandled() {
    // The text is replaced before the print, so what is printed is the area as it stands, not the
    // original help text.
    window_->DescribeFld2()->setPlainText(QStringLiteral("Notes of my own\nsecond line"));
    RecordWithPdf();
    QCOMPARE(window_->Print_Action(), false);
    QCOMPARE(log_->events, QStringList({QStringLiteral("dialog")}));

    const PdfReadBack pdf(PdfPath());
    QVERIFY2(pdf.Error().isEmpty(), qPrintable(pdf.Error()));
    QCOMPARE(pdf.Pages(), 1);
    // The line end between "own" and "second" is just a word boundary in both lists.
    QCOMPARE(TextsOf(pdf.Words()), WordsOf(QStringLiteral("Notes of my own second line")));
    QVERIFY(std::abs(pdf.Words().first().box.left()) <= kTolerance);
    QVERIFY(std::abs(pdf.Words().first().box.top()) <= kTolerance);
}

void PrintDescriptionTest::menuBarHasNoPrintItem() {
    // Every entry of the bar, submenus included, is checked without regard to case.
    const QStringList entries = EntriesOf(window_->menuBar()->actions());
    for (const QString& entry : entries) {
        QVERIFY2(!entry.contains(QStringLiteral("Print"), Qt::CaseInsensitive), qPrintable(entry));
    }
}

int main(int argc, char** argv) {
    return kelvara::testing::RunUiTest<PrintDescriptionTest>(argc, argv);
}

#include "tst_print_description.moc"
