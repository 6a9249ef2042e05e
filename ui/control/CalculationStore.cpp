/*
 * Keeps the last reported table, emitting reportedTableChanged on each set except clearing one
 * already empty.
 */
#include "kelvara/ui/CalculationStore.h"

namespace kelvara::ui {

CalculationStore::CalculationStore(QObject* parent) : QObject(parent) {}

void CalculationStore::SetReportedTable(const std::optional<ContingencyTable>& table) {
    if (!table && !reportedTable_) {
        return;
    }
    reportedTable_ = table;
    emit reportedTableChanged();
}

}  // namespace kelvara::ui
