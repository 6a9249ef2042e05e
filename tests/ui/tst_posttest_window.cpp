// The post-test window: reached from the Window menu and from the results
// area's context menu; its pre-test field, numbers, errors and the following
// of each Calculate; Copy, Save and Print; and the Fagan nomogram, read back
// from a rendered image and from the SVG file, against the formulas.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <cmath>
#include <optional>
#include <vector>

#include "../print/PrintRecorder.h"
#include "RecordingSeams.h"
#include "UiTest.h"
#include "bayes.h"
#include "kelvara/menu/Menu.h"
#include "kelvara/menu/MenuItem.h"
#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/CalculationStore.h"
#include "kelvara/ui/CellField.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/NomogramExport.h"
#include "kelvara/ui/NomogramView.h"
#include "kelvara/ui/PostTestWnd.h"
#include "kelvara/ui/UserSeams.h"
#include "kelvara/ui/WindowAccessors.h"
#include "kelvara/ui/WindowServices.h"

using kelvara::ui::ControlWnd;
using kelvara::ui::NomogramContent;
using kelvara::ui::PostTestWnd;

namespace {

// ---------------------------------------------------------------------------
// Second computations, from the definitions.

double Logit(double p) {
    return std::log(p / (1 - p));
}

using Bayes = kelvara::reference::BayesProbabilities;
using kelvara::reference::ByBayes;

// The ends of a drawn scale, as read back from a picture.
struct Scale {
    double x = 0;       // the middle of its line
    double top = 0;     // y of its upper end
    double bottom = 0;  // y of its lower end
};

// Where a picture's scales say a value goes. The probability scales are
// logit scales from 0.1% to 99.9%, the pre-test one with 0.1% at the top and
// the post-test one with 99.9% at the top; the ratio scale is a log scale
// from 1000 at the top to 0.001.
double PreTestY(const Scale& s, double p) {
    return s.top + (Logit(p) - Logit(0.001)) / (Logit(0.999) - Logit(0.001)) * (s.bottom - s.top);
}
double PostTestY(const Scale& s, double q) {
    return s.top + (Logit(0.999) - Logit(q)) / (Logit(0.999) - Logit(0.001)) * (s.bottom - s.top);
}
double RatioY(const Scale& s, double ratio) {
    return s.top +
           (std::log(1000.0) - std::log(ratio)) / (2 * std::log(1000.0)) * (s.bottom - s.top);
}

// The straight line from p on the left scale to q on the right one, at x.
double LineY(const Scale& left, const Scale& right, double p, double q, double x) {
    const double y0 = PreTestY(left, p);
    const double y1 = PostTestY(right, q);
    return y0 + (y1 - y0) * (x - left.x) / (right.x - left.x);
}

// ---------------------------------------------------------------------------
// Reading an image.

bool IsBlack(QRgb c) {
    return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60;
}
bool IsRedLine(QRgb c) {
    return qRed(c) - std::max(qGreen(c), qBlue(c)) > 80;
}
bool IsBlueLine(QRgb c) {
    return qBlue(c) - std::max(qRed(c), qGreen(c)) > 60 && qRed(c) < 120;
}

// The three scales: the columns that are black over much of the height.
// A scale's ends are those of its longest stretch of black and coloured
// pixels (the results' lines and bands cross it), which white separates
// from the titles above.
std::vector<Scale> ScalesIn(const QImage& image) {
    std::vector<Scale> scales;
    for (int x = 0; x < image.width(); ++x) {
        int best = 0;
        Scale scale{x + 0.5, 0, 0};
        int runBlack = 0;
        int runTop = -1;
        int runBottom = -1;
        for (int y = 0; y <= image.height(); ++y) {
            const QRgb c = y < image.height() ? image.pixel(x, y) : qRgb(255, 255, 255);
            const bool white = std::min({qRed(c), qGreen(c), qBlue(c)}) >= 250;
            if (!white) {
                if (IsBlack(c)) {
                    ++runBlack;
                    runTop = runTop < 0 ? y : runTop;
                    runBottom = y;
                }
                continue;
            }
            if (runBlack > best) {
                best = runBlack;
                scale.top = runTop;
                scale.bottom = runBottom + 1.0;
            }
            runBlack = 0;
            runTop = -1;
        }
        if (best > image.height() / 4) {
            scales.push_back(scale);
        }
    }
    return scales;
}

// The middle of the run of line pixels in column x between rows `from` and
// `to`; nothing when the column has none there.
std::optional<double> LineCentre(const QImage& image, int x, double from, double to,
                                 bool (*isLine)(QRgb)) {
    int first = -1;
    int last = -1;
    for (int y = std::max(0, int(from)); y < std::min(image.height(), int(to) + 1); ++y) {
        if (isLine(image.pixel(x, y))) {
            first = first < 0 ? y : first;
            last = y;
        }
    }
    if (first < 0) {
        return std::nullopt;
    }
    return (first + last + 1) / 2.0;
}

// ---------------------------------------------------------------------------
// Reading an SVG: every straight piece drawn with a given stroke colour, and
// the long vertical black pieces (the scales).

struct Piece {
    QPointF from;
    QPointF to;
    bool dashed = false;
};

std::vector<QPointF> NumbersAsPoints(const QString& text) {
    QString cleaned = text;
    for (const QChar letter : QStringLiteral("MLmlZz,")) {
        cleaned.replace(letter, QLatin1Char(' '));
    }
    const QStringList numbers = cleaned.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::vector<QPointF> points;
    for (int i = 0; i + 1 < numbers.size(); i += 2) {
        points.emplace_back(numbers[i].toDouble(), numbers[i + 1].toDouble());
    }
    return points;
}

std::vector<Piece> PiecesIn(const QByteArray& svg, const QString& stroke) {
    std::vector<Piece> pieces;
    QXmlStreamReader xml(svg);
    // The stroke and dashing of each open group, innermost last.
    std::vector<std::pair<QString, bool>> groups;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QXmlStreamAttributes a = xml.attributes();
            const QString name = xml.name().toString();
            if (name == QLatin1String("g")) {
                QString colour = a.value(QLatin1String("stroke")).toString();
                bool dashed = a.hasAttribute(QLatin1String("stroke-dasharray"));
                if (colour.isEmpty() && !groups.empty()) {
                    colour = groups.back().first;
                    dashed = groups.back().second;
                }
                groups.emplace_back(colour, dashed);
                continue;
            }
            QString colour = a.value(QLatin1String("stroke")).toString();
            bool dashed = a.hasAttribute(QLatin1String("stroke-dasharray"));
            if (colour.isEmpty() && !groups.empty()) {
                colour = groups.back().first;
                dashed = dashed || groups.back().second;
            }
            if (colour.compare(stroke, Qt::CaseInsensitive) != 0) {
                continue;
            }
            std::vector<QPointF> points;
            if (name == QLatin1String("polyline")) {
                points = NumbersAsPoints(a.value(QLatin1String("points")).toString());
            } else if (name == QLatin1String("path")) {
                points = NumbersAsPoints(a.value(QLatin1String("d")).toString());
            } else if (name == QLatin1String("line")) {
                points = {{a.value(QLatin1String("x1")).toDouble(),
                           a.value(QLatin1String("y1")).toDouble()},
                          {a.value(QLatin1String("x2")).toDouble(),
                           a.value(QLatin1String("y2")).toDouble()}};
            }
            for (std::size_t i = 1; i < points.size(); ++i) {
                pieces.push_back({points[i - 1], points[i], dashed});
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("g") && !groups.empty()) {
            groups.pop_back();
        }
    }
    return pieces;
}

