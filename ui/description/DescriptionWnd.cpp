/*
 * Builds the Description window, a fixed-size content widget holding two text areas at the same
 * spot: an editable Courier field under the help text, which is read from the resources with its
 * version filled in. The constructor's order matters: Layout makes the central widget and anchors
 * that MakeTextArea uses, and CreateControls makes describeFld2_, which OfferPrintCommand and
 * Event_Open then use. Event_Open bolds the help text's first line and focuses it, and each
 * activation returns the focus there. An accepted close clears the window's object name.
 */
#include "kelvara/ui/DescriptionWnd.h"

#include <QCloseEvent>
#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include "kelvara/menu/Menu.h"
#include "kelvara/ui/DesignFont.h"
#include "kelvara/ui/EdgeAnchors.h"
#include "kelvara/ui/WidgetColours.h"
#include "kelvara/version.h"

namespace kelvara::ui {

namespace {

// Leaves only '\n' line ends, so that Event_Open's search for '\n' finds the end of the first
// line.
QString FromCrLf(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

}  // namespace

QString DescriptionWnd::HelpText() {
    QFile file(QStringLiteral(":/help/Description.txt"));
    // A resource that cannot be opened gives an empty help text, in which Event_Open bolds
    // nothing.
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    QString text = FromCrLf(QString::fromUtf8(file.readAll()));
    // Every occurrence of the placeholder is replaced with the version string.
    text.replace(
        QString::fromUtf8(kVersionPlaceholder.data(), qsizetype(kVersionPlaceholder.size())),
        QString::fromUtf8(kVersion.data(), qsizetype(kVersion.size())));
    return text;
}

DescriptionWnd::DescriptionWnd(const WindowServices& services, QWidget* parent)
    : QMainWindow(parent), services_(services) {
    Layout();
    CreateControls();
    OfferPrintCommand();
    Event_Open();
    show();
}

void DescriptionWnd::Layout() {
    Menu::Shared().ShowIn(this);  // before the window's other settings
    setObjectName(QLatin1String(kWindowName));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Description"));
    // A document window with a close button only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("DescriptionContent"));
    setCentralWidget(content);
    anchors_ = new EdgeAnchors(content, QSize(kContentWidth, kContentHeight));
    ApplyContentSize();
}

// The sizes are those of the content area; a menu bar adds its height.
void DescriptionWnd::ApplyContentSize() {
    // With no menu bar the window's size equals the content size; with a bar whose hint is 22
    // high, every height limit grows by 22.
    const int menuHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    setMinimumSize(kMinimumContentSide, kMinimumContentSide + menuHeight);
    setMaximumSize(kContentWidth, kContentHeight + menuHeight);
    resize(kContentWidth, kContentHeight + menuHeight);
}

void DescriptionWnd::CreateControls() {
    describeFld_ = MakeTextArea("DescribeFld", {-1, -1, 500, 641},
                                DesignFont(FontFace::Courier, 10), true, FromCrLf("\r\n"));
    describeFld_->setFocusPolicy(Qt::StrongFocus);
    describeFld_->setAccessibleName(tr("Description"));

    describeFld2_ = MakeTextArea("DescribeFld2", {-1, -1, 500, 640},
                                 DesignFont(FontFace::System, 12), false, HelpText());
    // The first tab stop is the hidden field under it; Tab goes on to the
    // help text, which also takes the focus as the window opens and each
    // time it becomes active, so the keyboard reads what the eye sees.
    describeFld2_->setFocusPolicy(Qt::StrongFocus);
    describeFld2_->setAccessibleName(tr("Description of the statistics"));

    // Tab goes from the Courier field to the help text; setTabChangesFocus below keeps Tab from
    // being typed as text.
    setTabOrder(describeFld_, describeFld2_);
}

QTextEdit* DescriptionWnd::MakeTextArea(const char* name, const QRect& geometry, const QFont& font,
                                        bool readOnly, const QString& text) {
    // Needs the central widget and anchors_ from Layout, so CreateControls must run after it.
    auto* area = new QTextEdit(centralWidget());
    area->setObjectName(QLatin1String(name));
    area->setGeometry(geometry);
    area->setFont(font);
    area->setReadOnly(readOnly);
    // The text is set as plain text; accepting rich text affects only what is pasted or dropped.
    area->setAcceptRichText(true);
    area->setTabChangesFocus(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setLineWrapMode(QTextEdit::WidgetWidth);
    SetEditorColours(area, kBlack, kWhite);
    HideSelectionWhenInactive(area);
    area->setPlainText(text);
    anchors_->Anchor(area);
    return area;
}

void DescriptionWnd::Event_Open() {
    const QString text = describeFld2_->toPlainText();
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    // For "Title\nBody", lineEnd is 5 and the first five characters turn bold; without a line
    // break the whole text is bold, and for empty text nothing is.
    const int titleLength = int(lineEnd < 0 ? text.size() : lineEnd);

    QTextCursor selection(describeFld2_->document());
    selection.setPosition(0);
    selection.setPosition(titleLength, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    selection.mergeCharFormat(bold);
    // Leaves the title selected; the cursor spans positions 0 to titleLength.
    describeFld2_->setTextCursor(selection);
    describeFld2_->setFocus(Qt::OtherFocusReason);
}

void DescriptionWnd::Event_Activate() {
    // Setting the focus only when it is elsewhere leaves an existing focus and cursor untouched.
    if (focusWidget() != describeFld2_) {
        describeFld2_->setFocus(Qt::ActiveWindowFocusReason);
    }
}

bool DescriptionWnd::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    // After Qt has given the window's focus widget back its focus.
    if (event->type() == QEvent::WindowActivate) {
        Event_Activate();
    }
    return handled;
}

void DescriptionWnd::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // Checked after the base handler, so a refused close keeps the window's name.
    if (event->isAccepted()) {
        setObjectName(QString());  // no longer the open description window
    }
}

}  // namespace kelvara::ui
