/*
 * Builds the Control window: a fixed-size content area holding four count cells in a drawn grid,
 * five total labels, hint labels, two pictures, three buttons and an editable results area, all at
 * fixed design positions. Typing in a cell is filtered through EditFlda_KeyDown, and any change to
 * a cell empties the results. Calculate hands the window and the shared CalculationStore's state
 * to RunCalculateCommand and, when a report was appended, records its table as reported; Clear
 * empties cells, totals and results. Activating the window hides the About window, and an accepted
 * close ends the application.
 */
#include "kelvara/ui/ControlWnd.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTextEdit>

#include "CalculateCommand.h"
#include "kelvara/menu/Menu.h"
#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/CalculationStore.h"
#include "kelvara/ui/CellField.h"
#include "kelvara/ui/DescriptionWnd.h"
#include "kelvara/ui/DesignFont.h"
#include "kelvara/ui/GridHints.h"
#include "kelvara/ui/GridLine.h"
#include "kelvara/ui/PictureCache.h"
#include "kelvara/ui/PictureCanvas.h"
#include "kelvara/ui/TotalFit.h"
#include "kelvara/ui/UserSeams.h"
#include "kelvara/ui/WidgetColours.h"
#include "kelvara/ui/WindowAccessors.h"

namespace kelvara::ui {

namespace {

const QColor kGridGrey{136, 136, 136};
const QColor kTotalBlue{91, 135, 242};
const QColor kHintOrange{255, 117, 24};
const QColor kCreditBlue{0, 0, 255};

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kCentred = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

}  // namespace

// Shared by the Calculate command and ClearBtn_Action, so totals are always set with this one font
// through ShowTotal.
QFont ControlWnd::TotalFont() {
    return DesignFont(FontFace::Courier, 10);
}

ControlWnd::ControlWnd(const WindowServices& services, QWidget* parent)
    : QMainWindow(parent), services_(services) {
    Layout();
    CreateControls();
    // Needs resultsFld_ and the store, so it must follow CreateControls; show comes last so the
    // window appears complete.
    OfferIntervalsCommand();
    show();
}

// Qt deletes the controls only after this destructor has run, and a cell
// that holds the focus then loses it: by that time the window is a plain
// QWidget, so the cells' handlers must no longer reach it.
ControlWnd::~ControlWnd() {
    // disconnect(this) drops every connection from the cell to this window, including the lambdas
    // connected with this window as context.
    for (CellField* field : {editFlda_, editFldb_, editFldc_, editFldd_}) {
        if (field) {
            field->disconnect(this);
        }
    }
}

// Runs before any control exists; CreateControls then places everything inside content_.
void ControlWnd::Layout() {
    // The name marks the open Control window; closeEvent clears it once a close is accepted.
    setObjectName(QLatin1String(kWindowName));
    // The window is deleted once closed, which runs the destructor above.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Control"));
    // A document window that can be minimised and closed, but not maximised.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    // The controls sit at fixed positions in a content area of fixed size;
    // the window takes whatever height a menu bar adds above it.
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("ControlContent"));
    content_->setFixedSize(kContentWidth, kContentHeight);
    content_->setAutoFillBackground(true);
    SetLabelColours(content_, kBlack, kWhite);
    setCentralWidget(content_);
    // Fixes the window at its layout's size hint, the content plus any menu bar, so the user
    // cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // No bar of its own: it shows the application's.
    Menu::Shared().ShowIn(this);
}