// The tables the drawing is checked on: LRs above and below 1, strong and
// weak tests, a pre-test probability near either end.
struct DrawCase {
    double a, b, c, d, p;
};
const DrawCase kDrawCases[] = {
    {45, 15, 20, 30, 0.12}, {90, 5, 10, 95, 0.3},  {30, 20, 20, 30, 0.6},
    {45, 15, 20, 30, 0.01}, {80, 30, 20, 70, 0.9},
};

NomogramContent ContentFor(const DrawCase& k) {
    const kelvara::ContingencyTable table = kelvara::BuildTable(
        std::to_string(k.a), std::to_string(k.b), std::to_string(k.c), std::to_string(k.d));
    return kelvara::ui::NomogramContentOf(
        kelvara::ComputePostTest(table, kelvara::ComputeStatistics(table), k.p));
}

// A print dialog that hands out a PDF printer and counts its calls.
class PdfPrintDialog : public kelvara::ui::PrintDialogSeam {
  public:
    PdfPrintDialog(QString file, int* asked) : file_(std::move(file)), asked_(asked) {}
    std::unique_ptr<QPrinter> AskForPrinter() override {
        ++*asked_;
        if (file_.isEmpty()) {
            return nullptr;  // cancelled
        }
        return kelvara::testing::PrintRecorder::PdfPrinter(file_, 300, QPageSize::A4);
    }

