// The five total labels with totals longer than their 40 pixels hold: a
// total is drawn whole (narrower, at a readable size) or shows its leading
// digits and an ellipsis, never a number cut at its edges; the full total is
// always the tooltip and the accessible description, the label keeps its
// place and its accessible name, and Clear takes it all away again.
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "RecordingSeams.h"
#include "UiTest.h"
#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/CellField.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/DesignFont.h"
#include "kelvara/ui/TotalFit.h"
#include "kelvara/ui/WindowAccessors.h"

using kelvara::ui::ControlWnd;

namespace {

const QChar kEllipsis(0x2026);

// What a label shows of its total: the total itself, or a non-empty run of
// its leading characters with the ellipsis after them.
bool ShowsTotalOrItsStart(const QString& shown, const QString& total) {
    if (shown == total) {
        return true;
    }
    return shown.size() >= 2 && shown.endsWith(kEllipsis) && total.startsWith(shown.chopped(1));
}

}  // namespace

class TotalLabelsTest : public QObject {
    Q_OBJECT

  public:
    explicit TotalLabelsTest(const kelvara::ui::WindowServices& services) : services_(services) {}

  private:
    const kelvara::ui::WindowServices services_;
    ControlWnd* window_ = nullptr;

    QList<QLabel*> Totals() const {
        return {window_->Row1(), window_->Row2(), window_->Column1(), window_->Column2(),
                window_->Total1()};
    }

    void Calculate(const QStringList& cells) {
        const QList<kelvara::ui::CellField*> fields = {window_->EditFlda(), window_->EditFldb(),
                                                       window_->EditFldc(), window_->EditFldd()};
        for (int i = 0; i < 4; ++i) {
            fields[i]->setText(cells[i]);  // as typed or pasted
        }
        QTest::mouseClick(window_->CalculateBtn(), Qt::LeftButton);
    }

  private slots:
    void init() {
        kelvara::testing::InstallRecorders(services_.seams);
        kelvara::testing::QuietAboutWindow(services_);
        window_ = kelvara::ControlWindow(services_);
        QVERIFY(QTest::qWaitForWindowExposed(window_));
    }

    void cleanup() {
        KELVARA_VERIFY_NO_MODAL();
        kelvara::testing::DeleteAllWindows();
    }

    // The totals are worked out by hand: 999999 + 999999 = 1999998, twice
    // that 3999996; a pasted 1e300 makes a total beyond the 64-bit range,
    // held at 2^63 - 1; -99999 + 1 = -99998.
    void longTotals_data() {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("totals");  // Row1, Row2, Column1, Column2, Total1
        QTest::addColumn<bool>("allWhole");       // every total must be drawn whole
        QTest::newRow("999999 in every cell")
            << QStringList{"999999", "999999", "999999", "999999"}
            << QStringList{"1999998", "1999998", "1999998", "1999998", "3999996"} << true;
        QTest::newRow("999999 + 999999 typed")
            << QStringList{"999999", "999999", "1", "1"}
            << QStringList{"1999998", "2", "1000000", "1000000", "2000000"} << true;
        QTest::newRow("pasted 1e300")
            << QStringList{"1e300", "1", "1", "1"}
            << QStringList{"9223372036854775807", "2", "9223372036854775807", "2",
                           "9223372036854775807"}
            << false;
        QTest::newRow("pasted negative")
            << QStringList{"-99999", "1", "2", "3"}
            << QStringList{"-99998", "5", "-99997", "4", "-99993"} << true;
    }

    void longTotals() {
        QFETCH(QStringList, cells);
        QFETCH(QStringList, totals);
        QFETCH(bool, allWhole);
        QList<QRect> places;
        QStringList names;
        for (QLabel* label : Totals()) {
            places << label->geometry();
            names << label->accessibleName();
        }
        Calculate(cells);
        for (int i = 0; i < 5; ++i) {
            QLabel* label = Totals()[i];
            const QString& total = totals[i];
            const QString shown = label->text();
            const QString what = label->objectName() + QStringLiteral(" shows \"") + shown +
                                 QStringLiteral("\" for ") + total;
            QCOMPARE(label->toolTip(), total);
            QCOMPARE(label->accessibleDescription(), total);
            QCOMPARE(label->accessibleName(), names[i]);
            QCOMPARE(label->geometry(), places[i]);
            QVERIFY2(ShowsTotalOrItsStart(shown, total), qPrintable(what));
            // Nothing reaches beyond the label's edges.
            QVERIFY2(QFontMetricsF(label->font()).horizontalAdvance(shown) <=
                         label->contentsRect().width(),
                     qPrintable(what));
            QVERIFY2(kelvara::ui::DesignSizeOf(label->font()) >=
                         kelvara::ui::kSmallestTotalDesignSize - 0.01,
                     qPrintable(what));
            if (allWhole) {
                QVERIFY2(shown == total, qPrintable(what));
            }
        }
        if (!allWhole) {
            // Nineteen digits cannot be read in 40 pixels: an ellipsis.
            QVERIFY(window_->Total1()->text().endsWith(kEllipsis));
        }
    }

    // A total of a few digits keeps the labels' own face.
    void shortTotalsKeepTheirFace() {
        Calculate({"45", "15", "20", "30"});
        for (QLabel* label : Totals()) {
            QCOMPARE(label->font(), ControlWnd::TotalFont());
        }
        QCOMPARE(window_->Total1()->text(), QStringLiteral("110"));
        QCOMPARE(window_->Total1()->toolTip(), QStringLiteral("110"));
    }

    // Clear empties text, tooltip and description and gives the face back.
    void clearTakesEverythingAway() {
        Calculate({"999999", "999999", "1e300", "1"});
        QTest::mouseClick(window_->ClearBtn(), Qt::LeftButton);
        for (QLabel* label : Totals()) {
            QCOMPARE(label->text(), QString());
            QCOMPARE(label->toolTip(), QString());
            QCOMPARE(label->accessibleDescription(), QString());
            QCOMPARE(label->font(), ControlWnd::TotalFont());
        }
    }
};

int main(int argc, char** argv) {
    return kelvara::testing::RunUiTest<TotalLabelsTest>(argc, argv);
}

#include "tst_total_labels.moc"