// Creation order sets stacking: later children of content_ are drawn above earlier ones, so white
// lines cover grey ones and the opaque hint labels cover the column totals they overlap.
void ControlWnd::CreateControls() {
    // Design pixels: columns at x 205 and 283, rows at y 122 and 156, each cell 52 by 18, inside
    // the grid the lines below draw.
    editFlda_ = MakeCellField("EditFlda", {205, 122, 52, 18},
                              tr("Cell a: test positive, disorder present"));
    editFldb_ =
        MakeCellField("EditFldb", {283, 122, 52, 18}, tr("Cell b: test positive, disorder absent"));
    editFldc_ = MakeCellField("EditFldc", {205, 156, 52, 18},
                              tr("Cell c: test negative, disorder present"));
    editFldd_ =
        MakeCellField("EditFldd", {283, 156, 52, 18}, tr("Cell d: test negative, disorder absent"));
    for (CellField* field : {editFlda_, editFldb_, editFldc_, editFldd_}) {
        ConnectCellField(field);
    }

    // The grid spans x 193 to 347 and y 114 to 182, divided at x 270 and y 148.
    line1_ = MakeLine("Line1", {193, 114}, {346, 114}, kGridGrey, tr("Grid top edge"));
    line2_ = MakeLine("Line2", {193, 182}, {346, 182}, kGridGrey, tr("Grid bottom edge"));
    line4_ = MakeLine("Line4", {193, 114}, {193, 181}, kGridGrey, tr("Grid left edge"));
    line3_ = MakeLine("Line3", {347, 114}, {347, 181}, kGridGrey, tr("Grid right edge"));
    line5_ = MakeLine("Line5", {270, 114}, {270, 181}, kGridGrey, tr("Grid column divider"));
    line6_ = MakeLine("Line6", {193, 148}, {346, 148}, kGridGrey, tr("Grid row divider"));

    clearBtn_ = MakeButton("ClearBtn", {388, 598, 70, 22}, tr("Clear"));
    calculateBtn_ = MakeButton("CalculateBtn", {40, 598, 80, 22}, tr("Calculate"));
    connect(clearBtn_, &QPushButton::clicked, this, &ControlWnd::ClearBtn_Action);
    connect(calculateBtn_, &QPushButton::clicked, this, &ControlWnd::CalculateBtn_Action);
    // Of the three default buttons, Return in a cell field presses Calculate;
    // a focused button takes Return itself.
    calculateBtn_->setDefault(true);

    // The white lines lie one pixel above or left of a grey line and are
    // drawn over it, which leaves the grid's lines one pixel wide.
    line7_ = MakeLine("Line7", {193, 181}, {345, 181}, kWhite, tr("Grid bottom edge highlight"));
    line8_ = MakeLine("Line8", {346, 114}, {346, 181}, kWhite, tr("Grid right edge highlight"));
    line9_ = MakeLine("Line9", {192, 114}, {192, 181}, kWhite, tr("Grid left edge highlight"));
    line10_ = MakeLine("Line10", {193, 113}, {346, 113}, kWhite, tr("Grid top edge highlight"));
    line11_ = MakeLine("Line11", {194, 147}, {345, 147}, kWhite, tr("Grid row divider highlight"));
    line12_ =
        MakeLine("Line12", {269, 114}, {269, 181}, kWhite, tr("Grid column divider highlight"));

    // Editable rich text: the report is appended into it, the user may edit it, and Print takes it
    // as it stands; any change that empties it drops the reported calculation through
    // ResultsFld_TextChange.
    resultsFld_ = new QTextEdit(content_);
    resultsFld_->setObjectName(QStringLiteral("ResultsFld"));
    resultsFld_->setGeometry(40, 213, 420, 365);
    resultsFld_->setFont(DesignFont(FontFace::Courier, 10.5));
    resultsFld_->setAcceptRichText(true);
    resultsFld_->setReadOnly(false);
    // Tab leaves the area instead of inserting a tab, keeping the chain set in SetTabOrder.
    resultsFld_->setTabChangesFocus(true);
    resultsFld_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resultsFld_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    resultsFld_->setFrameShape(QFrame::StyledPanel);
    resultsFld_->setFocusPolicy(Qt::StrongFocus);
    SetEditorColours(resultsFld_, kBlack, kWhite);
    HideSelectionWhenInactive(resultsFld_);
    resultsFld_->setAccessibleName(tr("Results report"));

    canvas1_ =
        MakeCanvas("Canvas1", {66, 5, 374, 46}, Kelvara(services_.pictures), tr("Kelvara banner"));

    // Totals start empty; Calculate fills them and Clear empties them, both through ShowTotal.
    const QFont totalFont = TotalFont();
    row1_ = MakeLabel("Row1", {351, 122, 40, 18}, QString(), totalFont, kTotalBlue, kRight,
                      tr("Row 1 total"));
    row2_ = MakeLabel("Row2", {351, 156, 40, 18}, QString(), totalFont, kTotalBlue, kRight,
                      tr("Row 2 total"));
    column1_ = MakeLabel("Column1", {210, 181, 40, 18}, QString(), totalFont, kTotalBlue, kCentred,
                         tr("Column 1 total"));
    column2_ = MakeLabel("Column2", {290, 180, 40, 18}, QString(), totalFont, kTotalBlue, kCentred,
                         tr("Column 2 total"));
    total1_ = MakeLabel("Total1", {350, 180, 40, 18}, QString(), totalFont, kTotalBlue, kRight,
                        tr("Grand total"));

    printBtn_ = MakeButton("PrintBtn", {213, 598, 70, 22}, tr("Print"));
    connect(printBtn_, &QPushButton::clicked, this, &ControlWnd::PrintBtn_Action);

    const QFont headingFont = DesignFont(FontFace::System, 14, true);
    const QFont captionFont = DesignFont(FontFace::System, 12);
    // These six caption texts are also printed on the report page, in this order.
    disorderTxt_ = MakeLabel("DisorderTxt", {239, 68, 66, 20}, tr("Disorder"), headingFont, kBlack,
                             kLeft, tr("Disorder, columns of the grid"));
    presentTxt_ = MakeLabel("PresentTxt", {205, 96, 54, 19}, tr("Present"), captionFont, kBlack,
                            kLeft, tr("Disorder present, left column"));
    absentTxt_ = MakeLabel("AbsentTxt", {288, 95, 49, 20}, tr("Absent"), captionFont, kBlack, kLeft,
                           tr("Disorder absent, right column"));
    testTxt_ = MakeLabel("TestTxt", {78, 137, 34, 19}, tr("Test"), headingFont, kBlack, kLeft,
                         tr("Test, rows of the grid"));
    positiveTxt_ = MakeLabel("PositiveTxt", {130, 122, 54, 20}, tr("Positive"), captionFont, kBlack,
                             kLeft, tr("Test positive, top row"));
    negativeTxt_ = MakeLabel("NegativeTxt", {124, 155, 62, 20}, tr("Negative"), captionFont, kBlack,
                             kLeft, tr("Test negative, bottom row"));

    // A press on this picture brings the description window to the front through
    // Canvas2_MouseDown.
    canvas2_ = MakeCanvas("Canvas2", {445, 182, 19, 30}, Question36(services_.pictures),
                          tr("Open the description of the statistics"));
    connect(canvas2_, &PictureCanvas::mousePressed, this, &ControlWnd::Canvas2_MouseDown);

    const QFont hintFont = DesignFont(FontFace::System, 11);
    // Each hint sits beside its cell and starts hidden; GridHints shows it on mouse enter and
    // hides it on mouse exit or lost focus, and Calculate hides all four.
    tPtext_ = MakeLabel("TPtext", {198, 86, 100, 16}, tr("True positive"), hintFont, kHintOrange,
                        kLeft, tr("True positive (cell a)"));
    tNtext_ = MakeLabel("TNtext", {274, 189, 100, 16}, tr("True negative"), hintFont, kHintOrange,
                        kLeft, tr("True negative (cell d)"));
    fNtext_ = MakeLabel("FNtext", {192, 189, 100, 16}, tr("False negative"), hintFont, kHintOrange,
                        kLeft, tr("False negative (cell c)"));
    fPtext_ = MakeLabel("FPtext", {274, 86, 100, 16}, tr("False positive"), hintFont, kHintOrange,
                        kLeft, tr("False positive (cell b)"));
    for (QLabel* hint : {tPtext_, tNtext_, fNtext_, fPtext_}) {
        hint->hide();
    }
    // Pairs cell a with true positive, b with false positive, c with false negative and d with
    // true negative; the cell handlers test hints_ for null because it is made only after they are
    // connected.
    hints_ = new GridHints(
        {{{editFlda_, tPtext_}, {editFldb_, fPtext_}, {editFldc_, fNtext_}, {editFldd_, tNtext_}}},
        this);

    const QString credit = tr("Diagnostic efficiency statistics by the Kelvara developers");
    cText_ = MakeLabel("cText", {66, 36, 350, 20}, credit, DesignFont(FontFace::System, 9),
                       kCreditBlue, kCentred, credit);

    SetTabOrder();
}

