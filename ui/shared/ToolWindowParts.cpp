/*
 * Small builders for tool windows: a push button with object name, accessible name and tool tip
 * set, and the file filters offered for CSV files.
 */
#include "kelvara/ui/ToolWindowParts.h"

#include <QObject>
#include <QPushButton>

namespace kelvara::ui {

QPushButton* NewButton(QWidget* parent, const QString& text, const QString& name,
                       const QString& accessible, const QString& tip) {
    // The parent, when given, owns the button.
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(accessible);
    button->setToolTip(tip);
    return button;
}

QStringList CsvFileFilters() {
    return {QObject::tr("CSV file (*.csv)"), QObject::tr("Text file (*.txt)"),
            QObject::tr("Any file (*)")};
}

}  // namespace kelvara::ui
