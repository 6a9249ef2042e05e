// Small pieces the tool windows (pooling, ROC analysis) build alike.
#pragma once

#include <QString>
#include <QStringList>

class QPushButton;
class QWidget;

namespace kelvara::ui {

// A push button with its object name, its name for the screen reader and its
// tooltip.
QPushButton* NewButton(QWidget* parent, const QString& text, const QString& name,
                       const QString& accessible, const QString& tip);

// The file dialogs' filters of a CSV file: CSV, text, any file.
QStringList CsvFileFilters();

}  // namespace kelvara::ui