  private:
    QString file_;
    int* asked_;
};

}  // namespace

class PostTestWindowTest : public QObject {
    Q_OBJECT

  public:
    explicit PostTestWindowTest(const kelvara::ui::WindowServices& services)
        : services_(services) {}

  private:
    const kelvara::ui::WindowServices services_;
    ControlWnd* control_ = nullptr;

    void Calculate(const char* a, const char* b, const char* c, const char* d) {
        kelvara::testing::CalculateTable(control_, a, b, c, d);
    }

    static QList<PostTestWnd*> OpenWindows() {
        QList<PostTestWnd*> found;
        for (QWidget* widget : kelvara::testing::ProgramWindows()) {
            if (auto* window = qobject_cast<PostTestWnd*>(widget)) {
                found.append(window);
            }
        }
        return found;
    }

    // Types into the pre-test field as a user would.
    static void Type(PostTestWnd* window, const QString& text) {
        window->PretestFld()->selectAll();
        QTest::keyClick(window->PretestFld(), Qt::Key_Delete);
        QTest::keyClicks(window->PretestFld(), text);
    }

    static QString Cell(PostTestWnd* window, int row, int column) {
        const QAbstractItemModel* model = window->ResultsTbl()->model();
        return model->data(model->index(row, column)).toString();
    }

    static int Rows(PostTestWnd* window) { return window->ResultsTbl()->model()->rowCount(); }

    // A window of its own, with a save dialog that answers `path`.
    PostTestWnd* OwnWindow(const QString& path) {
        return new PostTestWnd(services_, [path](QWidget*) { return path; });
    }

  private slots:
    void init() {
        kelvara::testing::InstallRecorders(services_.seams);  // the check's messages for zero cells
        kelvara::testing::QuietAboutWindow(services_);
        control_ = kelvara::ControlWindow(services_);
        kelvara::ShowInFront(control_);
        QVERIFY(QTest::qWaitForWindowActive(control_));
    }

    void cleanup() {
        KELVARA_VERIFY_NO_MODAL();
        kelvara::testing::DeleteAllWindows();
        services_.analysis.SetIntervals({});
    }

    // The Window menu's item and the results area's entry open one window.
    void windowMenuAndContextMenuOpenTheWindow() {
        kelvara::MenuItem* item = kelvara::Menu::Shared().Item(QStringLiteral("PostTestMenuItem"));
        QVERIFY(item);
        kelvara::Menu::Shared().EnableMenuItems();
        QVERIFY(item->Enabled());
        item->Action()->trigger();
        QCOMPARE(OpenWindows().size(), 1);
        PostTestWnd* window = OpenWindows().first();
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Post-test Probability"));
        QVERIFY(!window->isModal());

        Calculate("45", "15", "20", "30");
        const std::unique_ptr<QMenu> menu = control_->ResultsFldContextMenu(QPoint(10, 10));
        QAction* entry = menu->actions().last();
        QCOMPARE(entry->text(), QStringLiteral("Post-test Probability…"));
        QVERIFY(entry->isEnabled());
        entry->trigger();
        QCOMPARE(OpenWindows().size(), 1);  // the same window, in front

        // The intervals window is on the Window menu too.
        kelvara::MenuItem* intervals =
            kelvara::Menu::Shared().Item(QStringLiteral("IntervalsMenuItem"));
        intervals->Action()->trigger();
        QVERIFY(kelvara::testing::VisibleWindowNames().contains(
            QLatin1String("IntervalsWnd.IntervalsWnd")));
    }

