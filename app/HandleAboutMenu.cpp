/*
 * Acts as the application object and answers menu commands from any window. The version helpers
 * build the same name, "major.minor" text, notice line and stage as fixed strings and constants.
 * EnableMenuItems turns the About, intervals and post-test items on, and Control and Description
 * unless a window of that type is in front. Each _Action handler gets its window from an accessor
 * given the stored services, shows it in front and returns false.
 */
#include "HandleAboutMenu.h"

#include "kelvara/menu/Menu.h"
#include "kelvara/menu/MenuItem.h"
#include "kelvara/menu/MenuItems.h"
#include "kelvara/report.h"
#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/DescriptionWnd.h"
#include "kelvara/ui/IntervalsWnd.h"
#include "kelvara/ui/PostTestWnd.h"
#include "kelvara/ui/WindowAccessors.h"

namespace kelvara {

HandleAboutMenu::HandleAboutMenu(int& argc, char** argv, const ui::WindowServices& services)
    : QApplication(argc, argv), services_(services) {}

void HandleAboutMenu::SetVersionData() {
    setApplicationName(PackageInfo());
    setApplicationVersion(ShortVersion());
}

QString HandleAboutMenu::ShortVersion() {
    return QStringLiteral("%1.%2").arg(kMajorVersion).arg(kMinorVersion);
}

QString HandleAboutMenu::LongVersion() {
    return QString::fromUtf8(kNoticeLine.data(), qsizetype(kNoticeLine.size()));
}

QString HandleAboutMenu::PackageInfo() {
    return QStringLiteral("Kelvara");
}

QString HandleAboutMenu::Stage() {
    return QStringLiteral("Final");
}

void HandleAboutMenu::EnableMenuItems() {
    AboutKelvara()->SetEnabled(true);
    kelvara::AboutMenuItem()->SetEnabled(true);
    // Checked by type with qobject_cast, so a null front window, or one of any other type, enables
    // both Control and Description.
    const QWidget* front = Menu::WindowInFront();
    if (!qobject_cast<const ui::ControlWnd*>(front)) {
        kelvara::ControlMenuItem()->SetEnabled(true);
    }
    if (!qobject_cast<const ui::DescriptionWnd*>(front)) {
        kelvara::DescriptionMenuItem()->SetEnabled(true);
    }
    IntervalsMenuItem()->SetEnabled(true);
    PostTestMenuItem()->SetEnabled(true);
}

bool HandleAboutMenu::AboutKelvara_Action() {
    ShowInFront(AboutWnd(services_));
    // Both About items lead to the same accessor and window; the handlers differ only in the menu
    // item they are bound to.
    return false;
}

bool HandleAboutMenu::AboutMenuItem_Action() {
    ShowInFront(AboutWnd(services_));
    return false;
}

bool HandleAboutMenu::ControlMenuItem_Action() {
    ShowInFront(ControlWnd(services_));
    return false;
}

bool HandleAboutMenu::DescriptionMenuItem_Action() {
    ShowInFront(DescriptionWnd(services_));
    return false;
}

bool HandleAboutMenu::IntervalsMenuItem_Action() {
    ShowInFront(IntervalsWnd(services_));
    return false;
}

bool HandleAboutMenu::PostTestMenuItem_Action() {
    ShowInFront(PostTestWnd(services_));
    return false;
}

// Null when Qt's application object is missing or is not a HandleAboutMenu.
HandleAboutMenu* App() {
    return qobject_cast<HandleAboutMenu*>(QCoreApplication::instance());
}

}  // namespace kelvara
