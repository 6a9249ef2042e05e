// The study-planning window: reached from the Window menu; its three tabs'
// numbers, typed as a user would, against epiR's figures, Connor's formula
// and the binomial enumerated term by term; the level of the analysis
// settings followed; a value out of range shown as the engine's sentence
// with no number left; Copy; and the exact search away from the interface
// thread, the newest request winning.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <cmath>
#include <cstdint>

#include "UiTest.h"
#include "binomial.h"
#include "kelvara/menu/Menu.h"
#include "kelvara/menu/MenuItem.h"
#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/AucPlanPage.h"
#include "kelvara/ui/ExactPlanPage.h"
#include "kelvara/ui/PairedPlanPage.h"
#include "kelvara/ui/PlanPage.h"
#include "kelvara/ui/PlanWnd.h"
#include "kelvara/ui/PrecisionPlanPage.h"
#include "kelvara/ui/ResultTableModel.h"
#include "kelvara/ui/ResultTablePanel.h"
#include "kelvara/ui/SvgPlotView.h"
#include "kelvara/ui/WindowAccessors.h"
#include "kelvara/ui/WindowServices.h"

using kelvara::ui::PlanPage;
using kelvara::ui::PlanWnd;

namespace {

// Standard normal quantiles, from R: qnorm(c(0.975, 0.8)).
constexpr double kZ95 = 1.959963984540054;
constexpr double kZPower80 = 0.8416212335729143;

// Types into a field as a user would: everything selected and deleted, then
// the text key by key.
void Type(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// The estimate in the row labelled `label`, its thousands' commas dropped;
// -1 when there is no such row.
double Estimate(PlanPage* page, const QString& label) {
    const QAbstractItemModel* model = page->Results()->Model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->data(model->index(row, 0)).toString() == label) {
            QString text = model->data(model->index(row, 1)).toString();
            return text.remove(QLatin1Char(',')).toDouble();
        }
    }
    return -1;
}

int Rows(PlanPage* page) {
    return page->Results()->Model()->rowCount();
}

// Nothing a number could be read from: no rows, no sentence, no plot, no
// Copy.
bool ShowsNoNumber(PlanPage* page) {
    return Rows(page) == 0 && page->SentenceTxt()->text().isEmpty() && page->Sentence().isEmpty() &&
           page->Plot()->Svg().isEmpty() && !page->CopyBtn()->isEnabled();
}

bool ShowsPlan(PlanPage* page) {
    return Rows(page) > 0 && !page->Sentence().isEmpty() &&
           page->Plot()->Svg().startsWith("<svg") && page->CopyBtn()->isEnabled() &&
           page->MessageTxt()->text().isEmpty();
}

}  // namespace

class PlanWindowTest : public QObject {
    Q_OBJECT

  public:
    explicit PlanWindowTest(const kelvara::ui::WindowServices& services) : services_(services) {}

  private:
    const kelvara::ui::WindowServices services_;

    PlanWnd* Open() {
        auto* window = kelvara::WindowOf<PlanWnd>(services_);
        kelvara::ShowInFront(window);
        return window;
    }

  private slots:
    void init() {
        kelvara::testing::QuietAboutWindow(services_);
        services_.analysis.SetIntervals({});
    }

    void cleanup() {
        KELVARA_VERIFY_NO_MODAL();
        kelvara::testing::DeleteAllWindows();
        services_.analysis.SetIntervals({});
    }

    // The Window menu's item opens one window with the four plans.
    void windowMenuOpensOneWindowWithFourTabs() {
        kelvara::MenuItem* item = kelvara::Menu::Shared().Item(QStringLiteral("PlanMenuItem"));
        QVERIFY(item);
        QCOMPARE(item->Text(), QStringLiteral("Plan a Study\u2026"));
        kelvara::Menu::Shared().EnableMenuItems();
        QVERIFY(item->Enabled());
        item->Action()->trigger();
        item->Action()->trigger();
        int windows = 0;
        PlanWnd* window = nullptr;
        for (QWidget* widget : kelvara::testing::ProgramWindows()) {
            if (auto* plan = qobject_cast<PlanWnd*>(widget)) {
                ++windows;
                window = plan;
            }
        }
        QCOMPARE(windows, 1);
        QVERIFY(window->isVisible());
        QCOMPARE(window->Tabs()->count(), 4);
        QCOMPARE(window->Tabs()->tabText(0), QStringLiteral("Precision"));
        QCOMPARE(window->Tabs()->tabText(1), QStringLiteral("Exact, with power"));
        QCOMPARE(window->Tabs()->tabText(2), QStringLiteral("Two tests"));
        QCOMPARE(window->Tabs()->tabText(3), QStringLiteral("Area under the curve"));
        for (int tab = 0; tab < 4; ++tab) {
            window->Tabs()->setCurrentIndex(tab);
            auto* page = qobject_cast<PlanPage*>(window->Tabs()->currentWidget());
            QVERIFY(page);
            QVERIFY(ShowsPlan(page));  // each starts with an example's numbers
        }
    }