    // The field starts at the sample's prevalence; at that probability the
    // predictive values are the table's own, a / (a + b) and d / (c + d).
    void startsAtThePrevalenceOfTheLastCalculation() {
        Calculate("45", "15", "20", "30");
        PostTestWnd* window = kelvara::PostTestWindow(services_);
        QVERIFY(window->Current());
        QCOMPARE(window->Current()->pretest, 65.0 / 110.0);
        QCOMPARE(window->PretestFld()->text(), QStringLiteral("59.0909"));
        QCOMPARE(Cell(window, 4, 0), QStringLiteral("Positive predictive value at p"));
        QCOMPARE(Cell(window, 4, 1), QStringLiteral("0.7500"));  // 45 / 60
        QCOMPARE(Cell(window, 5, 1), QStringLiteral("0.6000"));  // 30 / 50
        QVERIFY(std::fabs(window->Current()->ppv - 0.75) < 1e-15);
        QVERIFY(window->Nomogram()->Content().has_value());
        QCOMPARE(window->LimitsTxt()->text().left(12), QStringLiteral("95% limits: "));
    }

    void typedProbabilityGivesBayesNumbers() {
        Calculate("45", "15", "20", "30");
        PostTestWnd* window = kelvara::PostTestWindow(services_);
        for (const QString& typed : {QStringLiteral("12"), QStringLiteral("12%")}) {
            Type(window, typed);
            QVERIFY(window->Current());
            QCOMPARE(window->Current()->pretest, 0.12);
            QVERIFY(window->MessageTxt()->text().isEmpty());
        }
        const Bayes bayes = ByBayes(45, 15, 20, 30, 0.12);
        QVERIFY(std::fabs(Cell(window, 2, 1).toDouble() - bayes.positive) <= 0.00005);
        QVERIFY(std::fabs(Cell(window, 3, 1).toDouble() - bayes.negative) <= 0.00005);
        QVERIFY(std::fabs(Cell(window, 5, 1).toDouble() - (1 - bayes.negative)) <= 0.00005);
        QVERIFY(std::fabs(window->Current()->positive.probability - bayes.positive) < 1e-15);
        // The limits surround the estimate.
        QVERIFY(Cell(window, 2, 2).toDouble() < Cell(window, 2, 1).toDouble());
        QVERIFY(Cell(window, 2, 3).toDouble() > Cell(window, 2, 1).toDouble());
    }

    void badProbabilitiesSaySoAndComputeNothing() {
        Calculate("45", "15", "20", "30");
        PostTestWnd* window = kelvara::PostTestWindow(services_);
        const char* const bad[] = {"0", "100", "-5", "abc", "", "150%", "nan"};
        for (const char* text : bad) {
            Type(window, QString::fromLatin1(text));
            QVERIFY2(!window->Current(), text);
            QVERIFY2(!window->MessageTxt()->text().isEmpty(), text);
            QVERIFY2(window->MessageTxt()->text().contains(QLatin1String("pre-test probability")),
                     qPrintable(window->MessageTxt()->text()));
            QCOMPARE(Rows(window), 0);
            QVERIFY(!window->Nomogram()->Content());
            QVERIFY(!window->CopyBtn()->isEnabled());
            QVERIFY(!window->SaveBtn()->isEnabled());
            QVERIFY(!window->PrintBtn()->isEnabled());
        }
        Type(window, QStringLiteral("30"));
        QVERIFY(window->Current());
        QVERIFY(window->MessageTxt()->text().isEmpty());
    }

