// The description window: the program's help text, which explains every
// statistic of the report, in an editable text area that follows the
// window's size. Edits are not kept; a window opened anew shows the stored
// text again.
#pragma once

#include <QMainWindow>

#include "kelvara/ui/WindowServices.h"

class QAction;
class QTextEdit;

namespace kelvara {
class Menu;
class MenuItem;
}  // namespace kelvara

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
    // kelvara::DescriptionWnd().
    explicit DescriptionWnd(const WindowServices& services, QWidget* parent = nullptr);

    QTextEdit* DescribeFld() const { return describeFld_; }
    QTextEdit* DescribeFld2() const { return describeFld2_; }

    // Runs once, after the controls exist: makes the title line bold.
    void Event_Open();
    // The window became the active window: the keyboard goes to the help
    // text people see, unless it is there already.
    void Event_Activate();

    // The print command, Ctrl+P or "Print…" in the help text's context menu:
    // prints the help text on one page. Returns false in every case.
    bool Print_Action();

    // The window's menu bar is the shared Menu. One accessor for
    // each of its entries, looked up by name in this window's bar.
    MenuItem* UntitledMenu3() const;
    MenuItem* UntitledMenu2() const;
    MenuItem* FileQuit() const;
    MenuItem* UntitledMenu8() const;
    MenuItem* UntitledMenu0() const;
    MenuItem* EditUndo() const;
    MenuItem* UntitledMenu1() const;
    MenuItem* EditCut() const;
    MenuItem* EditCopy() const;
    MenuItem* EditPaste() const;
    MenuItem* EditClear() const;
    MenuItem* UntitledMenu7() const;
    MenuItem* WindowMenu() const;
    MenuItem* ControlMenuItem() const;
    MenuItem* DescriptionMenuItem() const;
    MenuItem* AboutMenuItem() const;
    MenuItem* UntitledMenu6() const;
    MenuItem* AboutKelvara() const;
    MenuItem* UntitledMenu5() const;
    MenuItem* IntervalsMenuItem() const;
    MenuItem* PostTestMenuItem() const;
    MenuItem* UntitledMenu4() const;

    // The menu commands (in DescriptionWndMenus.cpp): the handlers
    // this window registers by item name, and the items it enables when in
    // front.
    void AddMenuHandlers();
    void Event_EnableMenuItems();
    bool ControlMenuItem_Action();
    bool AboutMenuItem_Action();

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void ShowMenuBar();
    MenuItem* MenuBarItem(const char* name) const;
    void Layout();
    void CreateControls();
    void OfferPrintCommand();
    void DescribeFld2_ContextMenu(const QPoint& position);
    void ApplyContentSize();
    QTextEdit* MakeTextArea(const char* name, const QRect& geometry, const QFont& font,
                            bool readOnly, const QString& text);

    const WindowServices services_;
    Menu* menuBar_ = nullptr;
    EdgeAnchors* anchors_ = nullptr;
    QTextEdit* describeFld_ = nullptr;
    QTextEdit* describeFld2_ = nullptr;
    QAction* printAction_ = nullptr;
};

}  // namespace kelvara::ui
