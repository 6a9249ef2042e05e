// The intervals window's choice of confidence level and proportion method:
// the table follows it at once, the title, the line under the table and the
// copied text show it, and the next window (or run) starts with it.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include <cmath>
#include <memory>
#include <string_view>

#include "RecordingSeams.h"
#include "UiTest.h"
#include "kelvara/intervals.h"
#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/CellField.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/IntervalSettings.h"
#include "kelvara/ui/IntervalsWnd.h"
#include "kelvara/ui/WindowAccessors.h"

using kelvara::IntervalOptions;
using kelvara::ProportionMethod;
using kelvara::ui::ControlWnd;
using kelvara::ui::IntervalsWnd;

namespace {

// The 0.95 quantile of the standard normal distribution, the z of 90%.
constexpr double kZ90 = 1.6448536269514722;
constexpr double kShownTolerance = 0.00005 + 1e-12;

// The row of a statistic by its label.
int RowOf(IntervalsWnd* window, const QString& label) {
    QAbstractItemModel* model = window->IntervalsTbl()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->data(model->index(r, 0)).toString() == label) {
            return r;
        }
    }
    return -1;
}

QString Shown(IntervalsWnd* window, int row, int column) {
    QAbstractItemModel* model = window->IntervalsTbl()->model();
    return model->data(model->index(row, column)).toString();
}

// Picks an item of a list as a click in its popup does: the list shows it
// and reports it as chosen.
void ChooseItem(QComboBox* box, const QString& text) {
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
    emit box->activated(index);
    QCOMPARE(box->currentText(), text);
}

// Moves a closed list one item down with the key, as a user does.
void StepDown(QComboBox* box) {
    box->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(box, Qt::Key_Down);
}

}  // namespace

class IntervalChoiceTest : public QObject {
    Q_OBJECT

  public:
    explicit IntervalChoiceTest(const kelvara::ui::WindowServices& services)
        : services_(services) {}

  private:
    const kelvara::ui::WindowServices services_;
    ControlWnd* window_ = nullptr;
    std::shared_ptr<kelvara::testing::SeamLog> log_;

    void Calculate(const char* a, const char* b, const char* c, const char* d) {
        kelvara::testing::CalculateTable(window_, a, b, c, d);
    }

    IntervalsWnd* Open() {
        window_->ConfidenceIntervals_Action();
        IntervalsWnd* intervals = kelvara::IntervalsWindow(services_);
        kelvara::ShowInFront(intervals);
        return intervals;
    }

    // Closes the window and opens a new one with the choice read back from
    // the user's settings, as the next run does.
    IntervalsWnd* Reopen(IntervalsWnd* intervals) {
        QPointer<IntervalsWnd> closed(intervals);
        intervals->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (closed) {
            return nullptr;
        }
        services_.analysis.Load(kelvara::ui::UserSettings());
        return Open();
    }

    // The shown limits of a row against expected values.
    static void ExpectLimits(IntervalsWnd* window, const QString& label, double lower,
                             double upper) {
        const int row = RowOf(window, label);
        QVERIFY2(row >= 0, qPrintable(label));
        QVERIFY2(std::fabs(Shown(window, row, 2).toDouble() - lower) <= kShownTolerance,
                 qPrintable(label + QStringLiteral(" lower ") + Shown(window, row, 2)));
        QVERIFY2(std::fabs(Shown(window, row, 3).toDouble() - upper) <= kShownTolerance,
                 qPrintable(label + QStringLiteral(" upper ") + Shown(window, row, 3)));
    }

  private slots:
    void init() {
        kelvara::ui::UserSettings()->clear();
        services_.analysis.Load(kelvara::ui::UserSettings());
        log_ = kelvara::testing::InstallRecorders(services_.seams);
        kelvara::testing::QuietAboutWindow(services_);
        window_ = kelvara::ControlWindow(services_);
        kelvara::ShowInFront(window_);
        QVERIFY(QTest::qWaitForWindowActive(window_));
    }