    // A new Calculate refills the window; the typed probability stays, an
    // untouched field follows the new prevalence; Clear leaves no numbers.
    void followsEachCalculate() {
        Calculate("45", "15", "20", "30");
        PostTestWnd* window = kelvara::PostTestWindow(services_);
        Calculate("10", "20", "30", "40");
        QCOMPARE(window->Current()->pretest, 40.0 / 100.0);
        QVERIFY(std::fabs(window->Current()->ppv - 10.0 / 30.0) < 1e-15);
        Type(window, QStringLiteral("20"));
        Calculate("90", "5", "10", "95");
        QCOMPARE(window->Current()->pretest, 0.2);
        QVERIFY(std::fabs(window->Current()->ppv - ByBayes(90, 5, 10, 95, 0.2).positive) < 1e-15);
        QVERIFY(window->CaptionTxt()->text().startsWith(QLatin1String("a = 90, b = 5")));
        QTest::mouseClick(control_->ClearBtn(), Qt::LeftButton);
        QVERIFY(!window->Current());
        QVERIFY(window->CaptionTxt()->text().startsWith(QLatin1String("No calculation")));
        QCOMPARE(Rows(window), 0);
    }

    // The typed probability is kept in the shared settings; one given there
    // shows in the open window; a new window starts at the prevalence again.
    void pretestIsSharedThroughTheSettings() {
        Calculate("45", "15", "20", "30");
        PostTestWnd* window = kelvara::PostTestWindow(services_);
        QVERIFY(!services_.analysis.Pretest());
        Type(window, QStringLiteral("12"));
        QCOMPARE(services_.analysis.Pretest(), std::optional<double>(0.12));
        services_.analysis.SetPretest(0.2);
        QCOMPARE(window->PretestFld()->text(), QStringLiteral("20"));
        QCOMPARE(window->Current()->pretest, 0.2);
        QVERIFY(std::fabs(window->Current()->ppv - ByBayes(45, 15, 20, 30, 0.2).positive) < 1e-15);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window = kelvara::PostTestWindow(services_);
        QVERIFY(!services_.analysis.Pretest());
        QCOMPARE(window->Current()->pretest, 65.0 / 110.0);
    }

    void infiniteAndZeroRatiosDrawNoLineAndSaySo() {
        Calculate("10", "0", "5", "20");  // LR(+) infinite
        PostTestWnd* window = kelvara::PostTestWindow(services_);
        QVERIFY(window->Current());
        QVERIFY(!window->Nomogram()->Content()->positive.drawn);
        QVERIFY(window->Nomogram()->Content()->negative.drawn);
        QCOMPARE(
            window->NoteTxt()->text(),
            QStringLiteral("No line for a positive result: the likelihood ratio is infinite."));
        QVERIFY(Cell(window, 2, 4).startsWith(QLatin1String("not defined: the log method")));
        Calculate("10", "5", "0", "20");  // LR(-) of 0
        QCOMPARE(window->NoteTxt()->text(),
                 QStringLiteral("No line for a negative result: the likelihood ratio is 0."));
    }

    // The limits are at the level chosen for the intervals: the pre-test
    // odds times the ratio's limits at that level. An open window follows a
    // new choice at once.
    void limitsFollowTheIntervalsLevel() {
        Calculate("45", "15", "20", "30");
        PostTestWnd* window = kelvara::PostTestWindow(services_);
        Type(window, QStringLiteral("12"));
        QVERIFY(window->Current());
        QCOMPARE(window->Current()->level, 0.95);
        kelvara::IntervalOptions ninety;
        ninety.level = 0.9;
        services_.analysis.SetIntervals(ninety);
        QVERIFY(window->Current());
        QCOMPARE(window->Current()->level, 0.9);
        QCOMPARE(window->Current()->pretest, 0.12);  // the typed probability stays
        const auto rows =
            kelvara::ConfidenceIntervals(kelvara::BuildTable("45", "15", "20", "30"), ninety);
        for (const kelvara::IntervalRow& row : rows) {
            if (row.name == "LRPos") {
                const double odds = 0.12 / 0.88 * row.lower;
                QVERIFY(std::fabs(window->Current()->positive.lower - odds / (1 + odds)) < 1e-15);
            }
        }
        QVERIFY(window->LimitsTxt()->text().startsWith(QLatin1String("90% limits: ")));
    }

