// The values the Calculate command keeps for the whole run: the table last
// read, Z and Prob. They live in one small object that start-up makes, zero,
// and keeps for the whole run; the windows receive it where they are made.
//
// Beside them it keeps the table of the report the results area shows: set
// by a Calculate that appended a report, dropped when the area is emptied
// (a cell changed, Clear). The intervals window follows it.
#pragma once

#include <QObject>

#include <optional>

#include "kelvara/contingency_table.h"
#include "kelvara/report.h"

namespace kelvara::ui {

class CalculationStore : public QObject {
    Q_OBJECT

  public:
    explicit CalculationStore(QObject* parent = nullptr);

    CalculationState& State() { return state_; }
    const CalculationState& State() const { return state_; }

    // The table of the last Calculate that appended a report, while the
    // results area still holds it; nothing otherwise.
    const std::optional<ContingencyTable>& ReportedTable() const { return reportedTable_; }
    // Sets or drops it; reportedTableChanged follows every call that sets a
    // table, and every call that drops one that was there.
    void SetReportedTable(const std::optional<ContingencyTable>& table);

  signals:
    void reportedTableChanged();

  private:
    CalculationState state_;
    std::optional<ContingencyTable> reportedTable_;
};

}  // namespace kelvara::ui
