// The pool window's table of studies as a Qt table model: one row per study
// with its id and counts a, b, c and d as typed, editable in place, and a
// last column with what is wrong with the row. A row is read as the batch
// reads one (kelvara/study_csv.h): a row it calls bad keeps its texts, is
// tinted and carries the batch's message in that column and in its tooltip.
// A row whose every cell is blank is no study and no error. Rows come from
// typing, from a CSV file, or from tab-separated lines pasted from a
// spreadsheet; nothing typed or read is ever dropped.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelvara/pool.h"

namespace kelvara::ui {

class StudyTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    // The columns: id, a, b, c, d as typed, then the row's message.
    static constexpr int kTextColumns = 5;
    static constexpr int kMessageColumn = kTextColumns;

    // One row: its texts and, when it was read from a file or pasted lines,
    // the message of the line as a whole (a wrong number of fields, a
    // quote left open), kept until the row is edited.
    struct Row {
        std::array<QString, kTextColumns> texts;
        QString lineMessage;
    };

    explicit StudyTableModel(QObject* parent = nullptr);

    // Replaces every row.
    void SetRows(const std::vector<Row>& rows);
    // Inserts rows before `row` (the end when out of range).
    void InsertStudyRows(int row, const std::vector<Row>& rows);
    // Appends `count` blank rows.
    void AppendBlankRows(int count);

    // The rows of a CSV text, as the batch reads it: each line that is neither
    // blank nor the header becomes a row with its fields as written; a line
    // the batch calls bad keeps the batch's message.
    static std::vector<Row> RowsOfCsv(std::string_view text);
    // The rows of tab-separated lines as a spreadsheet copies them (a header
    // line allowed), read by the same rules.
    static std::vector<Row> RowsOfTabSeparated(const QString& text);
    // The rows as a CSV text: the engine's "id,a,b,c,d" file when every row
    // is a study, otherwise every row that is not blank as typed.
    std::string CsvText() const;

    // The studies of the good rows, in order, each with its row number (from
    // 1) as its line.
    const std::vector<PoolStudy>& Studies() const { return studies_; }
    // The numbers (from 1) of the rows that are bad.
    const QList<int>& BadRows() const { return badRows_; }
    // What is wrong with a row; empty when it is good or blank.
    QString RowMessage(int row) const;
    bool IsBlank(int row) const;
    int StudyCount() const { return int(studies_.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

  signals:
    // The studies or the bad rows may have changed.
    void studiesChanged();

  private:
    struct Checked {
        Row row;
        std::optional<PoolStudy> study;
        QString message;
    };
    static Checked Check(const Row& row, int line);
    // Reads every row again (their numbers may have moved) and tells.
    void Recheck();

    std::vector<Checked> rows_;
    std::vector<PoolStudy> studies_;
    QList<int> badRows_;
};

}  // namespace kelvara::ui
