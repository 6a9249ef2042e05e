/*
 * Keeps the contingency table last reported in one store, found among the application object's
 * direct children by a fixed object name, and emits reportedTableChanged when the table changes.
 */
#include "kelvara/ui/CalculationStore.h"

#include <QCoreApplication>

namespace kelvara::ui {

namespace {
constexpr char kStoreName[] = "kelvara.CalculationStore";
}

CalculationStore& CalculationStore::OfApplication() {
    QCoreApplication* app = QCoreApplication::instance();
    Q_ASSERT(app);
    auto* store =
        app->findChild<CalculationStore*>(QLatin1String(kStoreName), Qt::FindDirectChildrenOnly);
    if (!store) {
        store = new CalculationStore(app);
    }
    return *store;
}

CalculationStore::CalculationStore(QObject* parent) : QObject(parent) {
    setObjectName(QLatin1String(kStoreName));
}

void CalculationStore::SetReportedTable(const std::optional<ContingencyTable>& table) {
    // Clearing a store that is already empty emits nothing; every other call assigns and emits,
    // even when the new table equals the old one.
    if (!table && !reportedTable_) {
        return;
    }
    reportedTable_ = table;
    emit reportedTableChanged();
}

}  // namespace kelvara::ui
