// The patients of the ROC window as text: the CSV as pasted or read, kept
// whole and shared (a file of millions of patients is not copied into
// cells), with where each line begins and the header's names. The window's
// table shows it, and the analysis reads it line by line, off the interface
// thread.
#pragma once

#include <QString>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara::ui {

struct PatientText {
    std::string csv;
    // Where each line begins (lines end in LF or CR LF; a last LF begins no
    // line). Line n (from 1) begins at lineStarts[n - 1].
    std::vector<std::size_t> lineStarts;
    // The header: the first line that is not blank (0 when there is none),
    // and its names, blanks around them removed; none when it is no CSV line.
    std::size_t headerLine = 0;
    std::vector<std::string> names;

    std::size_t LineCount() const { return lineStarts.size(); }
    // Line n (from 1) without its line end.
    std::string_view Line(std::size_t n) const;
};

// Indexes the text's lines and reads its header.
std::shared_ptr<const PatientText> IndexPatientText(std::string csv);

// Tab-separated lines as a spreadsheet copies them, as CSV: each field
// written as a CSV field (in quotes when it needs them), line for line, so
// that the lines keep their numbers.
std::string CsvOfTabSeparated(const QString& text);

// Whether a column's name is that of an identifier ("id" in any case), which
// is no test and no reference.
bool IsIdColumn(std::string_view name);

}  // namespace kelvara::ui
