// One entry cell of the Control window's 2 x 2 grid: a short, centred,
// plain-text field for a count.
#pragma once

#include <QLineEdit>

#include <functional>

namespace kelvara::ui {

class CellField : public QLineEdit {
    Q_OBJECT

public:
    static constexpr int kMaxCharacters = 6;

    // Sees each key pressed in the field as the text it types (empty for keys
    // that type nothing) and returns true to consume the key before the field
    // handles it.
    using KeyDownFilter = std::function<bool(const QString& key)>;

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