    void cleanup() {
        KELVARA_VERIFY_NO_MODAL();
        kelvara::testing::DeleteAllWindows();
    }

    // The settings of the tests are a folder of their own, not the user's.
    void settingsAreKeptAwayFromTheUser() {
        const QString file = kelvara::ui::UserSettings()->fileName();
        QVERIFY2(!file.startsWith(QDir::homePath() + QStringLiteral("/.config")), qPrintable(file));
    }

    void startsAtTheDefaults() {
        Calculate("45", "15", "20", "30");
        IntervalsWnd* intervals = Open();
        QVERIFY(intervals);
        QCOMPARE(intervals->LevelBox()->currentText(), QStringLiteral("95%"));
        QCOMPARE(intervals->MethodBox()->currentText(), QStringLiteral("Wilson score"));
        QVERIFY(!intervals->LevelFld()->isEnabled());
        QCOMPARE(intervals->windowTitle(), QStringLiteral("95% Confidence Intervals"));
        QCOMPARE(intervals->MethodTxt()->text(),
                 QStringLiteral("z = 1.9599639845400538, no continuity correction"));
        QCOMPARE(intervals->LevelBox()->count(), 4);
        QCOMPARE(intervals->MethodBox()->count(), int(std::size(kelvara::kProportionMethods)));
    }

    // Newcombe's (1998, Table I) exact 95% limits of 81/263 and 15/148, the
    // sensitivity and false positive rate of this table.
    void methodChangesTheTableAtOnce() {
        Calculate("81", "15", "182", "133");
        IntervalsWnd* intervals = Open();
        QVERIFY(intervals);
        ChooseItem(intervals->MethodBox(), QStringLiteral("Clopper-Pearson exact"));
        QCOMPARE(intervals->Options().method, ProportionMethod::Exact);
        QCOMPARE(intervals->windowTitle(),
                 QStringLiteral("95% Confidence Intervals - Clopper-Pearson exact"));
        QCOMPARE(intervals->MethodTxt()->text(),
                 QStringLiteral("z = 1.9599639845400538, proportions: Clopper-Pearson exact"));
        ExpectLimits(intervals, QStringLiteral("Sensitivity (true positive rate)"), 0.2527, 0.3676);
        ExpectLimits(intervals, QStringLiteral("False Positive Rate"), 0.0578, 0.1617);
        const int g = RowOf(intervals, QStringLiteral("G"));
        QCOMPARE(Shown(intervals, g, 4), QStringLiteral("2 x Clopper-Pearson limits of Po - 1"));

        ChooseItem(intervals->MethodBox(),
                   QStringLiteral("Wilson score with continuity correction"));
        ExpectLimits(intervals, QStringLiteral("Sensitivity (true positive rate)"), 0.2535, 0.3682);
        ExpectLimits(intervals, QStringLiteral("False Positive Rate"), 0.0598, 0.1644);
    }

    // Wilson's interval of 45 out of 65 at 90%, written out with z(90%).
    void listedLevelChangesTheTableAtOnce() {
        Calculate("45", "15", "20", "30");
        IntervalsWnd* intervals = Open();
        QVERIFY(intervals);
        ChooseItem(intervals->LevelBox(), QStringLiteral("90%"));
        QCOMPARE(intervals->Options().level, 0.9);
        QCOMPARE(intervals->windowTitle(), QStringLiteral("90% Confidence Intervals"));
        QVERIFY(intervals->MethodTxt()->text().startsWith(QStringLiteral("z = 1.64485362695147")));
        const double z2 = kZ90 * kZ90;
        const double centre = (45 + z2 / 2) / (65 + z2);
        const double half = kZ90 / (65 + z2) * std::sqrt(45.0 * 20 / 65 + z2 / 4);
        ExpectLimits(intervals, QStringLiteral("Sensitivity (true positive rate)"), centre - half,
                     centre + half);
        // The key steps to the next level as well.
        StepDown(intervals->LevelBox());
        QCOMPARE(intervals->Options().level, 0.95);
        QCOMPARE(intervals->windowTitle(), QStringLiteral("95% Confidence Intervals"));
        // Wider at 99% than at 95% than at 90%.
        const int row = RowOf(intervals, QStringLiteral("Sensitivity (true positive rate)"));
        double previous = 0;
        for (const char* level : {"90%", "95%", "99%"}) {
            ChooseItem(intervals->LevelBox(), QLatin1String(level));
            const double width =
                Shown(intervals, row, 3).toDouble() - Shown(intervals, row, 2).toDouble();
            QVERIFY2(width > previous, level);
            previous = width;
        }
    }

