/*
 * Drives the study-planning window with random events, including while its exact search runs, and
 * checks every page after each step. The first Step that finds no window opens one and passes it
 * to Opened. Opened sets a random pause before the runners' jobs and wires every field, list and
 * settings change to the watchdog. Check verifies each page's plan-or-message rule and recomputes
 * the pages that have no runner. It then compares the exact page with PlanExact, whose results are
 * cached by input, and lets the watchdog fault a search still running past kSearchLimit plus the
 * pause.
 */
#include "RandomPlanEvents.h"

#include <QAbstractSpinBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

#include <string>

#include "kelvara/plan.h"
#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/ExactPlanPage.h"
#include "kelvara/ui/NewestJobRunner.h"
#include "kelvara/ui/PlanPage.h"
#include "kelvara/ui/PlanWnd.h"
#include "kelvara/ui/ResultTableModel.h"
#include "kelvara/ui/ResultTablePanel.h"

namespace kelvara::testing {

using ui::PlanPage;
using ui::PlanWnd;

namespace {

constexpr char kPlan[] = "Plan a Study";
// The exact search goes up to four million patients: a few seconds at most
// in a sanitizer build.
constexpr std::chrono::milliseconds kSearchLimit{8000};

// The page's own fields (not the editors inside its lists).
QList<QLineEdit*> Fields(PlanPage* page) {
    QList<QLineEdit*> fields;
    // Line edits whose parent is a combo box or spin box are those widgets' inner editors, so they
    // are left out.
    for (QLineEdit* field : page->findChildren<QLineEdit*>()) {
        if (!qobject_cast<QComboBox*>(field->parentWidget()) &&
            !qobject_cast<QAbstractSpinBox*>(field->parentWidget())) {
            fields.append(field);
        }
    }
    return fields;
}

PlanPage* CurrentPage(PlanWnd* window) {
    // Null when the current tab is not a PlanPage; Step then only switches tabs.
    return qobject_cast<PlanPage*>(window->Tabs()->currentWidget());
}

// A percentage as the planning fields read it, when the text is a plain
// decimal number (with or without a percent sign): two places to the left in
// the decimal text itself.
std::optional<double> PlainPercentage(const QString& text) {
    // Only digits with an optional fraction, surrounded by optional spaces and one optional
    // percent sign, match. "1e3", "-5" and "5,0" all give nullopt.
    static const QRegularExpression plain(QStringLiteral("^ *([0-9]+(\\.[0-9]+)?) *%? *$"));
    const QRegularExpressionMatch match = plain.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // "12.5 %" captures "12.5" and parses "12.5e-2" as 0.125. Shifting the text avoids the
    // rounding of a division: 7 / 100.0 gives 0.07000000000000001, while "7e-2" gives 0.07.
    return (match.captured(1) + QStringLiteral("e-2")).toDouble();
}

}  // namespace

QStringList PlanEvents::Names() const {
    return {QLatin1String(kPlan)};
}

// The exact page says it is searching (a search dropped for newer input may
// still run unseen).
bool PlanEvents::Working() const {
    // The page's message serves as the busy flag for both the watchdog and CheckExactPlan.
    const PlanWnd* window = OpenWindowOf<PlanWnd>();
    return window &&
           window->ExactPage()->MessageTxt()->text().startsWith(QStringLiteral("Searching"));
}

// A new window: its exact search slowed, its inputs watched.
void PlanEvents::Opened(PlanWnd* window, Dice& dice) {
    // Two of the five picks are 0, so unslowed searches still happen; pause_ is kept so that Check
    // can extend the time limit.
    static const int pauses[] = {0, 0, 30, 100, 250};
    pause_ = std::chrono::milliseconds(dice.Pick(pauses));
    for (ui::NewestJobRunner* runner : window->findChildren<ui::NewestJobRunner*>()) {
        runner->SetPauseBeforeJobs(pause_);
    }
    // Each connection uses the window as its context object, so Qt drops the connection when the
    // window is destroyed and a closed window stops feeding the watchdog.
    const auto input = [this] { watchdog_.Input(); };
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
        QObject::connect(field, &QLineEdit::textChanged, window, input);
    }
    for (QComboBox* box : window->findChildren<QComboBox*>()) {
        QObject::connect(box, &QComboBox::currentIndexChanged, window, input);
    }
    QObject::connect(&run_.Services().analysis, &ui::AnalysisSettings::changed, window, input);
}

