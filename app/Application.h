// The application object: Kelvara's QApplication, with the program's version
// data and the services start-up made for the windows, which the menu bar's
// commands open the windows with.
#pragma once

#include <QApplication>
#include <QString>

#include "kelvara/ui/WindowServices.h"

#include "kelvara/version.h"

namespace kelvara {

class Application : public QApplication {
    Q_OBJECT
    Q_PROPERTY(QString longVersion READ LongVersion CONSTANT)
    Q_PROPERTY(QString packageInfo READ PackageInfo CONSTANT)
    Q_PROPERTY(QString stage READ Stage CONSTANT)

  public:
    static constexpr int kMajorVersion = KELVARA_VERSION_MAJOR;
    static constexpr int kMinorVersion = KELVARA_VERSION_MINOR;
    static constexpr int kRevision = KELVARA_VERSION_PATCH;
    static constexpr int kNonReleaseNumber = 0;
    static constexpr int kStageCode = 3;  // final release

    Application(int& argc, char** argv, const ui::WindowServices& services);

    // Sets the version data in Qt's application fields: the short version
    // (kelvara::kVersion) as the application version, "Kelvara" as the application name.
    void SetVersionData();

    // The short version, "major.minor".
    static QString ShortVersion();
    // The notice line, which stands for the long version.
    static QString LongVersion();
    // The package information, "Kelvara".
    static QString PackageInfo();
    // The release stage, "Final".
    static QString Stage();

    // What the windows share, for as long as the application object lives.
    const ui::WindowServices& Services() const { return services_; }

  private:
    const ui::WindowServices services_;
};

// The running application object; null before it is made.
Application* App();

}  // namespace kelvara
