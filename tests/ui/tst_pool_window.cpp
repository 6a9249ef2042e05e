// The pool window: the telomerase studies typed in place give the published
// summary; a bad row is tinted with the batch's message, nothing is pooled
// until it is mended; tab-separated lines pasted from a spreadsheet; a CSV
// file opened and saved through the file dialog seam; a thousand studies
// pooled while the interface keeps turning, the newest table winning; Copy,
// Save Picture, Print and the post-test probability from the pooled ratios;
// a covariate pasted as a column of the table, its tables as the engine
// makes them for the same studies and choices.
#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "../print/PrintRecorder.h"
#include "RecordingSeams.h"
#include "UiTest.h"
#include "kelvara/pool_covariate.h"
#include "kelvara/pool_svg.h"
#include "kelvara/study_csv.h"
#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/NewestJobRunner.h"
#include "kelvara/ui/PoolFit.h"
#include "kelvara/ui/PoolPostTestWnd.h"
#include "kelvara/ui/PoolWnd.h"
#include "kelvara/ui/ResultTableModel.h"
#include "kelvara/ui/StudyTableModel.h"
#include "kelvara/ui/SvgPlotView.h"
#include "kelvara/ui/UserSeams.h"
#include "kelvara/ui/WindowAccessors.h"
#include "kelvara/ui/WindowServices.h"
#include "pool_data.h"

using kelvara::ui::NewestJobRunner;
using kelvara::ui::PoolWnd;
using kelvara::ui::StudyTableModel;

namespace {

// The telomerase studies (Glas et al. 2003) as typed: an id "T1" to "T10",
// then TP, FP, FN and TN, that is a, b, c and d.
std::vector<std::array<QString, 5>> TelomeraseTexts() {
    std::vector<std::array<QString, 5>> rows;
    for (const kelvara::StudyCounts& s : kelvara::reference::kTelomerase) {
        rows.push_back({QStringLiteral("T%1").arg(rows.size() + 1), QString::number(s.tp),
                        QString::number(s.fp), QString::number(s.fn), QString::number(s.tn)});
    }
    return rows;
}

// The published bivariate GLMM summary of these studies (Stata metandi,
// with 5 quadrature nodes, so agreeing with the exact optimum to about its
// rounding): estimate, lower, upper.
struct Published {
    const char* label;
    double estimate, lower, upper;
    double tolerance;  // relative
};
constexpr Published kPublished[] = {
    {"Sensitivity", 0.7672, 0.6982, 0.8243, 1e-3},
    {"Specificity", 0.9122, 0.7498, 0.9730, 1e-3},
    {"LR(+)", 8.74, 2.97, 25.73, 2e-3},
    {"LR(-)", 0.2553, 0.2063, 0.3158, 1e-3},
    {"Diagnostic odds ratio", 34.23, 12.14, 96.51, 2e-3},
};

bool Near(double value, double expected, double relative) {
    return std::abs(value - expected) <= relative * std::abs(expected);
}

// The rows of tab-separated text by their first cell: the numbers after it.
std::map<QString, QStringList> RowsByLabel(const QString& text) {
    std::map<QString, QStringList> rows;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QStringList cells = line.split(QLatin1Char('\t'));
        const QString label = cells.takeFirst();
        rows[label] = cells;
    }
    return rows;
}

QString TelomeraseTabSeparated(const QString& header) {
    QString text = header;
    for (const auto& row : TelomeraseTexts()) {
        text +=
            QStringList(row.begin(), row.end()).join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    return text;
}

// Six studies in two settings, three each, the first level in the file not
// the first in the alphabet; "year" is a number with two values.
constexpr char kSettingStudies[] =
    "id\ta\tb\tc\td\tsetting\tyear\n"
    "P1\t20\t5\t10\t65\tprimary\t2001\n"
    "H1\t45\t6\t5\t80\thospital\t2005\n"
    "P2\t15\t8\t9\t70\tprimary\t2001\n"
    "H2\t38\t10\t4\t60\thospital\t2005\n"
    "P3\t30\t12\t14\t90\tprimary\t2001\n"
    "H3\t50\t4\t8\t95\thospital\t2005\n";

// The fixture with one of its two covariate columns left out.
QString SettingStudies(const QString& column) {
    const int drop = column == QStringLiteral("setting") ? 6 : 5;
    QStringList lines;
    for (const QString& line : QString::fromLatin1(kSettingStudies).split(QLatin1Char('\n'))) {
        QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() > drop) {
            fields.removeAt(drop);
        }
        lines.append(fields.join(QLatin1Char('\t')));
    }
    return lines.join(QLatin1Char('\n'));
}