    // From ten million on a number reads in scientific notation with four
    // decimals, as on the command line: the pre-test odds of 99.999999%.
    void largeNumbersReadInScientificNotation() {
        Calculate("45", "15", "20", "30");
        PostTestWnd* window = kelvara::PostTestWindow(services_);
        Type(window, QStringLiteral("99.999999"));
        QVERIFY(window->Current());
        const double p = 0.99999999;
        const double odds = p / (1 - p);
        QVERIFY(odds > 9.9e7 && odds < 1.01e8);
        QCOMPARE(Cell(window, 1, 0), QStringLiteral("Pre-test odds"));
        QCOMPARE(Cell(window, 1, 1), QStringLiteral("1.0000e+08"));
        QCOMPARE(Cell(window, 1, 1), QString::asprintf("%.4e", odds));
        // Below ten million, four plain decimals: 99.9999% gives odds 999,999.
        Type(window, QStringLiteral("99.9999"));
        QCOMPARE(Cell(window, 1, 1), QString::asprintf("%.4f", 0.999999 / (1 - 0.999999)));
        // The copied numbers stay unrounded.
        QApplication::clipboard()->clear();
        Type(window, QStringLiteral("99.999999"));
        QTest::mouseClick(window->CopyBtn(), Qt::LeftButton);
        const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
        QVERIFY(lines.size() > 2);
        QCOMPARE(lines[2].split(QLatin1Char('\t')).value(1).toDouble(),
                 window->Current()->pretestOdds);
    }

