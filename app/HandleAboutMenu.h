// The application object: Kelvara's QApplication, with the program's version
// data and its part of the menu: the About items it enables and
// serves from any window. It opens the About window with the services
// start-up hands it.
#pragma once

#include <QApplication>
#include <QString>

#include "kelvara/ui/WindowServices.h"

#include "kelvara/version.h"

namespace kelvara {

class HandleAboutMenu : public QApplication {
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

    // `services` are handed to the About window it opens.
    HandleAboutMenu(int& argc, char** argv, const ui::WindowServices& services);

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

    // Its menu event and handlers, registered by start-up: it
    // enables AboutKelvara and the intervals and post-test items; both About
    // items request the About window and show it, the other two their
    // windows, from any window. The handlers return false.
    void EnableMenuItems();
    bool AboutKelvara_Action();
    bool AboutMenuItem_Action();
    // The Window menu's commands from any window, also one without handlers
    // of its own (the intervals window, any window added later): both About
    // items are enabled, and the intervals and post-test items; Control and
    // Description unless their own window is in front. Each requests its
    // window and shows it. With the Control
    // or the description window in front, the enabling is the same as those
    // windows' own. A window in front that serves the
    // item too shows the same window first, so the outcome is the same.
    bool ControlMenuItem_Action();
    bool DescriptionMenuItem_Action();
    bool IntervalsMenuItem_Action();
    bool PostTestMenuItem_Action();

  private:
    const ui::WindowServices services_;
};

// The running application object; null before it is made.
HandleAboutMenu* App();

}  // namespace kelvara
