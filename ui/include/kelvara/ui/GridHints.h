// The hover hints of the Control window's grid: each cell field is
// paired with a hint label that names the cell's meaning. The pointer entering
// the field shows the label; the pointer leaving it, or the field losing the
// keyboard focus, hides it. Getting the focus shows nothing.
#pragma once

#include <QObject>

#include <array>

class QLabel;

namespace kelvara::ui {

class CellField;

class GridHints : public QObject {
    Q_OBJECT

  public:
    struct Pair {
        CellField* field;
        QLabel* hint;
    };

    // The window connects each field's lost-focus, mouse-exit and
    // mouse-enter events to the handlers below.
    GridHints(const std::array<Pair, 4>& pairs, QObject* parent);

    // The handlers: the field's hint shown, or hidden.
    void MouseEnter(const CellField* field);
    void MouseExit(const CellField* field);
    void LostFocus(const CellField* field);

    // Hides the four hints in the given order of their labels.
    static void HideAll(const std::array<QLabel*, 4>& hints);

  private:
    QLabel* HintOf(const CellField* field) const;

    std::array<Pair, 4> pairs_;
};

}  // namespace kelvara::ui