    // Buderer's counts against R's epiR 2.0.57, the percentages typed in the
    // forms a user would type them, the level from the analysis settings:
    //   f <- function(test, type, Py) epi.ssdxsesp(test = test, type = type,
    //          Py = Py, epsilon = eps, error = "absolute", conf.level = conf)
    //   c(f(se, "se", 1), f(sp, "sp", 0), f(se, "se", Py), f(sp, "sp", Py))
    // (with the disorder, without it, to recruit for each).
    void precisionMatchesEpiR_data() {
        QTest::addColumn<QString>("se");
        QTest::addColumn<QString>("sp");
        QTest::addColumn<QString>("prevalence");
        QTest::addColumn<QString>("width");
        QTest::addColumn<double>("level");
        QTest::addColumn<double>("diseased");  // -1: not asked for
        QTest::addColumn<double>("nonDiseased");
        QTest::addColumn<double>("totalSe");
        QTest::addColumn<double>("totalSp");
        QTest::newRow("sensitivity alone") << "90"
                                           << ""
                                           << "10"
                                           << "5" << 0.95 << 139.0 << -1.0 << 1383.0 << -1.0;
        QTest::newRow("both, with % signs") << "90%"
                                            << "85%"
                                            << "10 %"
                                            << "5" << 0.95 << 139.0 << 196.0 << 1383.0 << 218.0;
        QTest::newRow("at 90%") << "80"
                                << "95"
                                << "30"
                                << "7" << 0.9 << 89.0 << 27.0 << 295.0 << 38.0;
        QTest::newRow("specificity alone") << ""
                                           << "60"
                                           << "5"
                                           << "10" << 0.95 << -1.0 << 93.0 << -1.0 << 98.0;
    }

    void precisionMatchesEpiR() {
        QFETCH(QString, se);
        QFETCH(QString, sp);
        QFETCH(QString, prevalence);
        QFETCH(QString, width);
        QFETCH(double, level);
        QFETCH(double, diseased);
        QFETCH(double, nonDiseased);
        QFETCH(double, totalSe);
        QFETCH(double, totalSp);
        auto* page = Open()->PrecisionPage();
        services_.analysis.SetLevel(level);
        Type(page->SensitivityFld(), se);
        Type(page->SpecificityFld(), sp);
        Type(page->PrevalenceFld(), prevalence);
        Type(page->WidthFld(), width);
        QVERIFY2(ShowsPlan(page), qPrintable(page->MessageTxt()->text()));
        QCOMPARE(Estimate(page, QStringLiteral("Patients with the disorder")), diseased);
        QCOMPARE(Estimate(page, QStringLiteral("Patients without the disorder")), nonDiseased);
        QCOMPARE(Estimate(page, QStringLiteral("Patients to recruit for the sensitivity")),
                 totalSe);
        QCOMPARE(Estimate(page, QStringLiteral("Patients to recruit for the specificity")),
                 totalSp);
        QVERIFY(page->LevelTxt()->text().contains(QString::number(level * 100) + QLatin1Char('%')));
    }

    // The level chosen elsewhere while the window is open: the numbers follow.
    void levelFollowsTheSettings() {
        auto* page = Open()->PrecisionPage();
        Type(page->SensitivityFld(), QStringLiteral("80"));
        Type(page->SpecificityFld(), QStringLiteral("95"));
        Type(page->PrevalenceFld(), QStringLiteral("30"));
        Type(page->WidthFld(), QStringLiteral("7"));
        // epiR, as above: f(0.8, "se", 1) at eps 0.07 is 126 at 95%, 89 at 90%.
        QCOMPARE(Estimate(page, QStringLiteral("Patients with the disorder")), 126.0);
        services_.analysis.SetLevel(0.9);
        QCOMPARE(Estimate(page, QStringLiteral("Patients with the disorder")), 89.0);
    }

