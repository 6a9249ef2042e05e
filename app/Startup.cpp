#include "Startup.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include "Application.h"
#include "kelvara/menu/Menu.h"
#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/CalculationStore.h"
#include "kelvara/ui/Commands.h"
#include "kelvara/ui/IntervalSettings.h"
#include "kelvara/ui/PictureCache.h"
#include "kelvara/ui/UserSeams.h"
#include "kelvara/ui/WindowAccessors.h"

namespace kelvara {

Startup::Startup(int& argc, char** argv) : argc_(argc), argv_(argv) {}

Startup::~Startup() {
    CloseWindows();
}

int Startup::Run() {
    EarlyStartup();
    LateStartup();
    const int status = app_->exec();
    CloseWindows();
    return status;
}

void Startup::EarlyStartup() {
    // Qt 6 always scales for high-resolution displays; pass fractional scale
    // factors through so the fixed layouts keep their proportions.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    NewAppInstance();
}

ui::WindowServices Startup::Services() const {
    return {*store_, *seams_, *pictures_, *analysis_};
}

void Startup::NewAppInstance() {
    // What the windows share for the whole run: plain objects that need no
    // application object yet, so the application object can receive them.
    store_ = std::make_unique<ui::CalculationStore>();
    seams_ = std::make_unique<ui::UserSeams>();
    pictures_ = std::make_unique<ui::PictureCache>();
    analysis_ = std::make_unique<ui::AnalysisSettings>();
    app_ = std::make_unique<Application>(argc_, argv_, Services());
    app_->SetVersionData();
    // The user's settings are found by the application's name.
    analysis_->Load(ui::UserSettings());
    // The program ends when the Control window closes or on Quit, not when
    // the last visible window goes away.
    app_->setQuitOnLastWindowClosed(false);

    // Sizes up to 64 pixels: Qt hands every size to the window system with
    // each window, and larger ones cost start-up time (desktops take large
    // icons from the installed icon theme).
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    }
    app_->setWindowIcon(icon);

    // The shared menu bar, built from the command table: each main window
    // shows it in a bar of its own, and its commands open the windows with
    // the application object's services. The intervals item names the
    // chosen level.
    Menu& menu = Menu::Build(ui::ProgramCommands(), app_->Services());
    QObject::connect(analysis_.get(), &ui::AnalysisSettings::changed, &menu,
                     &Menu::UpdateCaptions);
}

void Startup::LateStartup() {
    MakeDefaultView();
}

void Startup::MakeDefaultView() {
    AboutWindow(Services());
}

// The windows go before the application object does. The popups of the
// shared menu bar stay: they go with the bar, just before the application
// object.
void Startup::CloseWindows() {
    if (!app_) {
        return;
    }
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!Menu::Exists() || !Menu::Shared().IsSharedPopup(window)) {
            windows.append(window);
        }
    }
    for (const QPointer<QWidget>& window : windows) {
        delete window.data();
    }
}

}  // namespace kelvara
