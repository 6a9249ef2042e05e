/*
 * A frameless, fixed-size startup and about panel, centred on the primary screen, showing a
 * banner, an emblem and a notice line. A single-shot timer, any key or any mouse press steps
 * aside: the about window is hidden and the Control window is brought to the front. Closing is
 * turned into hiding, so the panel stays alive and the accessor finds it again by name.
 */
#include "kelvara/ui/AboutWnd.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include "kelvara/report.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/DesignFont.h"
#include "kelvara/ui/PictureCache.h"
#include "kelvara/ui/PictureCanvas.h"
#include "kelvara/ui/WidgetColours.h"
#include "kelvara/ui/WindowAccessors.h"

namespace kelvara::ui {

namespace {
const QColor kNoticeNavy{0, 0, 128};
}

AboutWnd::AboutWnd(const WindowServices& services, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint), services_(services) {
    Layout();
    CreateControls();
    show();
}

void AboutWnd::Layout() {
    setObjectName(QLatin1String(kWindowName));
    setWindowTitle(QString());
    setWindowModality(Qt::NonModal);
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    SetLabelColours(this, kBlack, kWhite);
    setFocusPolicy(Qt::StrongFocus);

    // With no primary screen, the window keeps its default position. Otherwise its frame is
    // centred on the screen: a window 400 wide on a screen 1920 wide, at origin 0, gets x = 760.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }
}

void AboutWnd::CreateControls() {
    canvas1_ = new PictureCanvas(this);
    canvas1_->SetBackdrop(Kelvara(services_.pictures));
    canvas1_->setObjectName(QStringLiteral("Canvas1"));
    canvas1_->setGeometry(24, 20, 379, 52);
    canvas1_->setAccessibleName(tr("Kelvara banner"));

    const QString notice = QString::fromUtf8(kNoticeLine.data(), qsizetype(kNoticeLine.size()));
    staticText5_ = new QLabel(notice, this);
    staticText5_->setObjectName(QStringLiteral("StaticText5"));
    staticText5_->setGeometry(2, 338, 422, 16);
    staticText5_->setFont(DesignFont(FontFace::Times, 12));
    staticText5_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    staticText5_->setTextFormat(Qt::PlainText);
    staticText5_->setWordWrap(false);
    staticText5_->setTextInteractionFlags(Qt::NoTextInteraction);
    staticText5_->setAutoFillBackground(true);
    SetLabelColours(staticText5_, kNoticeNavy, kWhite);
    staticText5_->setAccessibleName(notice);

    canvas2_ = new PictureCanvas(this);
    canvas2_->SetBackdrop(YesNoMedium(services_.pictures));
    canvas2_->setObjectName(QStringLiteral("Canvas2"));
    canvas2_->setGeometry(124, 108, 178, 178);
    canvas2_->setAccessibleName(tr("Kelvara emblem"));

    // The timer is a child of the window and starts at once; when it fires after
    // kStartupScreenMilliseconds, StepAside runs.
    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setSingleShot(true);
    timer1_->setInterval(kStartupScreenMilliseconds);
    connect(timer1_, &QTimer::timeout, this, &AboutWnd::Timer1_Action);
    timer1_->start();
}

// Works through the accessors rather than this pointer, so it hides whichever about window is open
// and builds the Control window if none is.
void AboutWnd::StepAside() {
    AboutWindow(services_)->hide();
    ShowInFront(ControlWindow(services_));
}

void AboutWnd::Timer1_Action() {
    StepAside();
}

// Returning false passes the key on to the base handler after stepping aside.
bool AboutWnd::Event_KeyDown(const QString&) {
    StepAside();
    return false;
}

bool AboutWnd::Event_MouseDown(qint64, qint64) {
    StepAside();
    return false;
}

// The base handler sees the key only when Event_KeyDown returns false, which it always does here.
void AboutWnd::keyPressEvent(QKeyEvent* event) {
    if (!Event_KeyDown(event->text())) {
        QWidget::keyPressEvent(event);
    }
}

// The press position is passed on as whole widget coordinates.
void AboutWnd::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (!Event_MouseDown(at.x(), at.y())) {
        QWidget::mousePressEvent(event);
    }
}

void AboutWnd::closeEvent(QCloseEvent* event) {
    // Never closed, only hidden: it lives as long as the application.
    event->ignore();
    hide();
}

}  // namespace kelvara::ui
