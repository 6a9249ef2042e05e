/*
 * Fills in the application object's version data: SetVersionData copies the package name and the
 * "major.minor" text into Qt's application name and version. App recovers the running instance
 * from Qt's global application object.
 */
#include "Application.h"

#include "kelvara/report.h"

namespace kelvara {

Application::Application(int& argc, char** argv, const ui::WindowServices& services)
    : QApplication(argc, argv), services_(services) {}

void Application::SetVersionData() {
    setApplicationName(PackageInfo());
    setApplicationVersion(ShortVersion());
}

QString Application::ShortVersion() {
    return QStringLiteral("%1.%2").arg(kMajorVersion).arg(kMinorVersion);
}

QString Application::LongVersion() {
    return QString::fromUtf8(kNoticeLine.data(), qsizetype(kNoticeLine.size()));
}

QString Application::PackageInfo() {
    return QStringLiteral("Kelvara");
}

QString Application::Stage() {
    return QStringLiteral("Final");
}

Application* App() {
    // Null also when Qt's application object is of another class, since qobject_cast checks the
    // type.
    return qobject_cast<Application*>(QCoreApplication::instance());
}

}  // namespace kelvara
