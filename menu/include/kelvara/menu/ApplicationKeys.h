// The keys that work in every window of the program, menu bar or not, so
// that a window added later has them without doing anything:
//
//   a row's key of every window      F1 (QKeySequence::HelpContents): the
//                                    Window menu's Description command;
//   the quit item's shortcut         Ctrl+Q, in a window without the bar;
//   the menus' mnemonics             Alt+F, Alt+E, Alt+W in a window without
//                                    the bar: the menu opens under the
//                                    window's top-left corner, as from a bar.
//
// A window with the bar has the last two from the bar itself (a second key
// of the same sequence would make both ambiguous, and neither would act).
// The keys are the shared bar's own actions and items: chosen, they go
// through Menu::Choose like a menu choice, with the same enabling and
// effect. Every top-level window that is neither a popup nor modal gets
// them as it is first shown.
#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QAction;
class QWidget;

namespace kelvara {

class Menu;

class ApplicationKeys : public QObject {
    Q_OBJECT

  public:
    explicit ApplicationKeys(Menu& menu);
    ~ApplicationKeys() override;

    // F1: chooses the Description item.
    QAction* HelpAction() const { return help_; }
    // The keys of every window that the command table gives rows, F1 among them.
    const std::vector<QAction*>& EverywhereKeys() const { return everywhere_; }
    // One per top-level menu with a caption and a mnemonic, in bar order.
    const std::vector<QAction*>& MenuOpeners() const { return openers_; }

    // Gives the window its keys; done by itself for each window of the
    // program as it is first shown. True when the window takes them (a
    // top-level window, not a popup, not modal).
    bool InstallIn(QWidget* window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Opens the top-level menu from the window in front.
    void OpenMenu(int index);

    Menu& menu_;
    QAction* help_ = nullptr;
    std::vector<QAction*> everywhere_;
    std::vector<QAction*> openers_;
};

}  // namespace kelvara
