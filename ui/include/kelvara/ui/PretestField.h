// The field where the user types a pre-test probability in percent ("12",
// "12%", "0.5%"), as the post-test windows have it: its name for tests and
// screen readers, its tooltip, and the reading of its text.
#pragma once

#include <QLineEdit>

#include "kelvara/posttest.h"

namespace kelvara::ui {

class PretestField : public QLineEdit {
    Q_OBJECT

  public:
    // `tip` says where the probability comes from when none is typed.
    PretestField(const QString& tip, QWidget* parent);

    // A text of the field read as a probability in percent, and the message
    // when it is not one.
    static PretestReading Read(const QString& text);
    // Shows a probability as the field writes it.
    void ShowProbability(double probability);
};

}  // namespace kelvara::ui
