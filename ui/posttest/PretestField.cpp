/*
 * A line edit for the pre-test probability in percent. Read converts typed text to UTF-8 and
 * parses it on the percent scale. ShowProbability writes a probability back as percent text.
 */
#include "kelvara/ui/PretestField.h"

#include <string>
#include <string_view>

namespace kelvara::ui {

PretestField::PretestField(const QString& tip, QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("PretestFld"));
    setAccessibleName(tr("Pre-test probability in percent"));
    setToolTip(tip);
}

PretestReading PretestField::Read(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return ReadPretest(std::string_view(utf8.constData(), std::size_t(utf8.size())),
                       PretestScale::Percent);
}

void PretestField::ShowProbability(double probability) {
    setText(QString::fromStdString(PretestPercentText(probability)));
}

}  // namespace kelvara::ui
