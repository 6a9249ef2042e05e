// The description window: the program's help text, which explains every
// statistic of the report, in an editable text area that follows the
// window's size. Edits are not kept; a window opened anew shows the stored
// text again.
#pragma once

#include <QMainWindow>

#include "kelvara/ui/WindowServices.h"

class QAction;
class QTextEdit;

namespace kelvara::ui {

class EdgeAnchors;

class DescriptionWnd : public QMainWindow {
    Q_OBJECT

  public:
    static constexpr char kWindowName[] = "DescriptionWnd.DescriptionWnd";
    static constexpr int kContentWidth = 500;
    static constexpr int kContentHeight = 640;
    static constexpr int kMinimumContentSide = 64;

    // The help text as stored in the resources, with its CR LF line ends
    // turned into plain line breaks; empty when it cannot be read.
    static QString HelpText();

    // Builds the window and shows it. Reach it through
    // kelvara::DescriptionWindow().
    explicit DescriptionWnd(const WindowServices& services, QWidget* parent = nullptr);

    QTextEdit* DescribeFld() const { return describeFld_; }
    QTextEdit* DescribeFld2() const { return describeFld2_; }

    // Runs once, after the controls exist: makes the title line bold.
    void Event_Open();
    // The window became the active window: the keyboard goes to the help
    // text people see, unless it is there already.
    void Event_Activate();

    // The print command, Ctrl+P or "Print…" in the help text's context menu
    // (its row in the command table): prints the help text on one page.
    // Returns false in every case.
    bool Print_Action();

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void Layout();
    void CreateControls();
    void OfferPrintCommand();
    void DescribeFld2_ContextMenu(const QPoint& position);
    void ApplyContentSize();
    QTextEdit* MakeTextArea(const char* name, const QRect& geometry, const QFont& font,
                            bool readOnly, const QString& text);

    const WindowServices services_;
    EdgeAnchors* anchors_ = nullptr;
    QTextEdit* describeFld_ = nullptr;
    QTextEdit* describeFld2_ = nullptr;
    QAction* printAction_ = nullptr;
};

}  // namespace kelvara::ui
