// The values the Calculate command keeps for the whole run (Overview, "How
// the subsystems meet"): the table last read, Z and Prob. They live in one
// small object that the application object owns, a named child of it like the
// picture cache, created zero on first use and kept until the process ends.
#pragma once

#include <QObject>

#include "kelvara/report.h"

namespace kelvara::ui {

class CalculationStore : public QObject {
    Q_OBJECT

public:
    // The store of the running application, made on first use.
    static CalculationStore& OfApplication();

    explicit CalculationStore(QObject* parent = nullptr);

    CalculationState& State() { return state_; }
    const CalculationState& State() const { return state_; }

private:
    CalculationState state_;
};

}  // namespace kelvara::ui
