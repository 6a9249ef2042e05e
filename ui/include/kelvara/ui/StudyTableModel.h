// The pool window's table of studies as a Qt table model: one row per study
// with its id and counts a, b, c and d as typed, editable in place, and a
// last column with what is wrong with the row. A row is read as the batch
// reads one (kelvara/study_csv.h): a row it calls bad keeps its texts, is
// tinted and carries the batch's message in that column and in its tooltip.
// A row whose every cell is blank is no study and no error. Rows come from
// typing, from a CSV file, or from tab-separated lines pasted from a
// spreadsheet; nothing typed or read is ever dropped.
//
// The table may hold one more column, a covariate of the studies, named in
// its header: by a header line read or pasted with one column more than
// "id,a,b,c,d", or by its name given. Its texts are kept as typed; an empty
// one is no error (the pooling leaves that study out and names it).
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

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
    // The covariate's column, after the message in the model (a view shows
    // it before); there only while the covariate has a name.
    static constexpr int kCovariateColumn = kMessageColumn + 1;

    // One row: its texts and, when it was read from a file or pasted lines,
    // the message of the line as a whole (a wrong number of fields, a
    // quote left open), kept until the row is edited.
    struct Row {
        std::array<QString, kTextColumns> texts;
        QString lineMessage;
        QString covariate;
    };

    // The rows of a text read, and the name of the covariate's column when
    // its header line had one.
    struct ReadRows {
        std::vector<Row> rows;
        QString covariate;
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
    // The same, with the covariate's column when the header line names one
    // more column than "id,a,b,c,d": the one not named id, a, b, c or d (the
    // last when that does not tell).
    static ReadRows ReadCsv(std::string_view text);
    // The rows of tab-separated lines as a spreadsheet copies them (a header
    // line allowed), read by the same rules.
    static std::vector<Row> RowsOfTabSeparated(const QString& text);
    static ReadRows ReadTabSeparated(const QString& text);
    // The rows as a CSV text: the engine's "id,a,b,c,d" file when every row
    // is a study, otherwise every row that is not blank as typed; with the
    // covariate's column, named in the header, last.
    std::string CsvText() const;

    // Names the covariate's column (adding it when there was none); an
    // empty name takes the column away, its texts kept for a name again.
    void SetCovariateName(const QString& name);
    const QString& CovariateName() const { return covariateName_; }
    bool HasCovariate() const { return !covariateName_.isEmpty(); }
    // The covariate's text of each study of Studies(), in the same order.
    const std::vector<std::string>& CovariateValues() const { return covariateValues_; }
    // The studies' covariate texts, blanks around them removed, each once in
    // the order of the rows; empty ones left out.
    QStringList CovariateLevels() const;
    // Whether every one of those is a decimal number (and there is one).
    bool CovariateIsNumeric() const;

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
    void AddCovariateCsv(std::string& csv, const Row& row) const;

    std::vector<PoolStudy> studies_;
    std::vector<std::string> covariateValues_;
    QList<int> badRows_;
    QString covariateName_;
};

}  // namespace kelvara::ui
