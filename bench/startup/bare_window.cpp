// The yardstick for kelvara's start-up: the plainest Qt Widgets program that
// shows a window, one QLabel.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Kelvara"));
    label.show();
    return app.exec();
}
