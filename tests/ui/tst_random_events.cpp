// Random events in every window of the Window menu, from a seed: each step
// picks a window by its weight in the table below and gives it one event a
// user can make there (RandomControlEvents.h and its neighbours say which);
// now and then Quit, by Ctrl+Q or the File menu, ends the program there and
// then, with whatever fit or search still runs, and it starts again. The
// jobs of the windows that compute away from the interface thread are slowed,
// so that results arrive late: after further edits, or after their window
// has closed.
//
// After every step each window's checks hold: each open window shows a
// result of what it holds now, or says why there is none, or is working, and
// not for long (a watchdog); no modal window came up; no popup stayed open.
// Under the sanitizers a late signal to a deleted window, or what a closed
// window's work leaves behind, ends the run.
//
// The seed is fixed, so a failure can be replayed; KELVARA_RANDOM_SEED adds a
// run with a second seed, and KELVARA_RANDOM_EVENTS sets the number of events
// per run. Each run prints which windows it reached and how many events each
// received. run-random-events.sh runs many seeds in a row.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <QtTest>

#include <cstdint>
#include <memory>
#include <vector>

#include "RandomControlEvents.h"
#include "RandomEvents.h"
#include "RandomInput.h"
#include "RandomIntervalsEvents.h"
#include "RandomPairedEvents.h"
#include "RandomPlanEvents.h"
#include "RandomPoolEvents.h"
#include "RandomPostTestEvents.h"
#include "RandomRocEvents.h"
#include "UiTest.h"
#include "kelvara/menu/Menu.h"
#include "kelvara/ui/CalculationStore.h"
#include "kelvara/ui/UserSeams.h"

using kelvara::testing::Dice;
using kelvara::testing::EventRun;
using kelvara::testing::WindowEvents;

namespace {

constexpr std::uint64_t kFixedSeed = 0x4b656c76617261;  // "Kelvara"
constexpr int kDefaultEvents = 4000;
// A fit of a thousand studies in a sanitizer build: the longest a run waits
// at its end for every window to be done.
constexpr int kLongestWork = 600000;

// One window of the Window menu and how often a step goes to it.
struct WindowEntry {
    std::unique_ptr<WindowEvents> events;
    std::uint32_t weight = 0;
};

}  // namespace

class RandomEventsTest : public QObject {
    Q_OBJECT

  public:
    explicit RandomEventsTest(const kelvara::ui::WindowServices& services)
        : services_(services),
          log_(std::make_shared<kelvara::testing::Encounters>()),
          run_(services_, log_) {}

  private:
    const kelvara::ui::WindowServices services_;
    std::shared_ptr<kelvara::testing::Encounters> log_;
    EventRun run_;
    kelvara::testing::ControlEvents* control_ = nullptr;
    kelvara::testing::IntervalsEvents* intervals_ = nullptr;
    kelvara::testing::PoolEvents* pool_ = nullptr;
    std::vector<WindowEntry> windows_;
    bool quitChosen_ = false;
    int popups_ = 0;

    // The windows under test, with their weights. A new window of the
    // Window menu joins with one entry here.
    void MakeWindows() {
        auto control = std::make_unique<kelvara::testing::ControlEvents>(run_);
        auto intervals = std::make_unique<kelvara::testing::IntervalsEvents>(run_, *control);
        auto pool = std::make_unique<kelvara::testing::PoolEvents>(run_);
        control_ = control.get();
        intervals_ = intervals.get();
        pool_ = pool.get();
        windows_.push_back({std::move(control), 30});
        windows_.push_back({std::move(intervals), 6});
        windows_.push_back({std::move(pool), 28});
        windows_.push_back({std::make_unique<kelvara::testing::PairedEvents>(run_), 14});
        windows_.push_back({std::make_unique<kelvara::testing::PlanEvents>(run_), 14});
        windows_.push_back({std::make_unique<kelvara::testing::PostTestEvents>(run_), 6});
        windows_.push_back({std::make_unique<kelvara::testing::RocEvents>(run_), 22});
    }

