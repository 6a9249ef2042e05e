// Makes the picture of the post-test window that the README shows: the
// worked example's table calculated in the Control window, a pre-test
// probability of 12% typed into the post-test window, the window grabbed
// into a PNG file. Run by hand, on Qt's offscreen platform:
//   QT_QPA_PLATFORM=offscreen build/gui/tests/ui/posttest_screenshot docs/posttest-window.png
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "Startup.h"
#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/CellField.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/PostTestWnd.h"
#include "kelvara/ui/WindowAccessors.h"
#include "kelvara/ui/WindowServices.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    kelvara::Startup startup(argc, argv);
    startup.EarlyStartup();
    const kelvara::ui::WindowServices services = startup.Services();
    kelvara::AboutWindow(services)->close();
    kelvara::ui::ControlWnd* control = kelvara::ControlWindow(services);
    control->EditFlda()->setText(QStringLiteral("45"));
    control->EditFldb()->setText(QStringLiteral("15"));
    control->EditFldc()->setText(QStringLiteral("20"));
    control->EditFldd()->setText(QStringLiteral("30"));
    QTest::mouseClick(control->CalculateBtn(), Qt::LeftButton);
    kelvara::ui::PostTestWnd* window = kelvara::PostTestWindow(services);
    window->resize(820, 940);
    window->PretestFld()->selectAll();
    QTest::keyClicks(window->PretestFld(), QStringLiteral("12"));
    QTest::qWait(50);
    return window->grab().save(path, "PNG") ? 0 : 1;
}
