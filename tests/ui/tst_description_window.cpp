// The description window: its frame and size limits, the two text areas
// following the window's size, the help text from the resources and the bold
// title line, and the keyboard in the help text.
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QTimer>
#include <QtTest>

#include "UiTest.h"
#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/DescriptionWnd.h"
#include "kelvara/ui/WindowAccessors.h"
#include "kelvara/version.h"

using kelvara::ui::DescriptionWnd;

namespace {

// A stretch of document text by character position: where it starts and how many characters it
// spans.
struct Run {
    int start;
    int length;
};

// The stretches of bold text in a document, in order.
QList<Run> BoldRuns(const QTextDocument* document) {
    QList<Run> runs;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Weights at or above Bold count as bold, so a heavier weight would also form a run.
            if (fragment.charFormat().fontWeight() < QFont::Bold) {
                continue;
            }
            // A bold fragment starting exactly where the last run ends extends that run, so text
            // split into fragments with different formats still counts once: run {0, 4} and a
            // fragment at 4 of length 3 become {0, 7}.
            if (!runs.isEmpty() && runs.last().start + runs.last().length == fragment.position()) {
                runs.last().length += fragment.length();
            } else {
                runs.append({fragment.position(), fragment.length()});
            }
        }
    }
    return runs;
}

// Reads the help text straight from the resource as UTF-8 with its line ends untouched; an
// unreadable resource gives an empty string, which the caller reports as a failure.
QString StoredHelpText() {
    QFile file(QStringLiteral(":/help/Description.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// Turns a point size back into layout pixels at the screen's logical DPI; at 96 DPI a 7.5-point
// font gives 7.5 * 96 / 72 = 10.
qreal DesignSize(const QFont& font) {
    return font.pointSizeF() * QGuiApplication::primaryScreen()->logicalDotsPerInchY() / 72.0;
}

}  // namespace

class DescriptionWindowTest : public QObject {
    Q_OBJECT

  public:
    explicit DescriptionWindowTest(const kelvara::ui::WindowServices& services)
        : services_(services) {}

  private:
    const kelvara::ui::WindowServices services_;
    // Opened afresh in init for each test and deleted with all other windows in cleanup.
    DescriptionWnd* window_ = nullptr;

    // The height the window's menu bar takes above the content.
    int MenuBarHeight() const {
        return window_->menuWidget() ? window_->menuWidget()->sizeHint().height() : 0;
    }

  private slots:
    void init() {
        // Waiting for exposure lets every test start from the window's settled geometry.
        kelvara::testing::QuietAboutWindow(services_);
        window_ = kelvara::DescriptionWindow(services_);
        QVERIFY(QTest::qWaitForWindowExposed(window_));
    }

    void cleanup() {
        KELVARA_VERIFY_NO_MODAL();
        kelvara::testing::DeleteAllWindows();
    }

    void windowSettings() {
        QCOMPARE(window_->objectName(), QStringLiteral("DescriptionWnd.DescriptionWnd"));
        QCOMPARE(window_->windowTitle(), QStringLiteral("Description"));
        // The sizes are those of the content; the menu bar adds its height.
        const QSize bar(0, MenuBarHeight());
        QVERIFY(bar.height() > 0);
        QCOMPARE(window_->centralWidget()->size(), QSize(500, 640));
        QCOMPARE(window_->size(), QSize(500, 640) + bar);
        // Content limits run from 64x64 up to 500x640 and the window opens at that maximum, so it
        // can only be made smaller.
        QCOMPARE(window_->minimumSize(), QSize(64, 64) + bar);
        QCOMPARE(window_->maximumSize(), QSize(500, 640) + bar);
        const Qt::WindowFlags flags = window_->windowFlags();
        // Only the close button is asked for; minimise, maximise and full screen are not.
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowFullscreenButtonHint));
        // Closing deletes the window, which editsAreLostWhenTheWindowCloses relies on.
        QVERIFY(window_->testAttribute(Qt::WA_DeleteOnClose));
    }

    void textAreas_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("family");
        QTest::addColumn<qreal>("size");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("tabStop");
        QTest::addColumn<int>("stackIndex");
        // DescribeFld is one pixel taller than the content and starts one pixel above and left of
        // it, so its bottom meets the content's bottom edge (-1 + 641 = 640); stack index 0 puts
        // it under DescribeFld2, which comes after it among the siblings and so draws on top.
        QTest::newRow("DescribeFld")
            << "DescribeFld" << QRect(-1, -1, 500, 641) << "Courier" << 10.0 << true << true << 0;
        QTest::newRow("DescribeFld2")
            << "DescribeFld2" << QRect(-1, -1, 500, 640)
            << QFontDatabase::systemFont(QFontDatabase::GeneralFont).family() << 12.0 << false
            << true << 1;
    }

    void textAreas() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, family);
        QFETCH(qreal, size);
        QFETCH(bool, readOnly);
        QFETCH(bool, tabStop);
        QFETCH(int, stackIndex);
        QWidget* content = window_->centralWidget();
        // Only direct children of the content widget count, so the index checked below is the
        // area's place in the sibling order.
        auto* area = content->findChild<QTextEdit*>(name, Qt::FindDirectChildrenOnly);
        QVERIFY(area);
        QCOMPARE(area->geometry(), geometry);
        QCOMPARE(area->font().family(), family);
        // Compared within 0.01 design pixels, since the size passes through the screen's DPI; the
        // measured size is the failure message.
        QVERIFY2(qAbs(DesignSize(area->font()) - size) < 0.01,
                 qPrintable(QString::number(DesignSize(area->font()))));
        QCOMPARE(area->isReadOnly(), readOnly);
        // Both areas must be reachable with Tab; click focus is not checked.
        QCOMPARE(bool(area->focusPolicy() & Qt::TabFocus), tabStop);
        QCOMPARE(content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).indexOf(area),
                 stackIndex);
        QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
        QVERIFY(area->frameShape() != QFrame::NoFrame);
        // Tab moves the focus instead of being typed into the text.
        QVERIFY(area->tabChangesFocus());
        QCOMPARE(area->palette().color(QPalette::Text), QColor(0, 0, 0));
        QCOMPARE(area->palette().color(QPalette::Base), QColor(255, 255, 255));
        QVERIFY(!area->accessibleName().isEmpty());
    }

    // --- The keyboard reaches the help text ---------------------------------

    // Opened and in front, the keyboard is in the help text people see, not
    // in the hidden field under it; Page Down then scrolls that text.
    void helpTextHasTheFocusWhenTheWindowOpens() {
        kelvara::ShowInFront(window_);
        QVERIFY(QTest::qWaitForWindowActive(window_));
        QTextEdit* help = window_->DescribeFld2();
        QCOMPARE(window_->focusWidget(), help);
        QVERIFY(help->hasFocus());
        QCOMPARE(help->verticalScrollBar()->value(), 0);
        // Keys go to QApplication::focusWidget, where a real keystroke would land, rather than
        // straight to the help text.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        QVERIFY(help->verticalScrollBar()->value() > 0);
        // Ctrl+A selects the help text, all of it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        // selectedText marks line ends with U+2029 instead of a newline, so only the lengths are
        // compared.
        QCOMPARE(help->textCursor().selectedText().size(), help->toPlainText().size());
    }

    // The hidden field keeps its place as the first tab stop; Tab goes from
    // it to the help text, and Tab and Shift+Tab never leave the two.
    void tabReachesTheHelpText() {
        kelvara::ShowInFront(window_);
        QVERIFY(QTest::qWaitForWindowActive(window_));
        QTextEdit* hidden = window_->DescribeFld();
        QTextEdit* help = window_->DescribeFld2();
        // Starts from the hidden field with a tab reason, as if it had been reached by Tab.
        hidden->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(hidden->hasFocus());
        QTest::keyClick(hidden, Qt::Key_Tab);
        QVERIFY(help->hasFocus());
        QTest::keyClick(help, Qt::Key_Backtab);
        QVERIFY(hidden->hasFocus());
        // Shift+Tab from the hidden field wraps round to the help text, closing the cycle of two
        // stops.
        QTest::keyClick(hidden, Qt::Key_Backtab);
        QVERIFY(help->hasFocus());
        QCOMPARE(hidden->toPlainText(), QStringLiteral("\n"));  // nothing typed
    }

    // Back in front after another window, the keyboard is in the help text
    // again, also when the hidden field had it.
    void helpTextHasTheFocusEachTimeTheWindowIsActivated() {
        kelvara::ShowInFront(window_);
        QVERIFY(QTest::qWaitForWindowActive(window_));
        // The hidden field takes the focus before another window comes to the front.
        window_->DescribeFld()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(window_->DescribeFld()->hasFocus());
        QWidget other;
        other.resize(100, 100);
        kelvara::ShowInFront(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        kelvara::ShowInFront(window_);
        QVERIFY(QTest::qWaitForWindowActive(window_));
        // Focus may settle only after activation, so it is awaited.
        QTRY_VERIFY(window_->DescribeFld2()->hasFocus());
    }

    void accessors() {
        QCOMPARE(window_->DescribeFld()->objectName(), QStringLiteral("DescribeFld"));
        QCOMPARE(window_->DescribeFld2()->objectName(), QStringLiteral("DescribeFld2"));
    }

    void describeFldHoldsOneLineEnd() {
        QCOMPARE(window_->DescribeFld()->toPlainText(), QStringLiteral("\n"));
    }

    void helpTextFromTheResources() {
        const QString stored = StoredHelpText();
        QVERIFY2(!stored.isEmpty(), "the help text is not among the resources");
        // The stored file uses CR LF line ends; the shown text must be that file with each CR LF
        // turned into a newline and the version placeholder replaced.
        QVERIFY(stored.contains(QLatin1String("\r\n")));
        QString expected = stored;
        expected.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        // The text names the program's version where it stores the placeholder.
        QVERIFY(expected.contains(QLatin1String("@KELVARA_VERSION@")));
        // kVersion is converted with its explicit length, so it needs no terminating null.
        expected.replace(
            QLatin1String("@KELVARA_VERSION@"),
            QString::fromUtf8(kelvara::kVersion.data(), qsizetype(kelvara::kVersion.size())));
        const QString shown = window_->DescribeFld2()->toPlainText();
        // No '@' may remain, so no placeholder is left unreplaced.
        QVERIFY(!shown.contains(QLatin1Char('@')));
        QCOMPARE(shown, expected);
        QVERIFY(!shown.contains(QLatin1Char('\r')));
        // Each newline starts a new block, so the block count is one more than the newlines: text
        // with two newlines makes three blocks.
        QCOMPARE(window_->DescribeFld2()->document()->blockCount(), stored.count(u'\n') + 1);
        // The title line is followed by an empty line.
        QVERIFY(shown.startsWith(QStringLiteral("Kelvara\n\n")));
        // The static HelpText gives the same prepared text without going through a window.
        QCOMPARE(DescriptionWnd::HelpText(), expected);
    }

    // The help text ends with the licence and where its full text and the
    // notices of the libraries are.
    void helpTextNamesTheLicence() {
        const QString shown = window_->DescribeFld2()->toPlainText();
        // A section index of -1 takes everything after the last newline, that is the final line.
        const QString last = shown.section(QLatin1Char('\n'), -1);
        QVERIFY2(last.startsWith(QLatin1String("Kelvara is free software, released under the MIT "
                                               "licence.")),
                 qPrintable(last));
        QVERIFY(last.contains(QLatin1String("/usr/share/doc/kelvara/copyright")));
        QVERIFY(last.contains(QLatin1String("LICENSE")));
    }

    void boldRunIsExactlyTheTitleLine() {
        const QTextDocument* document = window_->DescribeFld2()->document();
        // The first block is the title line, so its length, 7 for "Kelvara", must equal the length
        // of the single bold run.
        const int titleLength = document->firstBlock().text().size();
        QCOMPARE(document->firstBlock().text(), QStringLiteral("Kelvara"));
        const QList<Run> runs = BoldRuns(document);
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().start, 0);
        QCOMPARE(runs.first().length, titleLength);
        // The selection stays on the title line.
        const QTextCursor cursor = window_->DescribeFld2()->textCursor();
        QCOMPARE(cursor.selectionStart(), 0);
        QCOMPARE(cursor.selectionEnd(), titleLength);
        // The second line and the introduction are plain.
        QCOMPARE(document->findBlockByNumber(2).charFormat().fontWeight(), int(QFont::Normal));
    }

    void textAreasFollowTheWindowSize_data() {
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("content");
        // Requests are clamped to the content limits: 10x20 grows to 64x64 and 900x900 shrinks to
        // 500x640.
        QTest::newRow("smaller") << QSize(300, 200) << QSize(300, 200);
        QTest::newRow("smallest") << QSize(64, 64) << QSize(64, 64);
        QTest::newRow("below the minimum") << QSize(10, 20) << QSize(64, 64);
        QTest::newRow("beyond the maximum") << QSize(900, 900) << QSize(500, 640);
    }

    void textAreasFollowTheWindowSize() {
        QFETCH(QSize, requested);
        QFETCH(QSize, content);
        const QSize bar(0, MenuBarHeight());
        // The menu bar height is added because the limits apply to the whole window, not just the
        // content.
        window_->resize(requested + bar);
        QCOMPARE(window_->size(), content + bar);
        QCOMPARE(window_->centralWidget()->size(), content);
        // DescribeFld keeps its one extra pixel of height at every size: for 300x200 it is (-1,
        // -1, 300, 201) while DescribeFld2 is (-1, -1, 300, 200).
        QCOMPARE(window_->DescribeFld()->geometry(),
                 QRect(-1, -1, content.width(), content.height() + 1));
        QCOMPARE(window_->DescribeFld2()->geometry(),
                 QRect(-1, -1, content.width(), content.height()));
    }

    void editsAreLostWhenTheWindowCloses() {
        window_->DescribeFld2()->setPlainText(QStringLiteral("typed over"));
        // The window accepts the close; opening again yields a different window whose help text
        // and single bold run of 7 characters are built anew, so the typed text is gone.
        QVERIFY(window_->close());
        DescriptionWnd* reopened = kelvara::DescriptionWindow(services_);
        QVERIFY(reopened != window_);
        QCOMPARE(reopened->DescribeFld2()->toPlainText(), DescriptionWnd::HelpText());
        const QList<Run> runs = BoldRuns(reopened->DescribeFld2()->document());
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().length, int(QStringLiteral("Kelvara").size()));
    }
};

int main(int argc, char** argv) {
    return kelvara::testing::RunUiTest<DescriptionWindowTest>(argc, argv);
}

#include "tst_description_window.moc"
