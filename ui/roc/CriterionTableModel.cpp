/*
 * Presents one test's cutoff criteria from a shared RocFit as a read-only table. Each row is one
 * criterion, showing the cutoff, the four counts, sensitivity, specificity and both likelihood
 * ratios with their limits, and Youden's J. SetTest resets the model and keeps test_ at -1 unless
 * the index falls inside fit_->criteria. rowCount, CriterionAt and data all treat -1 as empty, so
 * a bad index shows no rows.
 */
#include "kelvara/ui/CriterionTableModel.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "kelvara/csv.h"
#include "kelvara/result_table.h"
#include "kelvara/ui/RocFit.h"

namespace kelvara::ui {

namespace {

QString Number(double v, NumberRule rule = NumberRule::Decimal4) {
    return QString::fromStdString(FormatResultNumber(v, rule));
}

// "0.9412 (0.8404, 0.9798)"; the estimate alone where the limits are not
// defined.
QString WithLimits(const RocEstimate& e) {
    // A NaN or infinite limit on either side drops both limits, leaving only the estimate.
    if (!std::isfinite(e.lower) || !std::isfinite(e.upper)) {
        return Number(e.estimate);
    }
    return QStringLiteral("%1 (%2, %3)").arg(Number(e.estimate), Number(e.lower), Number(e.upper));
}

}  // namespace

CriterionTableModel::CriterionTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void CriterionTableModel::SetTest(std::shared_ptr<const RocFit> fit, int test) {
    beginResetModel();
    fit_ = std::move(fit);
    // For example, with three tests, an index of 3 or -2 gives -1, and a null fit gives -1 for any
    // index.
    test_ = fit_ && test >= 0 && std::size_t(test) < fit_->criteria.size() ? test : -1;
    endResetModel();
}

const RocCriterion* CriterionTableModel::CriterionAt(int row) const {
    if (test_ < 0 || row < 0 || row >= rowCount()) {
        return nullptr;
    }
    // A test_ of 0 or more implies fit_ is set, because SetTest keeps an index only together with
    // a fit.
    return &fit_->criteria[std::size_t(test_)][std::size_t(row)];
}

QString CriterionTableModel::CriterionText(RocDirection direction, double cutoff) {
    std::string value;
    AppendCsvNumber(value, cutoff);
    // Lower gets the ≤ sign and every other direction gets ≥, followed by the cutoff as
    // AppendCsvNumber writes it.
    return (direction == RocDirection::Lower ? QStringLiteral("\u2264 ")
                                             : QStringLiteral("\u2265 ")) +
           QString::fromStdString(value);
}

int CriterionTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || test_ < 0 ? 0 : int(fit_->criteria[std::size_t(test_)].size());
}

int CriterionTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QString CriterionTableModel::CellText(const RocCriterion& row, int column) const {
    switch (column) {
        case kCutoff:
            // The sign comes from the test's direction in fit_->result, so every row of one test
            // shares it.
            return CriterionText(fit_->result.tests[std::size_t(test_)].direction, row.cutoff);
        case kA:
            // The four counts are shown as whole numbers, without the four decimals used for the
            // other columns.
            return Number(double(row.counts.a), NumberRule::Whole);
        case kB:
            return Number(double(row.counts.b), NumberRule::Whole);
        case kC:
            return Number(double(row.counts.c), NumberRule::Whole);
        case kD:
            return Number(double(row.counts.d), NumberRule::Whole);
        case kSensitivity:
            return WithLimits(row.sensitivity);
        case kSpecificity:
            return WithLimits(row.specificity);
        case kLrPositive:
            return WithLimits(row.lrPositive);
        case kLrNegative:
            return WithLimits(row.lrNegative);
        case kJ:
            return Number(row.j);
        default:
            return {};
    }
}

QVariant CriterionTableModel::data(const QModelIndex& index, int role) const {
    const RocCriterion* row = index.isValid() ? CriterionAt(index.row()) : nullptr;
    if (row == nullptr) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return CellText(*row, index.column());
    }
    if (role == Qt::TextAlignmentRole) {
        // Every column, the criterion text included, is right-aligned.
        return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant CriterionTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    static const std::array<const char*, kColumnCount> kTitles = {
        "Criterion",   "a",           "b",     "c",     "d",
        "Sensitivity", "Specificity", "LR(+)", "LR(-)", "Youden's J"};
    // Titles go through tr, and sections outside the ten columns get no title.
    return section >= 0 && section < kColumnCount ? tr(kTitles[std::size_t(section)]) : QVariant();
}

}  // namespace kelvara::ui