void PlanEvents::Step(Dice& dice) {
    run_.Count(QLatin1String(kPlan));
    auto* window = OpenWindowOf<PlanWnd>();
    if (!window) {
        run_.Step(QStringLiteral("open the planning window from the Window menu"));
        ChooseMenuItem("PlanMenuItem");
        window = OpenWindowOf<PlanWnd>();
        if (!window) {
            Fault(QStringLiteral("the Window menu opened no planning window"));
            return;
        }
        // A new window is set up at once, before any later step, so its very first search is
        // already slowed and watched.
        Opened(window, dice);
        return;
    }
    PlanPage* page = CurrentPage(window);
    const QList<QLineEdit*> fields = page ? Fields(page) : QList<QLineEdit*>{};
    const std::uint32_t kind = dice.Below(100);
    // Out of 100: 0–9 tab, 10–49 typing, 50–55 proportion, 56–63 Copy, 64–77 key, 78–89 click,
    // 90–94 wait, 95–99 close. Without a page, every draw switches tabs. A typing draw with no
    // fields falls through to the proportion test and then to Copy.
    if (kind < 10 || !page) {
        const int tab = int(dice.Below(std::uint32_t(window->Tabs()->count())));
        run_.Step(QStringLiteral("show tab %1 of the planning window").arg(tab));
        window->Tabs()->setCurrentIndex(tab);
    } else if (kind < 50 && !fields.isEmpty()) {
        QLineEdit* field = fields[int(dice.Below(std::uint32_t(fields.size())))];
        TypeIntoField(run_, window, field, RandomPercentText(dice), dice);
    } else if (kind < 56 && page->ProportionChoice()) {
        QComboBox* choice = page->ProportionChoice();
        run_.Step(QStringLiteral("switch the proportion of the planning window"));
        // 1 - index swaps index 0 with 1 and 1 with 0.
        choice->setCurrentIndex(1 - choice->currentIndex());
    } else if (kind < 64) {
        Copy(window, page);
    } else if (kind < 78) {
        PressRandomKey(run_, window, dice);
    } else if (kind < 90) {
        ClickRandomly(run_, window, {window->Tabs(), page->CopyBtn()}, dice);
    } else if (kind < 95) {
        // The wait is 50 to 549 ms, and it ends early once the window is gone or its search has
        // stopped.
        const int wait = 50 + int(dice.Below(500));
        run_.Step(QStringLiteral("wait up to %1 ms for the planning window").arg(wait));
        const QPointer<PlanWnd> alive(window);
        const bool done =
            QTest::qWaitFor([alive] { return !alive || !alive->ExactPage()->Searching(); }, wait);
        run_.Step(run_.StepText() +
                  (done ? QStringLiteral(": done") : QStringLiteral(": searching")));
    } else {
        CloseWindow(run_, window, dice);
    }
}

// Copy: the protocol's sentence, or the clipboard untouched when there is
// none (the button is off).
void PlanEvents::Copy(PlanWnd* window, PlanPage* page) {
    run_.Step(QStringLiteral("Copy in the planning window"));
    const QString marker = QStringLiteral("kelvara random events");
    QGuiApplication::clipboard()->setText(marker);
    // Without the window in front, the button is not clicked and nothing is checked.
    if (!InFront(window)) {
        return;
    }
    QTest::mouseClick(page->CopyBtn(), Qt::LeftButton);
    // A page with no sentence must leave the marker on the clipboard.
    const QString expected = page->Sentence().isEmpty() ? marker : page->Sentence();
    if (QGuiApplication::clipboard()->text() != expected) {
        Fault(QStringLiteral("Copy in the planning window left \"%1\", not \"%2\"")
                  .arg(Describe(QGuiApplication::clipboard()->text()), Describe(expected)));
    }
}

