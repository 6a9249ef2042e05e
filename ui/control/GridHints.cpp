/*
 * Pairs four cell fields with hint labels: a field's hint shows while the mouse is over it and
 * hides when the mouse leaves or the field loses focus. HideAll hides any four labels it is given,
 * paired or not.
 */
#include "kelvara/ui/GridHints.h"

#include <QLabel>

namespace kelvara::ui {

GridHints::GridHints(const std::array<Pair, 4>& pairs, QObject* parent)
    : QObject(parent), pairs_(pairs) {
    setObjectName(QStringLiteral("GridHints"));
}

void GridHints::MouseEnter(const CellField* field) {
    if (QLabel* hint = HintOf(field)) {
        hint->setVisible(true);
    }
}

// Mouse exit does exactly what lost focus does.
void GridHints::MouseExit(const CellField* field) {
    LostFocus(field);
}

void GridHints::LostFocus(const CellField* field) {
    if (QLabel* hint = HintOf(field)) {
        hint->setVisible(false);
    }
}

void GridHints::HideAll(const std::array<QLabel*, 4>& hints) {
    for (QLabel* hint : hints) {
        hint->setVisible(false);
    }
}

// A field not among the pairs gets null, so its events change nothing.
QLabel* GridHints::HintOf(const CellField* field) const {
    for (const Pair& pair : pairs_) {
        if (pair.field == field) {
            return pair.hint;
        }
    }
    return nullptr;
}

}  // namespace kelvara::ui
