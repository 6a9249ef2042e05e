#include "Startup.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include "HandleAboutMenu.h"
#include "WindowAccessors.h"

namespace kelvara {

Startup::Startup(int& argc, char** argv) : argc_(argc), argv_(argv) {}

Startup::~Startup() {
    CloseWindows();
}

int Startup::Run() {
    _EarlyStartup();
    _LateStartup();
    const int status = app_->exec();
    CloseWindows();
    return status;
}

void Startup::_EarlyStartup() {
    // Qt 6 always scales for high-resolution displays; pass fractional scale
    // factors through so the fixed layouts keep their proportions.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    _NewAppInstance();
    _ApplicationAddMenuHandlers();
}

void Startup::_NewAppInstance() {
    app_ = std::make_unique<HandleAboutMenu>(argc_, argv_);
    app_->SetVersionData();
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
}

void Startup::_ApplicationAddMenuHandlers() {
    // The application object's menu handlers are registered here once the
    // program has its menu bar.
}

void Startup::_LateStartup() {
    _MakeDefaultView();
}

void Startup::_MakeDefaultView() {
    AboutWnd();
}

// The windows go before the application object does.
void Startup::CloseWindows() {
    if (!app_) {
        return;
    }
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        windows.append(window);
    }
    for (const QPointer<QWidget>& window : windows) {
        delete window.data();
    }
}

}  // namespace kelvara
