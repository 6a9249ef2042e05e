#include "HandleAboutMenu.h"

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

HandleAboutMenu* App() {
    return qobject_cast<HandleAboutMenu*>(QCoreApplication::instance());
}

}  // namespace kelvara