void ControlWnd::SetTabOrder() {
    QWidget* const order[] = {editFlda_, editFldb_,     editFldc_,   editFldd_,
                              clearBtn_, calculateBtn_, resultsFld_, printBtn_};
    // Chains each widget to the next: cells a to d, Clear, Calculate, the results area, then
    // Print.
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
}

// In the order the window connects them: lost focus, mouse exit, mouse enter, key down, text
// change. Return in a cell presses Calculate.
void ControlWnd::ConnectCellField(CellField* field) {
    connect(field, &CellField::focusLost, this, [this, field] {
        if (hints_) {
            hints_->LostFocus(field);
        }
    });
    connect(field, &CellField::mouseExited, this, [this, field] {
        if (hints_) {
            hints_->MouseExit(field);
        }
    });
    connect(field, &CellField::mouseEntered, this, [this, field] {
        if (hints_) {
            hints_->MouseEnter(field);
        }
    });
    // All four cells share EditFlda_KeyDown and EditFlda_TextChange.
    field->SetKeyDownFilter([this](const QString& key) { return EditFlda_KeyDown(key); });
    connect(field, &QLineEdit::textChanged, this, &ControlWnd::EditFlda_TextChange);
    // The lambda reads calculateBtn_ only when Return is pressed, so the button, made after this
    // connection, exists by then.
    connect(field, &QLineEdit::returnPressed, this, [this] { calculateBtn_->click(); });
}