    // The sentence for the protocol, as the plan's description words it,
    // goes on the clipboard.
    void copyPutsTheSentenceOnTheClipboard() {
        auto* page = Open()->PrecisionPage();
        Type(page->SensitivityFld(), QStringLiteral("90"));
        Type(page->SpecificityFld(), QString());
        Type(page->PrevalenceFld(), QStringLiteral("10"));
        Type(page->WidthFld(), QStringLiteral("5"));
        const QString expected = QStringLiteral(
            "To estimate a sensitivity of 90% to within \u00b15 percentage points with 95% "
            "confidence, 139 patients with the disorder are needed; at a prevalence of 10%, "
            "1,383 patients are to be recruited (Buderer 1996).");
        QCOMPARE(page->SentenceTxt()->text(), expected);
        QApplication::clipboard()->clear();
        QTest::mouseClick(page->CopyBtn(), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), expected);
    }

    // A value out of range or no number: the sentence saying so, and no
    // number left from before; a good value brings the numbers back.
    void badValueShowsTheSentenceAndNoNumber_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("says");
        QTest::addColumn<QString>("good");
        QTest::newRow("sensitivity over 100%")
            << 0 << "SensitivityFld"
            << "120"
            << "The expected sensitivity must lie strictly between 0 and 1 (it is 1.2)."
            << "90";
        QTest::newRow("half-width 0") << 0 << "WidthFld"
                                      << "0"
                                      << "The half-width must be greater than 0 and less than 1 "
                                         "(it is 0)."
                                      << "5";
        QTest::newRow("not a number")
            << 0 << "PrevalenceFld"
            << "ten"
            << "The prevalence \u201cten\u201d is not a number: write a percentage, such as 90 "
               "or 90%."
            << "10";
        QTest::newRow("empty") << 0 << "PrevalenceFld"
                               << ""
                               << "The prevalence is empty."
                               << "10";
        QTest::newRow("minimum above expected")
            << 1 << "MinimumFld"
            << "95"
            << "The minimal sensitivity (0.95) must be below the expected sensitivity (0.9)."
            << "80";
        QTest::newRow("power 100%") << 1 << "PowerFld"
                                    << "100"
                                    << "The power must lie strictly between 0 and 1 (it is 1)."
                                    << "80";
        QTest::newRow("same two tests")
            << 2 << "SecondFld"
            << "80"
            << "The two tests' sensitivity values must differ (both are 0.8)."
            << "90";
        QTest::newRow("discordance below the difference")
            << 2 << "DiscordantFld"
            << "5"
            << "The proportion of discordant pairs (0.05) cannot be below the difference "
               "between the sensitivity values (0.1), which is made of discordant pairs."
            << "";
        QTest::newRow("area over 1")
            << 3 << "AreaFld"
            << "1.2"
            << "The expected area must lie strictly between 0 and 1 (it is 1.2)."
            << "0.8";
        QTest::newRow("area not a number")
            << 3 << "RatioFld"
            << "one"
            << "The ratio \u201cone\u201d is not a number: write a decimal number, such as 0.8."
            << "1";
    }

    void badValueShowsTheSentenceAndNoNumber() {
        QFETCH(int, tab);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, says);
        QFETCH(QString, good);
        PlanWnd* window = Open();
        window->Tabs()->setCurrentIndex(tab);
        auto* page = qobject_cast<PlanPage*>(window->Tabs()->currentWidget());
        QVERIFY(ShowsPlan(page));
        auto* edit = page->findChild<QLineEdit*>(field);
        QVERIFY(edit);
        Type(edit, text);
        QCOMPARE(page->MessageTxt()->text(), says);
        QVERIFY(ShowsNoNumber(page));
        Type(edit, good);
        QVERIFY2(ShowsPlan(page), qPrintable(page->MessageTxt()->text()));
    }

    // The exact plan's two answers against the power enumerated term by term:
    // the first n with the power, and one past the last n without it (searched
    // well past it here, to four times the answer).
    void exactMatchesTheEnumeratedPower() {
        auto* page = Open()->ExactPage();
        for (const int choice : {0, 1}) {
            page->ProportionChoice()->setCurrentIndex(choice);
            Type(page->ExpectedFld(), QStringLiteral("90"));
            Type(page->MinimumFld(), QStringLiteral("80"));
            Type(page->PowerFld(), QStringLiteral("80"));
            QVERIFY2(ShowsPlan(page), qPrintable(page->MessageTxt()->text()));
            std::int64_t smallest = 0;
            std::int64_t lastBelow = 0;
            for (std::int64_t n = 1; n <= 4 * 120; ++n) {
                if (kelvara::reference::ExactPowerByEnumeration(n, 0.9, 0.8, 0.95) < 0.8) {
                    lastBelow = n;
                } else if (smallest == 0) {
                    smallest = n;
                }
            }
            QCOMPARE(Estimate(page, QStringLiteral("Smallest n with the power")), double(smallest));
            QCOMPARE(Estimate(page, QStringLiteral("Smallest n from which every n has it")),
                     double(lastBelow + 1));
            QVERIFY(page->Sentence().contains(choice == 0
                                                  ? QStringLiteral("with the disorder")
                                                  : QStringLiteral("without the disorder")));
        }
    }

    // A minimal value close to the expected one: the search of millions of
    // numbers runs away from the interface thread, the page saying so and
    // showing no number meanwhile; a newer edit wins over it.
    void exactLongSearchRunsAwayFromTheInterface() {
        auto* page = Open()->ExactPage();
        Type(page->ExpectedFld(), QStringLiteral("50"));
        Type(page->PowerFld(), QStringLiteral("80"));
        Type(page->MinimumFld(), QStringLiteral("49.85"));
        QVERIFY(page->Searching());
        QVERIFY(page->MessageTxt()->text().startsWith(QStringLiteral("Searching")));
        QVERIFY(ShowsNoNumber(page));
        QTRY_VERIFY_WITH_TIMEOUT(!page->Searching(), 30000);
        QVERIFY2(ShowsPlan(page), qPrintable(page->MessageTxt()->text()));
        QVERIFY(Estimate(page, QStringLiteral("Smallest n from which every n has it")) > 800000);

        // A long search, then at once a short one: the short one's numbers,
        // which the long one, ending later, does not replace.
        Type(page->MinimumFld(), QStringLiteral("49.84"));
        QVERIFY(page->Searching());
        Type(page->MinimumFld(), QStringLiteral("40"));
        QVERIFY(ShowsPlan(page));
        const double shortAnswer =
            Estimate(page, QStringLiteral("Smallest n from which every n has it"));
        QVERIFY(shortAnswer > 0 && shortAnswer < 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!page->Searching(), 30000);
        QTest::qWait(50);
        QCOMPARE(Estimate(page, QStringLiteral("Smallest n from which every n has it")),
                 shortAnswer);
    }

    // Connor's counts, computed here: with the discordant pairs assumed from
    // conditional independence and given.
    void pairedMatchesConnor_data() {
        QTest::addColumn<QString>("discordant");
        QTest::addColumn<double>("psi");
        QTest::newRow("assumed") << "" << 0.8 * 0.1 + 0.9 * 0.2;
        QTest::newRow("given") << "20" << 0.2;
    }

    void pairedMatchesConnor() {
        QFETCH(QString, discordant);
        QFETCH(double, psi);
        auto* page = Open()->PairedPage();
        Type(page->FirstFld(), QStringLiteral("80"));
        Type(page->SecondFld(), QStringLiteral("90"));
        Type(page->DiscordantFld(), discordant);
        Type(page->PowerFld(), QStringLiteral("80"));
        Type(page->PrevalenceFld(), QStringLiteral("30"));
        QVERIFY2(ShowsPlan(page), qPrintable(page->MessageTxt()->text()));
        const double delta = 0.1;
        const double root = kZ95 * std::sqrt(psi) + kZPower80 * std::sqrt(psi - delta * delta);
        const double n = root * root / (delta * delta);
        QCOMPARE(Estimate(page, QStringLiteral("Patients with the disorder")), std::ceil(n));
        QCOMPARE(Estimate(page, QStringLiteral("Patients to recruit")), std::ceil(n / 0.3));
    }

    // The area's plan: for a half-width, the first n1 whose Hanley &
    // McNeil (1982) half-width reaches it, searched here with twice as many
    // patients without the disorder; for a power, Obuchowski & McClish's
    // (1997) count, written here, the width's field then disabled.
    void aucMatchesHanleyMcNeilAndObuchowski() {
        auto* page = Open()->AucPage();
        Type(page->AreaFld(), QStringLiteral("0.85"));
        Type(page->WidthFld(), QStringLiteral("0.04"));
        Type(page->RatioFld(), QStringLiteral("2"));
        QVERIFY2(ShowsPlan(page), qPrintable(page->MessageTxt()->text()));
        const auto se = [](double a, double n1, double n0) {
            const double q1 = a / (2 - a);
            const double q2 = 2 * a * a / (1 + a);
            return std::sqrt((a * (1 - a) + (n1 - 1) * (q1 - a * a) + (n0 - 1) * (q2 - a * a)) /
                             (n1 * n0));
        };
        double n1 = 1;
        while (kZ95 * se(0.85, n1, 2 * n1) > 0.04) {
            ++n1;
        }
        QCOMPARE(Estimate(page, QStringLiteral("Patients with the disorder")), n1);
        QCOMPARE(Estimate(page, QStringLiteral("Patients without the disorder")), 2 * n1);

        page->GoalChoice()->setCurrentIndex(1);
        Type(page->PowerFld(), QStringLiteral("80"));
        Type(page->MinimumFld(), QStringLiteral("0.5"));
        QVERIFY2(ShowsPlan(page), qPrintable(page->MessageTxt()->text()));
        QVERIFY(!page->WidthFld()->isEnabled());
        // z(0.85) = 1.0364333894937894 (R: qnorm(0.85)); a = 1.414 z.
        const auto variance = [](double a, double ratio) {
            return 0.0099 * std::exp(-a * a / 2) * ((5 * a * a + 8) + (a * a + 8) / ratio);
        };
        const double root = kZ95 * std::sqrt(variance(0, 2)) +
                            kZPower80 * std::sqrt(variance(1.414 * 1.0364333894937894, 2));
        const double cases = root * root / (0.35 * 0.35);
        QCOMPARE(Estimate(page, QStringLiteral("Patients with the disorder")), std::ceil(cases));
        QVERIFY(page->Sentence().contains(QStringLiteral("Obuchowski & McClish 1997")));
    }

    // Two tests on the same patients: pROC's power.roc.test (R 4.2, pROC
    // 1.18) with binormal curves A = sqrt(2) qnorm(area), B = 1, found
    // 131.8577 patients of each kind for areas 0.8 and 0.9 with results
    // correlated 0.5 at 80% power, and 142.6177 with 285.2355 for
    // uncorrelated results and twice as many without the disorder.
    void aucPairedMatchesProc() {
        auto* page = Open()->AucPage();
        page->GoalChoice()->setCurrentIndex(2);
        QVERIFY(!page->WidthFld()->isEnabled());
        QVERIFY(page->Area2Fld()->isEnabled() && page->CorrelationFld()->isEnabled());
        Type(page->AreaFld(), QStringLiteral("0.8"));
        Type(page->Area2Fld(), QStringLiteral("0.9"));
        Type(page->CorrelationFld(), QStringLiteral("0.5"));
        Type(page->PowerFld(), QStringLiteral("80"));
        Type(page->RatioFld(), QStringLiteral("1"));
        QVERIFY2(ShowsPlan(page), qPrintable(page->MessageTxt()->text()));
        QCOMPARE(Estimate(page, QStringLiteral("Patients with the disorder")), 132.0);
        QCOMPARE(Estimate(page, QStringLiteral("Patients without the disorder")), 132.0);
        Type(page->CorrelationFld(), QStringLiteral("0"));
        Type(page->RatioFld(), QStringLiteral("2"));
        QVERIFY2(ShowsPlan(page), qPrintable(page->MessageTxt()->text()));
        QCOMPARE(Estimate(page, QStringLiteral("Patients with the disorder")), 143.0);
        QCOMPARE(Estimate(page, QStringLiteral("Patients without the disorder")), 286.0);
        // A correlation outside [-1, 1]: its sentence, and no plan.
        Type(page->CorrelationFld(), QStringLiteral("1.5"));
        QVERIFY(!ShowsPlan(page));
        QVERIFY(!page->MessageTxt()->text().isEmpty());
    }
};

int main(int argc, char** argv) {
    return kelvara::testing::RunUiTest<PlanWindowTest>(argc, argv);
}

#include "tst_plan_window.moc"
