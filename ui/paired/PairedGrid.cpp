/*
 * Builds a titled group of four entry fields for the counts of a paired table of two tests, laid
 * out as test 1's positive and negative columns against test 2's positive and negative rows, with
 * headings above and to the left. The fields are kept in cell order (both positive, test 1 only,
 * test 2 only, both negative), which kPlaces maps to grid positions. Each field takes its object
 * name, label, tooltip and accessible name from the caller's name for that cell. Typing in any
 * field raises edited, and Texts and IsBlank read the fields back in cell order.
 */
#include "kelvara/ui/PairedGrid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace kelvara::ui {

namespace {

// Where each cell goes: row (test 2 positive, negative) and column (test 1
// positive, negative) of the grid's fields.
struct Place {
    int row;
    int column;
};
// In the layout these positions are offset by two rows and one column for the headings: both
// negative, {1, 1}, goes to row 3, column 2.
constexpr std::array<Place, PairedGrid::kCellCount> kPlaces = {{
    {0, 0},  // both positive
    {1, 0},  // test 1 positive only
    {0, 1},  // test 2 positive only
    {1, 1},  // both negative
}};

QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QLabel* Heading(const QString& text, QWidget* parent, Qt::Alignment alignment) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(alignment);
    return label;
}

}  // namespace

PairedGrid::PairedGrid(const QString& title, const std::array<std::string_view, kCellCount>& names,
                       QWidget* parent)
    : QGroupBox(title, parent) {
    const std::array<QString, kCellCount> meanings = {
        tr("positive on both tests"), tr("positive on test 1 only"), tr("positive on test 2 only"),
        tr("negative on both tests")};
    auto* grid = new QGridLayout(this);
    // Spans both count columns, 1 and 2, above the positive and negative headings.
    grid->addWidget(Heading(tr("Test 1"), this, Qt::AlignCenter), 0, 1, 1, 2);
    grid->addWidget(Heading(tr("positive"), this, Qt::AlignCenter), 1, 1);
    grid->addWidget(Heading(tr("negative"), this, Qt::AlignCenter), 1, 2);
    grid->addWidget(Heading(tr("Test 2 positive"), this, Qt::AlignRight | Qt::AlignVCenter), 2, 0);
    grid->addWidget(Heading(tr("Test 2 negative"), this, Qt::AlignRight | Qt::AlignVCenter), 3, 0);
    for (std::size_t k = 0; k < kCellCount; ++k) {
        const QString name = FromStd(names[k]);
        auto* field = new QLineEdit(this);
        field->setObjectName(name + QStringLiteral("Fld"));
        field->setAlignment(Qt::AlignRight);
        field->setAccessibleName(title + QStringLiteral(", ") + name + QStringLiteral(": ") +
                                 meanings[k]);
        field->setToolTip(name + QStringLiteral(": ") + meanings[k]);
        // At least ten digits wide.
        field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0")) * 10);
        // textEdited fires only on the user's own edits, not when the text is set from code.
        connect(field, &QLineEdit::textEdited, this, &PairedGrid::edited);
        auto* label = new QLabel(name, this);
        label->setBuddy(field);
        auto* cell = new QHBoxLayout;
        cell->addWidget(label);
        cell->addWidget(field, 1);
        grid->addLayout(cell, 2 + kPlaces[k].row, 1 + kPlaces[k].column);
        fields_[k] = field;
    }
    // Typing order: along test 2's positive row, then its negative row.
    setTabOrder(fields_[0], fields_[2]);
    setTabOrder(fields_[2], fields_[1]);
    setTabOrder(fields_[1], fields_[3]);
}

std::array<std::string, PairedGrid::kCellCount> PairedGrid::Texts() const {
    std::array<std::string, kCellCount> texts;
    for (std::size_t k = 0; k < kCellCount; ++k) {
        texts[k] = fields_[k]->text().toStdString();
    }
    return texts;
}

bool PairedGrid::IsBlank() const {
    // A field holding only spaces counts as blank, so the grid is blank when no field holds
    // anything but white space.
    return std::all_of(fields_.begin(), fields_.end(),
                       [](const QLineEdit* field) { return field->text().trimmed().isEmpty(); });
}

}  // namespace kelvara::ui
