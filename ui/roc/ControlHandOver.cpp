/*
 * Builds a callback that writes ROC counts into the Control window's four cells, brings that
 * window to the front and runs its calculation. The lambda holds its own copy of services.
 */
#include "kelvara/ui/ControlHandOver.h"

#include <QString>

#include "kelvara/ui/CellField.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/WindowAccessors.h"
#include "kelvara/ui/WindowServices.h"

namespace kelvara::ui {

TableHandOver ControlWindowHandOver(const WindowServices& services) {
    return [services](const RocCounts& counts) {
        ControlWnd* control = ControlWindow(services);
        // Each cell's change empties the results area first, as typing does.
        control->EditFlda()->setText(QString::number(counts.a));
        control->EditFldb()->setText(QString::number(counts.b));
        control->EditFldc()->setText(QString::number(counts.c));
        control->EditFldd()->setText(QString::number(counts.d));
        ShowInFront(control);
        // The calculation runs only after all four cells are set, so it sees the whole new table.
        control->CalculateBtn_Action();
    };
}

}  // namespace kelvara::ui
