// The criterion table of one test of an ROC analysis as a Qt table model:
// a row per criterion ("≥ v", or "≤ v" for a test whose lower values
// suggest the disorder), from the most lenient to the strictest, with its
// counts a, b, c and d, sensitivity and specificity with their intervals,
// the likelihood ratios and Youden's J, each number as the engine's result
// tables write it. The ROC window shows it; clicking a row chooses that
// cut-off.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <memory>

#include "kelvara/roc.h"

namespace kelvara::ui {

struct RocFit;

class CriterionTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum Column {
        kCutoff,
        kA,
        kB,
        kC,
        kD,
        kSensitivity,
        kSpecificity,
        kLrPositive,
        kLrNegative,
        kJ,
        kColumnCount
    };

    explicit CriterionTableModel(QObject* parent = nullptr);

    // Shows the criteria of test `test` of the fit; none without a fit.
    void SetTest(std::shared_ptr<const RocFit> fit, int test);
    int Test() const { return test_; }
    // The criterion a row shows, or null.
    const RocCriterion* CriterionAt(int row) const;

    // The text of a criterion: "≥ 3", "≤ 0.25".
    static QString CriterionText(RocDirection direction, double cutoff);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    QString CellText(const RocCriterion& row, int column) const;

    std::shared_ptr<const RocFit> fit_;
    int test_ = -1;
};

}  // namespace kelvara::ui