CellField* ControlWnd::MakeCellField(const char* name, const QRect& geometry,
                                     const QString& accessible) {
    // Every control is parented to content_, so its geometry is in that area's fixed coordinates.
    auto* field = new CellField(content_);
    field->setObjectName(QLatin1String(name));
    field->setGeometry(geometry);
    field->setFont(DesignFont(FontFace::Courier, 12));
    field->setAccessibleName(accessible);
    return field;
}

GridLine* ControlWnd::MakeLine(const char* name, QPoint from, QPoint to, const QColor& colour,
                               const QString& accessible) {
    auto* line = new GridLine(from, to, colour, content_);
    line->setObjectName(QLatin1String(name));
    line->setAccessibleName(accessible);
    return line;
}

QPushButton* ControlWnd::MakeButton(const char* name, const QRect& geometry,
                                    const QString& caption) {
    auto* button = new QPushButton(caption, content_);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setFont(DesignFont(FontFace::System, 12));
    button->setAutoDefault(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAccessibleName(caption);
    return button;
}

QLabel* ControlWnd::MakeLabel(const char* name, const QRect& geometry, const QString& text,
                              const QFont& font, const QColor& colour, Qt::Alignment alignment,
                              const QString& accessible) {
    auto* label = new QLabel(text, content_);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    // The font is fitted once to the text given here and the label's width; totals, created empty,
    // are later set through ShowTotal, which is handed the unfitted TotalFont.
    label->setFont(CondensedToFit(font, text, geometry.width()));
    label->setAlignment(alignment);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setFocusPolicy(Qt::NoFocus);
    // Opaque: a shown label covers whatever lies under it.
    label->setAutoFillBackground(true);
    SetLabelColours(label, colour, kWhite);
    label->setAccessibleName(accessible);
    return label;
}

PictureCanvas* ControlWnd::MakeCanvas(const char* name, const QRect& geometry,
                                      const QPixmap& picture, const QString& accessible) {
    auto* canvas = new PictureCanvas(content_);
    canvas->SetBackdrop(picture);
    canvas->setObjectName(QLatin1String(name));
    canvas->setGeometry(geometry);
    canvas->setAccessibleName(accessible);
    return canvas;
}

// Returns true to swallow the key: a refused key beeps and never reaches the cell, while digits,
// control keys and Ctrl shortcuts pass through.
bool ControlWnd::EditFlda_KeyDown(const QString& key) {
    if (!CellField::RefusesKey(key)) {
        return false;
    }
    services_.seams.Beeper().Beep();
    return true;
}

// Any cell text change, typed or set by Clear, empties the results area; the null check covers a
// change before that area exists.
void ControlWnd::EditFlda_TextChange() {
    if (resultsFld_) {
        resultsFld_->clear();
    }
}

// Brings the description window to the front wherever the press lands; the point is ignored.
bool ControlWnd::Canvas2_MouseDown(QPoint) {
    kelvara::ShowInFront(DescriptionWindow(services_));
    return false;
}

// The command changes the store's state in place; only a run that appended a report records its
// table, so a stopped run leaves the previously reported table.
void ControlWnd::CalculateBtn_Action() {
    CalculationStore& store = services_.store;
    if (RunCalculateCommand(*this, store.State(), services_.seams.MessageBox())) {
        store.SetReportedTable(store.State().table);
    }
}

void ControlWnd::ClearBtn_Action() {
    // Each assignment that changes a cell runs EditFlda_TextChange.
    for (CellField* field : {editFlda_, editFldb_, editFldc_, editFldd_}) {
        field->setText(QString());
    }
    // Empties the five totals through ShowTotal, the same path Calculate uses to fill them.
    for (QLabel* total : {row1_, row2_, column1_, column2_, total1_}) {
        ShowTotal(*total, TotalFont(), QString());
    }
    // If the area held text, clearing it also drops the reported calculation through
    // ResultsFld_TextChange.
    resultsFld_->clear();
    // Focus returns to cell a, ready for new counts.
    editFlda_->setFocus(Qt::OtherFocusReason);
}

void ControlWnd::Event_Activate() {
    AboutWindow(services_)->hide();
}

void ControlWnd::Event_Close() {
    // Ends the main event loop with status 0.
    QCoreApplication::exit(0);
}

// Watches only WindowActivate and always passes every event on to QMainWindow.
bool ControlWnd::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        Event_Activate();
    }
    return QMainWindow::event(event);
}

// The base handler runs first, so only an accepted close clears the name and ends the application;
// an ignored close leaves both.
void ControlWnd::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        setObjectName(QString());  // no longer the open Control window
        Event_Close();
    }
}

}  // namespace kelvara::ui
