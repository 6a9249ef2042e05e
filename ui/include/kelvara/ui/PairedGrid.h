// One of the two small grids of the paired table: the patients with the
// disorder, or those without it, by their results on both tests; test 1
// across (positive, negative), test 2 down. Each cell is a field for a count
// with its name beside it ("s11"), in the order the counts are given
// everywhere: both positive, test 1 positive only, test 2 positive only,
// both negative.
#pragma once

#include <QGroupBox>
#include <QString>

#include <array>
#include <string>
#include <string_view>

class QLineEdit;

namespace kelvara::ui {

class PairedGrid : public QGroupBox {
    Q_OBJECT

  public:
    static constexpr std::size_t kCellCount = 4;

    // `title` heads the grid ("With the disorder"); `names` are its cells'
    // names in the order above ("s11", "s10", "s01", "s00").
    PairedGrid(const QString& title, const std::array<std::string_view, kCellCount>& names,
               QWidget* parent = nullptr);

    // The field of a cell, in the order above.
    QLineEdit* Field(std::size_t cell) const { return fields_[cell]; }
    // The texts of the cells as UTF-8, in the order above.
    std::array<std::string, kCellCount> Texts() const;
    // True when every cell is empty (or blank).
    bool IsBlank() const;

  signals:
    // The user changed a cell's text.
    void edited();

  private:
    std::array<QLineEdit*, kCellCount> fields_{};
};

}  // namespace kelvara::ui
