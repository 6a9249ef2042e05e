// One entry cell of the Control window's 2 x 2 grid: a short, centred,
// plain-text field for a count. It holds at most six characters, typed or
// pasted (QLineEdit's maximum length cuts a longer paste). Each key pressed in
// it goes first through the key-down filter the window sets.
#pragma once

#include <QLineEdit>

#include <functional>

class QKeyEvent;

namespace kelvara::ui {

class CellField : public QLineEdit {
    Q_OBJECT

  public:
    static constexpr int kMaxCharacters = 6;

    // Sees each key pressed in the field as the text it types (empty for keys
    // that type nothing) and returns true to consume the key before the field
    // handles it.
    using KeyDownFilter = std::function<bool(const QString& key)>;

    // The key filter's rule: a key text that is a decimal digit
    // ("0" to "9" in text order), or whose first character is a control
    // character (below 32, or 127), is let through; any other is refused.
    // The empty text (a key that types nothing) is let through.
    static bool RefusesKey(const QString& key);

    // The text a key press stands for, as the filter sees it: the text the
    // key types, or the empty text for a shortcut (a key pressed with Ctrl,
    // or Ctrl and Shift, which a QLineEdit never enters as text).
    static QString KeyText(const QKeyEvent& event);

    explicit CellField(QWidget* parent = nullptr);

    void SetKeyDownFilter(KeyDownFilter filter);

  signals:
    void mouseEntered();
    void mouseExited();
    void focusLost();

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    KeyDownFilter keyDownFilter_;
};

}  // namespace kelvara::ui