// The engine's analysis of the fixture's studies, as the window asks for it.
kelvara::CovariateResult EngineCovariate(const QString& column,
                                         const kelvara::CovariateOptions& covariate) {
    QString csv = SettingStudies(column);
    csv.replace(QLatin1Char('\t'), QLatin1Char(','));
    const kelvara::StudiesCsv read =
        kelvara::ReadStudiesCsv(csv.toStdString(), column.toStdString());
    kelvara::PoolOptions options;
    options.leaveOneOut = false;
    return kelvara::PoolWithCovariate(read.studies, read.column, options, covariate);
}

// Each cell of the window's tables as the engine's tables make it.
void CompareTables(const QList<kelvara::ui::ResultTableModel*>& shown,
                   const std::vector<kelvara::ResultTable>& engine) {
    QCOMPARE(shown.size(), qsizetype(engine.size()));
    for (std::size_t k = 0; k < engine.size(); ++k) {
        kelvara::ui::ResultTableModel expected;
        expected.SetTable(engine[k]);
        const kelvara::ui::ResultTableModel* model = shown[qsizetype(k)];
        QCOMPARE(model->Table().heading, engine[k].heading);
        QCOMPARE(model->rowCount(), int(engine[k].rows.size()));
        QCOMPARE(model->columnCount(), expected.columnCount());
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                QCOMPARE(model->index(row, column).data().toString(),
                         expected.index(row, column).data().toString());
            }
        }
    }
}

}  // namespace

class TestPoolWindow : public QObject {
    Q_OBJECT

  public:
    explicit TestPoolWindow(const kelvara::ui::WindowServices& services) : services_(services) {}

  private:
    const kelvara::ui::WindowServices services_;

    PoolWnd* OpenWindow() {
        auto* window = kelvara::WindowOf<PoolWnd>(services_);
        kelvara::ShowInFront(window);
        return window;
    }

    // Waits for the fit of what the table holds now.
    static bool WaitForFit(PoolWnd* window) {
        QSignalSpy fitted(window->Runner(), &NewestJobRunner::done);
        return !window->Runner()->Busy() || fitted.wait(60000);
    }

