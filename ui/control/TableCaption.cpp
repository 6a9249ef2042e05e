/*
 * Builds the one-line caption of a contingency table, with a, b and c written by CellValue and d
 * and N as whole numbers, each converted from UTF-8.
 */
#include "kelvara/ui/TableCaption.h"

#include <cmath>
#include <string_view>

#include "kelvara/number_format.h"

namespace kelvara::ui {

namespace {

QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString CellValue(double v) {
    // A finite whole value prints as an integer (12.0 gives "12"); fractions, infinities and NaN
    // use Pattern::Fixed4.
    if (std::isfinite(v) && v == std::trunc(v)) {
        return FromStd(FormatInteger(TruncateToInt64(v)));
    }
    return FromStd(FormatNumber(v, Pattern::Fixed4));
}

}  // namespace

QString TableCaption(const ContingencyTable& table) {
    return QStringLiteral("a = %1, b = %2, c = %3, d = %4 (N = %5)")
        .arg(CellValue(table.a), CellValue(table.b), CellValue(table.c),
             FromStd(FormatInteger(table.CellD)), FromStd(FormatInteger(table.GrandSum)));
}

}  // namespace kelvara::ui
