#include "kelvara/contingency_table.h"

#include "kelvara/number_format.h"

namespace kelvara {

ContingencyTable BuildTable(std::string_view a, std::string_view b, std::string_view c,
                            std::string_view d) {
    ContingencyTable t;
    t.a = TextToNumber(a);
    t.b = TextToNumber(b);
    t.c = TextToNumber(c);
    t.CellD = TruncateToInt64(TextToNumber(d));  // d loses its fraction before any use
    const double dd = t.d();
    // Each total is a double sum of the cells, truncated toward zero only at
    // the end; N is summed in the order a + b, then + c, then + d.
    t.Row1Sum = TruncateToInt64(t.a + t.b);
    t.Row2Sum = TruncateToInt64(t.c + dd);
    t.Col1Sum = TruncateToInt64(t.a + t.c);
    t.Col2Sum = TruncateToInt64(t.b + dd);
    t.GrandSum = TruncateToInt64(((t.a + t.b) + t.c) + dd);
    return t;
}

TableCheck CheckTable(const ContingencyTable& t) {
    TableCheck check;
    if (t.Row1Sum == 0 && t.Row2Sum == 0 && t.Col1Sum == 0 && t.Col2Sum == 0) {
        check.messages.emplace_back(kMsgNoData);
        check.stop = true;
        return check;
    }
    if (t.Row1Sum == 0) {
        check.messages.emplace_back(kMsgRow1Zero);
    }
    if (t.Row2Sum == 0) {
        check.messages.emplace_back(kMsgRow2Zero);
    }
    if (t.Col1Sum == 0) {
        check.messages.emplace_back(kMsgCol1Zero);
    }
    if (t.Col2Sum == 0) {
        check.messages.emplace_back(kMsgCol2Zero);
    }
    if (t.a == 0 || t.b == 0 || t.c == 0 || t.CellD == 0) {
        check.messages.emplace_back(kMsgZeroCell);
    }
    return check;
}

}  // namespace kelvara