    // Types a cell's text into its editor in the table, as the user would.
    static void TypeCell(PoolWnd* window, int row, int column, const QString& text) {
        QTableView* view = window->StudiesTbl();
        const QModelIndex index = view->model()->index(row, column);
        view->setCurrentIndex(index);  // opens the editor, as every trigger does
        if (!view->indexWidget(index)) {
            view->edit(index);
        }
        auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(index));
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate hands the text to the model from the event loop.
        QTRY_COMPARE(view->model()->index(row, column).data().toString(), text);
    }

    static void TypeTelomerase(PoolWnd* window) {
        const std::vector<std::array<QString, 5>> rows = TelomeraseTexts();
        while (window->Studies()->rowCount() < int(rows.size())) {
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("AddRowBtn")),
                              Qt::LeftButton);
        }
        for (int row = 0; row < int(rows.size()); ++row) {
            for (int column = 0; column < 5; ++column) {
                TypeCell(window, row, column, rows[std::size_t(row)][std::size_t(column)]);
            }
        }
    }

    static void VerifyPublishedSummary(const QString& copied) {
        const std::map<QString, QStringList> rows = RowsByLabel(copied);
        for (const Published& p : kPublished) {
            const auto row = rows.find(QLatin1String(p.label));
            QVERIFY2(row != rows.end(), p.label);
            QVERIFY(row->second.size() >= 3);
            const double numbers[] = {row->second[0].toDouble(), row->second[1].toDouble(),
                                      row->second[2].toDouble()};
            QVERIFY2(Near(numbers[0], p.estimate, p.tolerance), p.label);
            QVERIFY2(Near(numbers[1], p.lower, p.tolerance), p.label);
            QVERIFY2(Near(numbers[2], p.upper, p.tolerance), p.label);
        }
    }

  private slots:
    void cleanup() {
        KELVARA_VERIFY_NO_MODAL();
        kelvara::testing::DeleteAllWindows();
        services_.analysis.SetPretest(std::nullopt);
        services_.analysis.SetLevel(0.95);
    }

    void typedTelomeraseGivesThePublishedSummary() {
        PoolWnd* window = OpenWindow();
        QCOMPARE(window->ModelCmb()->currentIndex(), 0);  // the GLMM
        TypeTelomerase(window);
        QCOMPARE(window->Studies()->StudyCount(), 10);
        QVERIFY(WaitForFit(window));
        QVERIFY(window->Shown());
        // The numbers copied, read back from the clipboard.
        QApplication::clipboard()->clear();
        QTest::mouseClick(window->CopyBtn(), Qt::LeftButton);
        const QString copied = QApplication::clipboard()->text();
        QCOMPARE(copied, window->TabSeparated());
        QVERIFY(copied.startsWith(QStringLiteral("Statistic\tEstimate\tLower\tUpper")));
        VerifyPublishedSummary(copied);
        // On its bound of -1 (metandi: correlation -1), which a note says.
        QCOMPARE(RowsByLabel(copied).at(QStringLiteral("Correlation")).value(0).toDouble(), -1.0);
        QVERIFY(window->NotesTxt()->text().contains(QStringLiteral("-1")));
        QVERIFY(!window->ForestView()->Svg().isEmpty());
        QVERIFY(!window->SrocView()->Svg().isEmpty());
        // The level chosen elsewhere: the limits follow it. At 90%, from the
        // published logit sensitivity 1.19234 (SE 0.18030), z = 1.6448536.
        services_.analysis.SetLevel(0.90);
        QVERIFY(window->Runner()->Busy());
        QVERIFY(WaitForFit(window));
        const QStringList se =
            RowsByLabel(window->TabSeparated()).at(QStringLiteral("Sensitivity"));
        const auto expit = [](double x) { return 1 / (1 + std::exp(-x)); };
        QVERIFY(Near(se[1].toDouble(), expit(1.19234 - 1.6448536 * 0.18030), 2e-3));
        QVERIFY(Near(se[2].toDouble(), expit(1.19234 + 1.6448536 * 0.18030), 2e-3));
        // A pre-test probability alone pools nothing again.
        services_.analysis.SetPretest(0.3);
        QVERIFY(!window->Runner()->Busy());
    }

    void reitsmaGivesThePublishedFit() {
        PoolWnd* window = OpenWindow();
        window->PasteText(TelomeraseTabSeparated(QString()));
        window->ModelCmb()->setCurrentIndex(1);
        QVERIFY(WaitForFit(window));
        // R mada's published fit: Se 0.76 (0.69-0.82), Sp 0.88 (0.72-0.95).
        const std::map<QString, QStringList> rows = RowsByLabel(window->TabSeparated());
        const QStringList se = rows.at(QStringLiteral("Sensitivity"));
        const QStringList sp = rows.at(QStringLiteral("Specificity"));
        const double published[][3] = {{0.76, 0.69, 0.82}, {0.88, 0.72, 0.95}};
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(std::round(se[k].toDouble() * 100) / 100, published[0][k]);
            QCOMPARE(std::round(sp[k].toDouble() * 100) / 100, published[1][k]);
        }
    }

    void badRowIsMarkedAndNothingPooledUntilMended() {
        PoolWnd* window = OpenWindow();
        TypeTelomerase(window);
        QVERIFY(WaitForFit(window));
        QSignalSpy fitted(window->Runner(), &NewestJobRunner::done);
        TypeCell(window, 2, 2, QStringLiteral("x"));
        // The batch's message for the cell, in the row's last column and its
        // tooltip; the row tinted; its texts kept.
        StudyTableModel* model = window->Studies();
        const QString message = QStringLiteral("cell b is not a number: \"x\"");
        QCOMPARE(model->data(model->index(2, StudyTableModel::kMessageColumn)).toString(), message);
        QCOMPARE(model->data(model->index(2, 0), Qt::ToolTipRole).toString(), message);
        QVERIFY(model->data(model->index(2, 0), Qt::BackgroundRole).value<QBrush>().style() !=
                Qt::NoBrush);
        QVERIFY(!model->data(model->index(3, 0), Qt::BackgroundRole).isValid());
        QCOMPARE(model->data(model->index(2, 2)).toString(), QStringLiteral("x"));
        QCOMPARE(model->rowCount(), 10);
        QCOMPARE(model->BadRows(), QList<int>{3});
        // Nothing pooled, and the window says which row.
        QVERIFY(!window->Shown());
        QCOMPARE(window->PooledModel()->rowCount(), 0);
        QVERIFY(!window->CopyBtn()->isEnabled());
        QVERIFY(window->StatusTxt()->text().contains(QStringLiteral("row 3 ")));
        QTest::qWait(200);
        QCOMPARE(fitted.count(), 0);
        // A negative count is bad too; two bad rows are both named.
        TypeCell(window, 6, 4, QStringLiteral("-2"));
        QCOMPARE(model->BadRows(), (QList<int>{3, 7}));
        QVERIFY(window->StatusTxt()->text().contains(QStringLiteral("rows 3 and 7")));
        // Mended, it pools again: the published summary.
        TypeCell(window, 2, 2, QStringLiteral("16"));
        TypeCell(window, 6, 4, QStringLiteral("12"));
        QVERIFY(model->BadRows().isEmpty());
        QVERIFY(WaitForFit(window));
        VerifyPublishedSummary(window->TabSeparated());
    }

    void pastedSpreadsheetLinesBecomeRows() {
        PoolWnd* window = OpenWindow();
        QCOMPARE(window->Studies()->rowCount(), 5);  // blank rows to type in
        // A header line, CR LF line ends, and one line with a field missing.
        QApplication::clipboard()->setText(
            TelomeraseTabSeparated(QStringLiteral("study\tTP\tFP\tFN\tTN\r\n")) +
            QStringLiteral("T11\t5\t6\r\n"));
        window->StudiesTbl()->setFocus();
        window->PasteBtn_Action();
        StudyTableModel* model = window->Studies();
        QCOMPARE(model->rowCount(), 11);  // the blank rows gave way
        for (int row = 0; row < 10; ++row) {
            for (int column = 0; column < 5; ++column) {
                QCOMPARE(model->data(model->index(row, column)).toString(),
                         TelomeraseTexts()[std::size_t(row)][std::size_t(column)]);
            }
        }
        QCOMPARE(model->data(model->index(10, 0)).toString(), QStringLiteral("T11"));
        QCOMPARE(model->RowMessage(10), QStringLiteral("expected 5 fields (id,a,b,c,d), found 3"));
        QVERIFY(!window->Shown());
        // One cell's text goes into the current cell.
        window->StudiesTbl()->setCurrentIndex(model->index(10, 3));
        QApplication::clipboard()->setText(QStringLiteral("7\n"));
        window->PasteBtn_Action();
        QCOMPARE(model->rowCount(), 11);
        QCOMPARE(model->data(model->index(10, 3)).toString(), QStringLiteral("7"));
        // Removing the bad row pools the rest.
        window->StudiesTbl()->selectRow(10);
        window->RemoveRowsBtn_Action();
        QCOMPARE(model->rowCount(), 10);
        QVERIFY(WaitForFit(window));
        VerifyPublishedSummary(window->TabSeparated());
    }

    void openAndSaveGoThroughTheFileDialogSeam() {
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("in.csv"));
        const QString out = dir.filePath(QStringLiteral("out.csv"));
        const QString again = dir.filePath(QStringLiteral("again.csv"));
        const QByteArray text =
            "id,a,b,c,d\n"
            "A,25,1,8,25\n"
            "B,17,3,4,11\n"
            "\"C, 2003\",88,16,16,31\n";
        {
            QFile file(in);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text + "D,1,2,oops,4\nE,1,2\n");
        }
        auto* dialog = new kelvara::testing::ScriptedFileDialog({in, out, again});
        services_.seams.SetFileDialog(std::unique_ptr<kelvara::ui::FileDialogSeam>(dialog));
        PoolWnd* window = OpenWindow();
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("OpenBtn")),
                          Qt::LeftButton);
        StudyTableModel* model = window->Studies();
        QCOMPARE(model->rowCount(), 5);
        QCOMPARE(model->data(model->index(2, 0)).toString(), QStringLiteral("C, 2003"));
        QCOMPARE(model->RowMessage(3), QStringLiteral("cell c is not a number: \"oops\""));
        QCOMPARE(model->RowMessage(4), QStringLiteral("expected 5 fields (id,a,b,c,d), found 3"));
        // With bad rows, Save keeps every row as it stands.
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("SaveBtn")),
                          Qt::LeftButton);
        QFile saved(out);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), text + "D,1,2,oops,4\nE,1,2,,\n");
        // Mended by removing them, Save writes the studies back as read.
        model->removeRows(3, 2);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("SaveBtn")),
                          Qt::LeftButton);
        QFile savedAgain(again);
        QVERIFY(savedAgain.open(QIODevice::ReadOnly));
        QCOMPARE(savedAgain.readAll(), text);
        QCOMPARE(dialog->Titles(),
                 (QStringList{QStringLiteral("Open Studies"), QStringLiteral("Save Studies"),
                              QStringLiteral("Save Studies")}));
    }

    void thousandStudiesLeaveTheInterfaceTurning() {
        PoolWnd* window = OpenWindow();
        // Counts of a thousand studies, varied by a fixed recurrence.
        std::vector<StudyTableModel::Row> rows;
        unsigned state = 12345;
        const auto next = [&state](unsigned range) {
            state = state * 1103515245u + 12345u;
            return (state >> 16) % range;
        };
        for (int i = 0; i < 1000; ++i) {
            const unsigned diseased = 10 + next(90);
            const unsigned healthy = 10 + next(190);
            const unsigned tp = diseased / 2 + next(diseased / 2 + 1);
            const unsigned tn = healthy / 2 + next(healthy / 2 + 1);
            StudyTableModel::Row row;
            row.texts = {QStringLiteral("S%1").arg(i + 1), QString::number(tp),
                         QString::number(healthy - tn), QString::number(diseased - tp),
                         QString::number(tn)};
            rows.push_back(row);
        }
        QSignalSpy fitted(window->Runner(), &NewestJobRunner::done);
        int turnsWhileFitting = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this,
                [&] { turnsWhileFitting += window->Runner()->Busy() ? 1 : 0; });
        ticker.start(1);
        window->Studies()->SetRows(rows);
        QVERIFY(window->Runner()->Busy());
        // An edit while the fit runs: the table of 999 studies wins.
        window->Studies()->removeRows(0, 1);
        QVERIFY(fitted.wait(120000));
        QCOMPARE(fitted.count(), 1);
        QVERIFY2(turnsWhileFitting >= 2, qPrintable(QString::number(turnsWhileFitting)));
        QCOMPARE(int(window->Shown()->result.studies.size()), 999);
        QCOMPARE(window->Shown()->result.studies.front().study.id, std::string("S2"));
        QTest::qWait(100);
        QCOMPARE(fitted.count(), 1);
    }

    void savePictureAndPrint() {
        QTemporaryDir dir;
        const QString svg = dir.filePath(QStringLiteral("sroc.svg"));
        const QString png = dir.filePath(QStringLiteral("forest.png"));
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        services_.seams.SetFileDialog(
            std::make_unique<kelvara::testing::ScriptedFileDialog>(QStringList{svg, png}));
        PoolWnd* window = OpenWindow();
        window->PasteText(TelomeraseTabSeparated(QString()));
        QVERIFY(WaitForFit(window));
        window->Tabs()->setCurrentIndex(PoolWnd::kSrocTab);
        QTest::mouseClick(window->SavePictureBtn(), Qt::LeftButton);
        QFile svgFile(svg);
        QVERIFY(svgFile.open(QIODevice::ReadOnly));
        QCOMPARE(svgFile.readAll(), window->SrocView()->Svg());
        window->Tabs()->setCurrentIndex(PoolWnd::kForestTab);
        QTest::mouseClick(window->SavePictureBtn(), Qt::LeftButton);
        const QImage image(png);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() > image.height() / 10);
        services_.seams.SetPrintDialog(std::make_unique<kelvara::testing::PdfPrintDialog>(pdf));
        QTest::mouseClick(window->PrintBtn(), Qt::LeftButton);
        QFile page(pdf);
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QByteArray bytes = page.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") +
                     bytes.count("/Type /Page>>") + bytes.count("/Type /Page "),
                 1);
    }

    // Eighty studies: the forest plot keeps the tab's width, at the
    // picture's own proportions, and scrolls down its rows.
    void forestOfManyStudiesScrolls() {
        QString rows = QStringLiteral("id\ta\tb\tc\td\n");
        for (int k = 0; k < 80; ++k) {
            rows += QStringLiteral("S%1\t%2\t%3\t%4\t%5\n")
                        .arg(k + 1)
                        .arg(30 + k % 7)
                        .arg(4 + k % 5)
                        .arg(6 + k % 3)
                        .arg(40 + k % 11);
        }
        PoolWnd* window = OpenWindow();
        window->resize(900, 600);
        window->PasteText(rows);
        QVERIFY(WaitForFit(window));
        window->Tabs()->setCurrentIndex(PoolWnd::kForestTab);
        QApplication::processEvents();
        kelvara::ui::SvgPlotView* view = window->ForestView();
        auto* area = qobject_cast<QScrollArea*>(view->parentWidget()->parentWidget());
        QVERIFY(area);
        QSvgRenderer picture(view->Svg());
        const QSizeF box = picture.viewBoxF().size();
        QVERIFY(box.height() > box.width());
        QTRY_COMPARE(view->width(), area->viewport()->width());
        QVERIFY(std::abs(view->height() - view->width() * box.height() / box.width()) <= 1.0);
        QVERIFY(view->height() > area->viewport()->height());
        QVERIFY(area->verticalScrollBar()->maximum() > 0);
    }

    void postTestFromThePooledRatios() {
        services_.analysis.SetPretest(0.2);
        PoolWnd* window = OpenWindow();
        window->PasteText(TelomeraseTabSeparated(QString()));
        QVERIFY(WaitForFit(window));
        QTest::mouseClick(window->PostTestBtn(), Qt::LeftButton);
        kelvara::ui::PoolPostTestWnd* post = window->PostTestWindow();
        QVERIFY(post);
        QVERIFY(post->Current());
        // Bayes with the published LR+ 8.74 (2.97-25.73) and LR- 0.2553
        // (0.2063-0.3158) at odds 0.2 / 0.8.
        const auto probability = [](double ratio) {
            const double odds = 0.25 * ratio;
            return odds / (1 + odds);
        };
        QVERIFY(Near(post->Current()->positive.probability, probability(8.74), 5e-3));
        QVERIFY(Near(post->Current()->positive.lower, probability(2.97), 5e-3));
        QVERIFY(Near(post->Current()->positive.upper, probability(25.73), 5e-3));
        QVERIFY(Near(post->Current()->negative.probability, probability(0.2553), 5e-3));
        QVERIFY(Near(post->Current()->negative.lower, probability(0.2063), 5e-3));
        QVERIFY(Near(post->Current()->negative.upper, probability(0.3158), 5e-3));
        // A new pre-test probability typed there follows through the settings.
        post->PretestFld()->clear();
        QTest::keyClicks(post->PretestFld(), QStringLiteral("50"));
        QCOMPARE(services_.analysis.Pretest(), std::optional<double>(0.5));
        QVERIFY(Near(post->Current()->positive.probability, 8.74 / 9.74, 5e-3));
    }

    // A pasted header with one more column names the covariate: the levels
    // in the file's order, the tables the engine's, Copy carrying them.
    void pastedCovariateGivesTheEnginesTables() {
        PoolWnd* window = OpenWindow();
        window->PasteText(SettingStudies(QStringLiteral("setting")));
        QVERIFY(WaitForFit(window));
        QCOMPARE(window->CovariateEdt()->text(), QStringLiteral("setting"));
        StudyTableModel* studies = window->Studies();
        QCOMPARE(studies->headerData(StudyTableModel::kCovariateColumn, Qt::Horizontal).toString(),
                 QStringLiteral("setting"));
        QCOMPARE(studies->index(1, StudyTableModel::kCovariateColumn).data().toString(),
                 QStringLiteral("hospital"));
        QCOMPARE(window->BaselineCmb()->count(), 2);
        QCOMPARE(window->BaselineCmb()->itemText(0), QStringLiteral("primary"));
        QCOMPARE(window->BaselineCmb()->itemText(1), QStringLiteral("hospital"));
        QCOMPARE(window->CovariateKindCmb()->currentIndex(), int(PoolWnd::kCategoricalItem));
        QCOMPARE(window->Tabs()->count(), 5);
        QVERIFY(window->Shown() && window->Shown()->covariate);
        kelvara::CovariateOptions covariate(std::string("setting"));
        covariate.categorical = true;
        covariate.baseline = "primary";
        const kelvara::CovariateResult engine =
            EngineCovariate(QStringLiteral("setting"), covariate);
        QVERIFY(engine.ok);
        const std::vector<kelvara::ResultTable> tables = kelvara::CovariateTables(engine);
        QCOMPARE(tables.size(), std::size_t(3));
        CompareTables(window->CovariateModels(), tables);
        CompareTables({window->PooledModel()}, {kelvara::PooledEstimatesTable(engine.pooling)});
        // The plots are drawn by level, as --svg draws them with --covariate.
        QCOMPARE(window->ForestView()->Svg(),
                 QByteArray::fromStdString(kelvara::CovariateForestSvg(engine)));
        QCOMPARE(window->SrocView()->Svg(),
                 QByteArray::fromStdString(kelvara::CovariateSrocSvg(engine)));
        QVERIFY(window->SrocView()->Svg().contains("hospital"));
        QVERIFY(!window->PostTestBtn()->isEnabled());
        // Copy: the pooled estimates, then each covariate table unrounded.
        QTest::mouseClick(window->CopyBtn(), Qt::LeftButton);
        const QString copied = QApplication::clipboard()->text();
        for (const kelvara::ResultTable& table : tables) {
            kelvara::ui::ResultTableModel expected;
            expected.SetTable(table);
            QVERIFY(copied.contains(expected.UnroundedTabSeparated()));
        }
        // Saved, the column comes back under its name.
        const kelvara::StudiesCsv saved =
            kelvara::ReadStudiesCsv(studies->CsvText(), "setting");
        QVERIFY(saved.columnFound);
        QCOMPARE(saved.column, (std::vector<std::string>{"primary", "hospital", "primary",
                                                         "hospital", "primary", "hospital"}));
    }

    // Another baseline, separate fits, and the other kind: each refits and
    // shows the engine's result for the new choice.
    void changedChoicesRefit() {
        PoolWnd* window = OpenWindow();
        window->PasteText(SettingStudies(QStringLiteral("setting")));
        QVERIFY(WaitForFit(window));
        window->BaselineCmb()->setCurrentIndex(1);
        QVERIFY(window->Runner()->Busy());
        QVERIFY(WaitForFit(window));
        kelvara::CovariateOptions covariate(std::string("setting"));
        covariate.categorical = true;
        covariate.baseline = "hospital";
        CompareTables(window->CovariateModels(),
                      kelvara::CovariateTables(EngineCovariate(QStringLiteral("setting"), covariate)));
        window->SeparateChk()->setChecked(true);
        QVERIFY(WaitForFit(window));
        covariate.separate = true;
        CompareTables(window->CovariateModels(),
                      kelvara::CovariateTables(EngineCovariate(QStringLiteral("setting"), covariate)));
        window->SeparateChk()->setChecked(false);
        QVERIFY(WaitForFit(window));

        // A numeric column is read as continuous until made categorical.
        window->Studies()->SetRows({});
        window->CovariateEdt()->clear();
        window->PasteText(SettingStudies(QStringLiteral("year")));
        QVERIFY(WaitForFit(window));
        QCOMPARE(window->CovariateEdt()->text(), QStringLiteral("year"));
        QCOMPARE(window->CovariateKindCmb()->currentIndex(), int(PoolWnd::kContinuousItem));
        QVERIFY(!window->BaselineCmb()->isEnabled());
        kelvara::CovariateOptions year(std::string("year"));
        const kelvara::CovariateResult slopes = EngineCovariate(QStringLiteral("year"), year);
        QCOMPARE(slopes.kind, kelvara::CovariateKind::Continuous);
        CompareTables(window->CovariateModels(), kelvara::CovariateTables(slopes));
        QCOMPARE(window->ForestView()->Svg(),
                 QByteArray::fromStdString(kelvara::CovariateForestSvg(slopes)));
        window->CovariateKindCmb()->setCurrentIndex(PoolWnd::kCategoricalItem);
        QVERIFY(WaitForFit(window));
        year.categorical = true;
        year.baseline = "2001";
        const kelvara::CovariateResult levels = EngineCovariate(QStringLiteral("year"), year);
        QCOMPARE(levels.kind, kelvara::CovariateKind::Categorical);
        CompareTables(window->CovariateModels(), kelvara::CovariateTables(levels));
    }

    // An empty value leaves its study out, named with the reason; a name
    // that is no column of the table pools nothing and says so.
    void emptyValueAndUnknownName() {
        PoolWnd* window = OpenWindow();
        window->PasteText(SettingStudies(QStringLiteral("setting")));
        QVERIFY(WaitForFit(window));
        StudyTableModel* studies = window->Studies();
        QVERIFY(studies->setData(studies->index(2, StudyTableModel::kCovariateColumn), QString()));
        QVERIFY(WaitForFit(window));
        QVERIFY(window->Shown());
        const QString listed = window->StudyResultsModel()->TabSeparated();
        QVERIFY(listed.contains(QStringLiteral("P2")));
        QVERIFY(listed.contains(QStringLiteral("no value of \"setting\"")));
        QCOMPARE(window->Shown()->covariate->pooling.studies.size(), std::size_t(5));

        window->CovariateEdt()->setText(QStringLiteral("country"));
        QVERIFY(!window->Shown());
        QVERIFY(window->StatusTxt()->text().contains(
            QStringLiteral("No column is named \"country\"")));
        QVERIFY(window->CovariateModels().isEmpty() ||
                window->CovariateModels().front()->rowCount() == 0);
        // Cleared, the window pools as it does without a covariate.
        window->CovariateEdt()->clear();
        QVERIFY(WaitForFit(window));
        QCOMPARE(window->Tabs()->count(), 4);
        QVERIFY(window->Shown() && !window->Shown()->covariate);
        QVERIFY(window->PostTestBtn()->isEnabled());
    }
};

int main(int argc, char** argv) {
    return kelvara::testing::RunUiTest<TestPoolWindow>(argc, argv);
}

#include "tst_pool_window.moc"