    void otherLevelTakesTheFieldsValue() {
        Calculate("45", "15", "20", "30");
        IntervalsWnd* intervals = Open();
        QVERIFY(intervals);
        ChooseItem(intervals->LevelBox(), QStringLiteral("Other"));
        QVERIFY(intervals->LevelFld()->isEnabled());
        QCOMPARE(intervals->Options().level, 0.95);  // kept until the field changes
        QLineEdit* field = intervals->LevelFld()->findChild<QLineEdit*>();
        QVERIFY(field);
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("97.5"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(intervals->Options().level, 0.975);
        QCOMPARE(intervals->LevelBox()->currentText(), QStringLiteral("Other"));
        QCOMPARE(intervals->windowTitle(), QStringLiteral("97.5% Confidence Intervals"));
        // Clopper-Pearson at 97.5%, x = n = 65: the lower limit is 0.0125^(1/65).
        Calculate("65", "15", "0", "30");
        ChooseItem(intervals->MethodBox(), QStringLiteral("Clopper-Pearson exact"));
        ExpectLimits(intervals, QStringLiteral("Sensitivity (true positive rate)"),
                     std::pow(0.0125, 1.0 / 65), 1.0);
    }

    // A choice made outside the window (the settings object is shared by
    // every window) shows in it at once; the settings tell of a change once,
    // and not of the same choice again.
    void choiceMadeElsewhereShowsAtOnce() {
        Calculate("45", "15", "20", "30");
        IntervalsWnd* intervals = Open();
        QVERIFY(intervals);
        kelvara::ui::AnalysisSettings& settings = services_.analysis;
        QSignalSpy changes(&settings, &kelvara::ui::AnalysisSettings::changed);
        settings.SetLevel(0.9);
        QCOMPARE(changes.size(), 1);
        settings.SetLevel(0.9);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(intervals->LevelBox()->currentText(), QStringLiteral("90%"));
        QCOMPARE(intervals->windowTitle(), QStringLiteral("90% Confidence Intervals"));
        const double z2 = kZ90 * kZ90;
        const double centre = (45 + z2 / 2) / (65 + z2);
        const double half = kZ90 / (65 + z2) * std::sqrt(45.0 * 20 / 65 + z2 / 4);
        ExpectLimits(intervals, QStringLiteral("Sensitivity (true positive rate)"), centre - half,
                     centre + half);
        // A level off the list shows as "Other" with its value.
        settings.SetLevel(0.85);
        QCOMPARE(intervals->LevelBox()->currentText(), QStringLiteral("Other"));
        QCOMPARE(intervals->LevelFld()->value(), 85.0);
        settings.SetMethod(ProportionMethod::Exact);
        QCOMPARE(changes.size(), 3);
        QCOMPARE(intervals->MethodBox()->currentText(), QStringLiteral("Clopper-Pearson exact"));
        // Chosen in the window, it reaches the settings and the user's settings.
        ChooseItem(intervals->LevelBox(), QStringLiteral("99%"));
        QCOMPARE(changes.size(), 4);
        QCOMPARE(settings.Level(), 0.99);
        QCOMPARE(kelvara::ui::UserSettings()->value(QStringLiteral("Intervals/Level")).toDouble(),
                 0.99);
    }

    // The choice is kept: a new window, as after a restart, shows it and
    // computes with it; the copied text names it.
    void choiceIsRememberedAndCopied() {
        Calculate("45", "15", "20", "30");
        IntervalsWnd* intervals = Open();
        QVERIFY(intervals);
        ChooseItem(intervals->LevelBox(), QStringLiteral("99%"));
        ChooseItem(intervals->MethodBox(), QStringLiteral("Jeffreys"));
        {
            const std::unique_ptr<QSettings> settings = kelvara::ui::UserSettings();
            QCOMPARE(settings->value(QStringLiteral("Intervals/Level")).toDouble(), 0.99);
            QCOMPARE(settings->value(QStringLiteral("Intervals/Method")).toString(),
                     QStringLiteral("jeffreys"));
        }
        intervals = Reopen(intervals);
        QVERIFY(intervals);
        QCOMPARE(intervals->LevelBox()->currentText(), QStringLiteral("99%"));
        QCOMPARE(intervals->MethodBox()->currentText(), QStringLiteral("Jeffreys"));
        QCOMPARE(intervals->windowTitle(), QStringLiteral("99% Confidence Intervals - Jeffreys"));
        QCOMPARE(Shown(intervals, 0, 4), QStringLiteral("Jeffreys"));

        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::mouseClick(intervals->CopyBtn(), Qt::LeftButton);
        const QString first = QGuiApplication::clipboard()->text().section(QLatin1Char('\n'), 0, 0);
        QCOMPARE(first, QStringLiteral("99% Confidence Intervals - Jeffreys\t") +
                            intervals->MethodTxt()->text());
        QVERIFY(first.contains(QStringLiteral("proportions: Jeffreys")));

        // A level of the field comes back as "Other" with its value.
        ChooseItem(intervals->LevelBox(), QStringLiteral("Other"));
        intervals->LevelFld()->setValue(80);
        intervals = Reopen(intervals);
        QVERIFY(intervals);
        QCOMPARE(intervals->LevelBox()->currentText(), QStringLiteral("Other"));
        QCOMPARE(intervals->LevelFld()->value(), 80.0);
        QVERIFY(intervals->LevelFld()->isEnabled());
        QCOMPARE(intervals->Options().level, 0.8);
    }

    // Settings written by hand or by another version: what is not valid
    // falls back to the default, part by part.
    void settingsThatAreNotValidGiveTheDefaults() {
        struct Case {
            QVariant level;
            QVariant method;
            IntervalOptions expected;
        };
        const Case cases[] = {
            {QVariant(1.5), QVariant(QStringLiteral("exact")), {0.95, ProportionMethod::Exact}},
            {QVariant(QStringLiteral("ninety")), QVariant(QStringLiteral("Exact")), {}},
            {QVariant(0.0),
             QVariant(QStringLiteral("agresti-coull")),
             {0.95, ProportionMethod::AgrestiCoull}},
            {QVariant(0.9), QVariant(), {0.9, ProportionMethod::Wilson}},
            {QVariant(), QVariant(QStringLiteral("wilson-cc")), {0.95, ProportionMethod::WilsonCC}},
        };
        for (const Case& c : cases) {
            QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                               QStringLiteral("KelvaraTest"), QStringLiteral("Choice"));
            settings.clear();
            if (c.level.isValid()) {
                settings.setValue(QStringLiteral("Intervals/Level"), c.level);
            }
            if (c.method.isValid()) {
                settings.setValue(QStringLiteral("Intervals/Method"), c.method);
            }
            const IntervalOptions options = kelvara::ui::LoadIntervalOptions(settings);
            QCOMPARE(options.level, c.expected.level);
            QCOMPARE(int(options.method), int(c.expected.method));
            kelvara::ui::AnalysisSettings loaded;
            loaded.Load(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                    QStringLiteral("KelvaraTest"),
                                                    QStringLiteral("Choice")));
            QCOMPARE(loaded.Level(), c.expected.level);
            QCOMPARE(int(loaded.Method()), int(c.expected.method));
        }
    }
};

int main(int argc, char** argv) {
    return kelvara::testing::RunUiTest<IntervalChoiceTest>(argc, argv);
}

#include "tst_interval_choice.moc"