// A page shows its plan or the reason it has none, never both, never
// neither; one that computes on the spot shows what computing again gives.
void PlanEvents::CheckPage(PlanPage* page) {
    const QString message = page->MessageTxt()->text();
    const bool plan = !page->Sentence().isEmpty();
    // A plan means an empty message, and the Copy button, the result rows and the shown sentence
    // must all follow whether a plan is shown.
    if (plan == !message.isEmpty() || page->CopyBtn()->isEnabled() != plan ||
        (page->Results()->Model()->rowCount() > 0) != plan ||
        page->SentenceTxt()->text() != page->Sentence()) {
        Fault(QStringLiteral("the planning page %1 shows the message \"%2\" and the sentence "
                             "\"%3\"")
                  .arg(page->objectName(), message, Describe(page->Sentence())));
    }
    if (page->findChild<ui::NewestJobRunner*>()) {
        // Pages without a runner recompute on the spot, so recomputing must reproduce the message
        // and sentence; a page still showing output for earlier field values is caught here.
        return;  // computing again would start a search
    }
    const QString sentence = page->Sentence();
    page->Recompute();
    if (page->MessageTxt()->text() != message || page->Sentence() != sentence) {
        Fault(QStringLiteral("the planning page %1 showed \"%2\" for fields that give \"%3\"")
                  .arg(page->objectName(), Describe(sentence + message),
                       Describe(page->Sentence() + page->MessageTxt()->text())));
    }
}

// The exact page says "Searching…" only while its search runs; the plan it
// shows is the engine's for its fields and the level now.
void PlanEvents::CheckExactPlan(PlanWnd* window) {
    ui::ExactPlanPage* page = window->ExactPage();
    const bool searching = Working();
    // A message saying "Searching" while the page reports no search is a fault; the opposite case
    // is not checked here.
    if (searching && !page->Searching()) {
        Fault(QStringLiteral("the exact plan says \"%1\" while no search runs")
                  .arg(page->MessageTxt()->text()));
    }
    const std::optional<double> expected = PlainPercentage(page->ExpectedFld()->text());
    const std::optional<double> minimum = PlainPercentage(page->MinimumFld()->text());
    const std::optional<double> power = PlainPercentage(page->PowerFld()->text());
    // The comparison needs settled output and three plainly parsable fields; any other text skips
    // it.
    if (searching || !expected || !minimum || !power) {
        return;
    }
    ExactPlanInput input;
    // Index 1 of the proportion list means specificity, and any other index means sensitivity.
    input.proportion = page->ProportionChoice()->currentIndex() == 1 ? PlanProportion::Specificity
                                                                     : PlanProportion::Sensitivity;
    input.expected = *expected;
    input.minimum = *minimum;
    input.power = *power;
    input.level = run_.Services().analysis.Level();
    // 17 significant digits give distinct doubles distinct keys, so two inputs never share a
    // cached sentence.
    const QString key = QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(int(input.proportion))
                            .arg(input.expected, 0, 'g', 17)
                            .arg(input.minimum, 0, 'g', 17)
                            .arg(input.power, 0, 'g', 17)
                            .arg(input.level, 0, 'g', 17);
    // Each distinct input runs the engine once, since an exact search can be long. No plan is
    // stored as an empty string, which matches a page showing no sentence.
    if (!exactSentences_.contains(key)) {
        const std::optional<ExactPlan> plan = PlanExact(input);
        exactSentences_.insert(key,
                               plan ? QString::fromStdString(ExactPlanSentence(*plan)) : QString());
    }
    if (page->Sentence() != exactSentences_.value(key)) {
        Fault(QStringLiteral("the exact plan shows \"%1\" where its fields give \"%2\"")
                  .arg(Describe(page->Sentence()), Describe(exactSentences_.value(key))));
    }
}

void PlanEvents::Check() {
    if (WindowsNamed(PlanWnd::kWindowName).size() > 1) {
        Fault(QStringLiteral("more than one planning window"));
    }
    auto* window = OpenWindowOf<PlanWnd>();
    if (!window) {
        return;
    }
    // Every plan page is checked, not only the current tab.
    for (int tab = 0; tab < window->Tabs()->count(); ++tab) {
        if (auto* page = qobject_cast<PlanPage*>(window->Tabs()->widget(tab))) {
            CheckPage(page);
        }
    }
    CheckExactPlan(window);
    // The limit grows by pause_ because each slowed job waits that long before it starts.
    watchdog_.Check(run_, QLatin1String(kPlan), Working(), kSearchLimit + pause_);
}

}  // namespace kelvara::testing
