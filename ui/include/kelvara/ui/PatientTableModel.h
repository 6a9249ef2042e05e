// The ROC window's table of patients as a Qt table model: a column per name
// of the header and a row per line after it (blank lines too, so that the
// row numbers shown are the lines' numbers, the header being line 1 of a
// file that begins with it), each cell the field as written. Lines the
// analysis could not read are tinted, their faulty cell more, with the
// reader's message in the tooltip. Cells are split from the text when they
// are shown, so a table of millions of patients costs no more than its text.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kelvara/roc.h"
#include "kelvara/ui/PatientText.h"

namespace kelvara::ui {

class PatientTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit PatientTableModel(QObject* parent = nullptr);

    // Shows this text; its lines have no faults marked.
    void SetText(std::shared_ptr<const PatientText> text);
    const std::shared_ptr<const PatientText>& Text() const { return text_; }
    // Marks these lines as not read (none: every mark removed).
    void SetErrors(const std::vector<RocReadError>& errors);

    // The line (from 1) a row shows, and the row of a line (-1 when none
    // shows it).
    std::size_t LineOfRow(int row) const;
    int RowOfLine(std::size_t line) const;
    // The message of the line a row shows; empty when it was read.
    QString RowMessage(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    const std::vector<std::string>& FieldsOfRow(int row) const;

    std::shared_ptr<const PatientText> text_;
    std::map<std::size_t, RocReadError> errors_;  // by line
    // The fields of the row split last.
    mutable int splitRow_ = -1;
    mutable std::vector<std::string> splitFields_;
};

}  // namespace kelvara::ui