    // A popup (a menu of the bar, a context menu, the scroll bar's menu that
    // runs its own event loop) is closed as soon as events are next
    // processed, before anything else is chosen in it: the events go on with
    // the windows, and each seed still gives the same events.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->windowType() == Qt::Popup) {
                ++popups_;
                const QPointer<QWidget> popup(widget);
                QMetaObject::invokeMethod(
                    widget,
                    [popup] {
                        if (popup) {
                            popup->close();
                        }
                    },
                    Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

    // Quit, by Ctrl+Q in the window in front or by the File menu.
    void Quit(Dice& dice) {
        QWidget* front = QApplication::activeWindow();
        if (front && dice.Percent(50)) {
            run_.Step(QStringLiteral("Ctrl+Q in ") + front->windowTitle());
            QTest::sendKeyEvent(QTest::Click, front->windowHandle(), Qt::Key_Q,
                                QStringLiteral("\x11"), Qt::ControlModifier);
        } else {
            run_.Step(QStringLiteral("Quit from the File menu"));
            kelvara::testing::ChooseMenuItem("FileQuit");
        }
    }

    // What the program does once Quit ends its event loop: every window
    // deleted, whatever runs in them; then it is started again.
    void EndAndStartAgain() {
        quitChosen_ = false;
        kelvara::testing::DeleteAllWindows();
        if (!kelvara::testing::ProgramWindows().isEmpty()) {
            run_.Fault(QStringLiteral("windows outlived Quit"));
        }
        StartAgain();
    }

    void StartAgain() {
        QGuiApplication::clipboard()->clear();
        for (WindowEntry& window : windows_) {
            window.events->Restart();
        }
    }

    void RandomStep(Dice& dice) {
        if (dice.Percent(1)) {
            Quit(dice);
            return;
        }
        std::uint32_t total = 0;
        for (const WindowEntry& window : windows_) {
            total += window.weight;
        }
        std::uint32_t pick = dice.Below(total);
        for (WindowEntry& window : windows_) {
            if (pick < window.weight) {
                window.events->Step(dice);
                return;
            }
            pick -= window.weight;
        }
    }

    void CheckStep() {
        for (WindowEntry& window : windows_) {
            window.events->Check();
        }
        if (QApplication::activePopupWidget()) {
            run_.Fault(QStringLiteral("a popup stayed open"));
        }
        QString modal;
        if (!kelvara::testing::ModalWatchdog::NoneSeen(&modal)) {
            run_.Fault(QStringLiteral("modal window: ") + modal);
        }
    }

    bool AnyWorking() const {
        for (const WindowEntry& window : windows_) {
            if (window.events->Working()) {
                return true;
            }
        }
        return false;
    }

    void RunEvents(std::uint64_t seed, int count) {
        Dice dice(seed);
        for (WindowEntry& window : windows_) {
            for (const QString& name : window.events->Names()) {
                run_.Name(name);
            }
        }
        for (int n = 1; n <= count; ++n) {
            for (WindowEntry& window : windows_) {
                window.events->BeforeStep();
            }
            RandomStep(dice);
            kelvara::testing::Settle();
            if (quitChosen_) {
                EndAndStartAgain();
            }
            CheckStep();
            QVERIFY2(
                run_.Faults().isEmpty(),
                qPrintable(QStringLiteral("seed %1, event %2 (%3): %4")
                               .arg(seed)
                               .arg(n)
                               .arg(run_.StepText(), run_.Faults().join(QStringLiteral("; ")))));
        }
        // At the end every window finishes its work and shows what it holds.
        run_.Step(QStringLiteral("the end of the run"));
        QVERIFY2(QTest::qWaitFor([this] { return !AnyWorking(); }, kLongestWork),
                 qPrintable(QStringLiteral("seed %1: still working at the end").arg(seed)));
        kelvara::testing::Settle();
        CheckStep();
        QVERIFY2(run_.Faults().isEmpty(),
                 qPrintable(QStringLiteral("seed %1, at the end: %2")
                                .arg(seed)
                                .arg(run_.Faults().join(QStringLiteral("; ")))));
    }

  private slots:
    void initTestCase() {
        kelvara::testing::InstallRecorders(services_.seams, log_);
        // Quit is a user's choice like any other: the run ends the program
        // there and starts it again.
        kelvara::Menu::Shared().SetQuit([this] {
            ++log_->quits;
            quitChosen_ = true;
        });
        qApp->installEventFilter(this);
    }

    void init() {
        *log_ = kelvara::testing::Encounters{};
        run_.ClearFaults();
        run_.ClearTally();
        quitChosen_ = false;
        popups_ = 0;
        windows_.clear();
        MakeWindows();
        StartAgain();
    }

    void cleanup() {
        KELVARA_VERIFY_NO_MODAL();
        kelvara::testing::DeleteAllWindows();
    }

    void randomEvents_data() {
        QTest::addColumn<quint64>("seed");
        QTest::newRow("fixed seed") << quint64(kFixedSeed);
        bool ok = false;
        const quint64 seed = qEnvironmentVariable("KELVARA_RANDOM_SEED").toULongLong(&ok, 0);
        if (ok) {
            QTest::newRow("seed from KELVARA_RANDOM_SEED") << seed;
        }
    }

    void randomEvents() {
        QFETCH(quint64, seed);
        bool ok = false;
        int count = qEnvironmentVariableIntValue("KELVARA_RANDOM_EVENTS", &ok);
        if (!ok || count <= 0) {
            count = kDefaultEvents;
        }
        QElapsedTimer clock;
        clock.start();
        RunEvents(seed, count);
        if (QTest::currentTestFailed()) {
            return;
        }
        qInfo("seed %llu: %s", static_cast<unsigned long long>(seed), qPrintable(run_.Tally()));
        qInfo(
            "%d events in %lld ms: %d calculations, %d cell changes, %lld messages, %d beeps,"
            " %d print dialogs, %d file dialogs, %d popups, %d quits, %d intervals windows"
            " opened, %d copies, %d poolings shown",
            count, static_cast<long long>(clock.elapsed()), control_->Calculations(),
            control_->CellChanges(), static_cast<long long>(log_->messages.size()), log_->beeps,
            log_->printDialogs, log_->fileDialogs, popups_, log_->quits, intervals_->Opened(),
            intervals_->Copies(), pool_->Fits());
        // The run must have reached the commands, not just typed into cells.
        if (count >= 2000) {
            QVERIFY(control_->Calculations() > count / 200);
            QVERIFY(control_->CellChanges() > count / 60);
            QVERIFY(log_->printDialogs > 0);
            QVERIFY(log_->fileDialogs > 0);
            QVERIFY(log_->messages.contains(QStringLiteral("Nothing to print.")));
            QVERIFY(intervals_->Opened() > 0);
            QVERIFY(pool_->Fits() > 0);
        }
    }

    // The same seed gives the same events and, in the Control window, the
    // same outcome.
    void sameSeedSameRun() {
        const auto outcome = [this] {
            return control_->Outcome() +
                   QStringList{log_->messages.join(QLatin1Char('|')), QString::number(log_->beeps),
                               QString::number(control_->Calculations()), run_.Tally()};
        };
        RunEvents(kFixedSeed + 1, 300);
        const QStringList first = outcome();

        kelvara::testing::DeleteAllWindows();
        init();
        RunEvents(kFixedSeed + 1, 300);
        QCOMPARE(outcome(), first);
    }
};

int main(int argc, char** argv) {
    return kelvara::testing::RunUiTest<RandomEventsTest>(argc, argv);
}

#include "tst_random_events.moc"
