#include "HandleAboutMenu.h"

#include "AboutWnd.h"
#include "MenuItem.h"
#include "MenuItems.h"
#include "WindowAccessors.h"
#include "kelvara/report.h"

namespace kelvara {

HandleAboutMenu::HandleAboutMenu(int& argc, char** argv) : QApplication(argc, argv) {}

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
}

bool HandleAboutMenu::_AboutKelvara_Action() {
    ShowInFront(AboutWnd());
    return false;
}

bool HandleAboutMenu::_AboutMenuItem_Action() {
    ShowInFront(AboutWnd());
    return false;
}

HandleAboutMenu* App() {
    return qobject_cast<HandleAboutMenu*>(QCoreApplication::instance());
}

}  // namespace kelvara