    void copyPutsTheNumbersAsTabSeparatedText() {
        Calculate("45", "15", "20", "30");
        PostTestWnd* window = kelvara::PostTestWindow(services_);
        Type(window, QStringLiteral("12"));
        QApplication::clipboard()->clear();
        QTest::mouseClick(window->CopyBtn(), Qt::LeftButton);
        const QStringList lines =
            QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines[0], QStringLiteral("Statistic\tEstimate\tLower\tUpper\tNote"));
        const QStringList positive = lines[3].split(QLatin1Char('\t'));
        QCOMPARE(positive[0], QStringLiteral("Post-test probability, positive result"));
        QCOMPARE(positive[1].toDouble(), window->Current()->positive.probability);
        QCOMPARE(positive[2].toDouble(), window->Current()->positive.lower);
        QVERIFY(std::fabs(positive[1].toDouble() - ByBayes(45, 15, 20, 30, 0.12).positive) < 1e-15);
    }

    void saveWritesPngSvgAndPdf() {
        Calculate("45", "15", "20", "30");
        QTemporaryDir dir;
        for (const char* name : {"n.png", "n.svg", "n.PDF"}) {
            const QString path = dir.filePath(QLatin1String(name));
            PostTestWnd* window = OwnWindow(path);
            QTest::mouseClick(window->SaveBtn(), Qt::LeftButton);
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), name);
            const QByteArray bytes = file.readAll();
            if (path.endsWith(QLatin1String("png"))) {
                QCOMPARE(QImage(path).size(), kelvara::ui::kNomogramPage.toSize());
            } else if (path.endsWith(QLatin1String("svg"))) {
                QVERIFY(bytes.contains("<svg"));
            } else {
                QVERIFY(bytes.startsWith("%PDF"));
                QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") +
                             bytes.count("/Type /Page>"),
                         1);
            }
            window->close();
        }
        // A name the window cannot write: a message, no file.
        PostTestWnd* window = OwnWindow(dir.filePath(QStringLiteral("n.txt")));
        QTest::mouseClick(window->SaveBtn(), Qt::LeftButton);
        QVERIFY(window->MessageTxt()->text().contains(QLatin1String("could not be saved")));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("n.txt"))));
    }

    void printGoesThroughThePrinterDialogOnOnePage() {
        Calculate("45", "15", "20", "30");
        QTemporaryDir dir;
        int asked = 0;
        kelvara::ui::UserSeams& seams = services_.seams;
        seams.SetPrintDialog(std::make_unique<PdfPrintDialog>(QString(), &asked));
        PostTestWnd* window = kelvara::PostTestWindow(services_);
        kelvara::ShowInFront(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Ctrl+P presses the button, which clicks a moment later.
        QTest::keyClick(window->PretestFld(), Qt::Key_P, Qt::ControlModifier);
        QTRY_COMPARE(asked, 1);  // cancelled: nothing printed
        const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
        seams.SetPrintDialog(std::make_unique<PdfPrintDialog>(pdf, &asked));
        QTest::mouseClick(window->PrintBtn(), Qt::LeftButton);
        QCOMPARE(asked, 2);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") +
                     bytes.count("/Type /Page>"),
                 1);
    }

    // Alt+T takes the keyboard to the field; Escape closes the window.
    void mnemonicAndEscape() {
        Calculate("45", "15", "20", "30");
        QPointer<PostTestWnd> window = kelvara::PostTestWindow(services_);
        kelvara::ShowInFront(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        window->CopyBtn()->setFocus();
        QTest::keyClick(window, Qt::Key_T, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), window->PretestFld());
        QTest::keyClick(window->PretestFld(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window);
    }

    // Every control has an accessible name, and Tab reaches each of them
    // from the field.
    void controlsAreNamedAndKeyboardReachable() {
        Calculate("45", "15", "20", "30");
        PostTestWnd* window = kelvara::PostTestWindow(services_);
        const QList<QWidget*> controls = {
            window->PretestFld(), window->ResultsTbl(), window->CopyBtn(),    window->SaveBtn(),
            window->PrintBtn(),   window->Nomogram(),   window->CaptionTxt(), window->MessageTxt(),
            window->LimitsTxt(),  window->NoteTxt()};
        for (QWidget* control : controls) {
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
        }
        QList<QWidget*> reached;
        QWidget* at = window->PretestFld();
        do {
            if (at->focusPolicy() & Qt::TabFocus) {
                reached << at;
            }
            at = at->nextInFocusChain();
        } while (at && at != window->PretestFld());
        const QList<QWidget*> tabbed = {window->ResultsTbl(), window->CopyBtn(), window->SaveBtn(),
                                        window->PrintBtn()};
        for (QWidget* control : tabbed) {
            QVERIFY2(reached.contains(control), qPrintable(control->objectName()));
            QVERIFY(control->focusPolicy() & Qt::TabFocus);
        }
    }

    // The rendered image: each line crosses the three scales where the
    // formulas put it, within a pixel; the ratio scale stands where its own
    // log scale puts the ratio on the same line.
    void imageLinesCrossTheScalesWhereTheFormulasPlaceThem() {
        for (const DrawCase& k : kDrawCases) {
            const NomogramContent content = ContentFor(k);
            const QImage image = kelvara::ui::NomogramImage(content, QApplication::font());
            const std::vector<Scale> scales = ScalesIn(image);
            QCOMPARE(scales.size(), std::size_t(3));
            const Scale& left = scales[0];
            const Scale& middle = scales[1];
            const Scale& right = scales[2];
            QVERIFY(std::fabs(middle.x - (left.x + right.x) / 2) <= 1);
            QVERIFY(std::fabs(left.top - right.top) <= 1);
            const Bayes bayes = ByBayes(k.a, k.b, k.c, k.d, k.p);
            const double ratios[] = {(k.a / (k.a + k.c)) / (k.b / (k.b + k.d)),
                                     (k.c / (k.a + k.c)) / (k.d / (k.b + k.d))};
            const double posts[] = {bayes.positive, bayes.negative};
            bool (*const kinds[])(QRgb) = {IsRedLine, IsBlueLine};
            for (int side = 0; side < 2; ++side) {
                // The line, where the formulas put it, meets the middle
                // scale at the ratio.
                QVERIFY(std::fabs(LineY(left, right, k.p, posts[side], middle.x) -
                                  RatioY(middle, ratios[side])) <= 1);
                int seen = 0;
                // Clear of the pre-test dot, the marks and their labels.
                for (const double near : {left.x + 12, middle.x - 4, right.x - 4}) {
                    // A dashed line has gaps: look in a few columns.
                    for (int x = int(near) - 3; x <= int(near) + 3; ++x) {
                        const double expected = LineY(left, right, k.p, posts[side], x + 0.5);
                        const auto found =
                            LineCentre(image, x, expected - 12, expected + 12, kinds[side]);
                        if (!found) {
                            continue;
                        }
                        ++seen;
                        QVERIFY2(std::fabs(*found - expected) <= 1.0,
                                 qPrintable(QStringLiteral("side %1 x %2: %3 against %4")
                                                .arg(side)
                                                .arg(x)
                                                .arg(*found)
                                                .arg(expected)));
                    }
                }
                QVERIFY(seen >= 6);
            }
        }
    }

    // The SVG read back: the scales are vertical black pieces, the lines
    // pieces in their colours (the negative one dashed), and each line runs
    // from p on the left scale to the post-test probability on the right
    // one, within a point.
    void svgLinesCrossTheScalesWhereTheFormulasPlaceThem() {
        QTemporaryDir dir;
        for (const DrawCase& k : kDrawCases) {
            const QString path = dir.filePath(QStringLiteral("n.svg"));
            QVERIFY(kelvara::ui::SaveNomogram(path, ContentFor(k), QApplication::font()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray svg = file.readAll();
            std::vector<Scale> scales;
            for (const Piece& piece : PiecesIn(svg, QStringLiteral("#000000"))) {
                const double length = std::fabs(piece.to.y() - piece.from.y());
                if (piece.from.x() == piece.to.x() && length > 200) {
                    scales.push_back({piece.from.x(), std::min(piece.from.y(), piece.to.y()),
                                      std::max(piece.from.y(), piece.to.y())});
                }
            }
            std::sort(scales.begin(), scales.end(),
                      [](const Scale& l, const Scale& r) { return l.x < r.x; });
            QCOMPARE(scales.size(), std::size_t(3));
            const Bayes bayes = ByBayes(k.a, k.b, k.c, k.d, k.p);
            const double ratios[] = {(k.a / (k.a + k.c)) / (k.b / (k.b + k.d)),
                                     (k.c / (k.a + k.c)) / (k.d / (k.b + k.d))};
            const double posts[] = {bayes.positive, bayes.negative};
            const QString colours[] = {QStringLiteral("#b2182b"), QStringLiteral("#2166ac")};
            for (int side = 0; side < 2; ++side) {
                std::vector<Piece> pieces = PiecesIn(svg, colours[side]);
                // The line is the piece that spans from scale to scale
                // (the key's samples are short).
                std::erase_if(pieces, [&](const Piece& p) {
                    return std::fabs(p.to.x() - p.from.x()) < (scales[2].x - scales[0].x) / 2;
                });
                QCOMPARE(pieces.size(), std::size_t(1));
                const Piece& line = pieces.front();
                QCOMPARE(line.dashed, side == 1);
                const auto yAt = [&](double x) {
                    return line.from.y() + (line.to.y() - line.from.y()) * (x - line.from.x()) /
                                               (line.to.x() - line.from.x());
                };
                QVERIFY(std::fabs(line.from.x() - scales[0].x) <= 1);
                QVERIFY(std::fabs(line.to.x() - scales[2].x) <= 1);
                QVERIFY(std::fabs(yAt(scales[0].x) - PreTestY(scales[0], k.p)) <= 1);
                QVERIFY(std::fabs(yAt(scales[1].x) - RatioY(scales[1], ratios[side])) <= 1);
                QVERIFY(std::fabs(yAt(scales[2].x) - PostTestY(scales[2], posts[side])) <= 1);
            }
        }
    }
};

int main(int argc, char** argv) {
    return kelvara::testing::RunUiTest<PostTestWindowTest>(argc, argv);
}

#include "tst_posttest_window.moc"
