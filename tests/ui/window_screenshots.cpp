// Makes the pictures of the pooling, comparison, planning and ROC windows
// that the README shows: the telomerase studies pasted into "Pool Studies…"
// (its pooled estimates and its SROC plot), the CASS counts typed into
// "Compare Two Tests…", the README's precision plan in "Plan a Study…", and
// Hanley and McNeil's CT ratings pasted into "ROC Analysis…" (its areas, and
// its curve with a cut-off chosen). Run by hand, on Qt's offscreen platform:
//   QT_QPA_PLATFORM=offscreen build/release/tests/ui/window_screenshots docs
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <array>

#include "Startup.h"
#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/NewestJobRunner.h"
#include "kelvara/ui/PairedGrid.h"
#include "kelvara/ui/PairedWnd.h"
#include "kelvara/ui/PlanWnd.h"
#include "kelvara/ui/PoolWnd.h"
#include "kelvara/ui/PrecisionPlanPage.h"
#include "kelvara/ui/RocWnd.h"
#include "kelvara/ui/WindowAccessors.h"
#include "kelvara/ui/WindowServices.h"

namespace {

using kelvara::ui::WindowServices;

// Types into a field as a user would, over what it held.
void Type(QLineEdit* field, const char* text) {
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, QLatin1String(text));
}

bool Save(QWidget* window, const QDir& folder, const char* name) {
    QTest::qWait(100);
    return window->grab().save(folder.filePath(QLatin1String(name)), "PNG");
}

bool PoolPictures(const WindowServices& services, const QDir& folder) {
    auto* window = kelvara::WindowOf<kelvara::ui::PoolWnd>(services);
    window->resize(1200, 720);
    window->PasteText(QStringLiteral(
        "study\tTP\tFP\tFN\tTN\nT01\t25\t1\t8\t25\nT02\t17\t3\t4\t11\nT03\t88\t16\t16\t31\n"
        "T04\t16\t3\t10\t80\nT05\t40\t1\t17\t137\nT06\t38\t6\t9\t24\nT07\t23\t0\t19\t12\n"
        "T08\t27\t2\t6\t18\nT09\t14\t3\t3\t29\nT10\t37\t22\t7\t7\n"));
    if (!QTest::qWaitFor([window] { return window->Shown() != nullptr; }, 10000)) {
        return false;
    }
    window->Tabs()->setCurrentIndex(kelvara::ui::PoolWnd::kPooledTab);
    const bool pooled = Save(window, folder, "pool-window.png");
    window->Tabs()->setCurrentIndex(kelvara::ui::PoolWnd::kSrocTab);
    return pooled && Save(window, folder, "pool-window-sroc.png");
}

bool PairedPicture(const WindowServices& services, const QDir& folder) {
    auto* window = kelvara::WindowOf<kelvara::ui::PairedWnd>(services);
    window->resize(900, 900);
    const std::array<const char*, 4> with = {"473", "29", "81", "25"};
    const std::array<const char*, 4> without = {"22", "46", "44", "151"};
    for (std::size_t cell = 0; cell < with.size(); ++cell) {
        Type(window->WithGrid()->Field(cell), with[cell]);
        Type(window->WithoutGrid()->Field(cell), without[cell]);
    }
    return Save(window, folder, "paired-window.png");
}

bool PlanPicture(const WindowServices& services, const QDir& folder) {
    auto* window = kelvara::WindowOf<kelvara::ui::PlanWnd>(services);
    window->resize(760, 760);
    kelvara::ui::PrecisionPlanPage* page = window->PrecisionPage();
    Type(page->SensitivityFld(), "90");
    Type(page->SpecificityFld(), "85");
    Type(page->PrevalenceFld(), "10");
    Type(page->WidthFld(), "5");
    return Save(window, folder, "plan-window.png");
}

// Hanley & McNeil's (1982) 109 CT ratings, 1 to 5: 58 patients without the
// disorder (33, 6, 6, 11, 2 at each rating) and 51 with it (3, 2, 2, 11, 33).
bool RocPictures(const WindowServices& services, const QDir& folder) {
    auto* window = kelvara::WindowOf<kelvara::ui::RocWnd>(services);
    window->resize(1250, 760);
    const std::array<int, 5> without = {33, 6, 6, 11, 2};
    const std::array<int, 5> with = {3, 2, 2, 11, 33};
    QString text = QStringLiteral("id\tabnormal\trating\n");
    int id = 0;
    for (int rating = 1; rating <= 5; ++rating) {
        for (int k = 0; k < without[std::size_t(rating - 1)] + with[std::size_t(rating - 1)]; ++k) {
            const bool diseased = k >= without[std::size_t(rating - 1)];
            text += QStringLiteral("%1\t%2\t%3\n").arg(++id).arg(diseased ? 1 : 0).arg(rating);
        }
    }
    window->PasteText(text);
    if (!QTest::qWaitFor([window] { return window->Shown() != nullptr; }, 10000)) {
        return false;
    }
    window->ChooseCriterion(0, 3);  // rated 4 or 5
    window->Tabs()->setCurrentIndex(kelvara::ui::RocWnd::kAreaTab);
    const bool areas = Save(window, folder, "roc-window.png");
    window->Tabs()->setCurrentIndex(kelvara::ui::RocWnd::kCurveTab);
    return areas && Save(window, folder, "roc-window-curve.png");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    kelvara::Startup startup(argc, argv);
    startup.EarlyStartup();
    const WindowServices services = startup.Services();
    kelvara::AboutWindow(services)->close();
    const bool saved = PoolPictures(services, folder) && PairedPicture(services, folder) &&
                       PlanPicture(services, folder) && RocPictures(services, folder);
    return saved ? 0 : 1;
}
