#include "CalculateCommand.h"

#include <QLabel>
#include <QPointer>
#include <QTextEdit>

#include <string>

#include "kelvara/number_format.h"
#include "kelvara/report.h"
#include "kelvara/table_analysis.h"
#include "kelvara/ui/CellField.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/DesignFont.h"
#include "kelvara/ui/GridHints.h"
#include "kelvara/ui/ReportAppender.h"
#include "kelvara/ui/TotalFit.h"
#include "kelvara/ui/UserSeams.h"

namespace kelvara::ui {

namespace {

// The selection's font size after a report, in design points (the last step of Calculate).
constexpr qreal kSelectionDesignSize = 11;

void SetTotal(QLabel* label, std::int64_t total) {
    ShowTotal(*label, ControlWnd::TotalFont(), QString::fromStdString(FormatInteger(total)));
}

}  // namespace

bool RunCalculateCommand(ControlWnd& window, CalculationState& state, MessageBoxSeam& messages) {
    // 1. Reset Z.
    state.Z = 0;

    // 2. Hide the hints.
    GridHints::HideAll({window.TPtext(), window.FPtext(), window.FNtext(), window.TNtext()});

    // 3. Read the cells, a to d, and analyse the table once: the check, and
    // unless it stops, the report. The table replaces the process-wide one at
    // once; the report's Z and Prob are kept only when it is appended.
    const std::string a = window.EditFlda()->text().toStdString();
    const std::string b = window.EditFldb()->text().toStdString();
    const std::string c = window.EditFldc()->text().toStdString();
    const std::string d = window.EditFldd()->text().toStdString();
    CalculationState next = state;
    const TableAnalysis analysis = Analyse({a, b, c, d}, AnalysisOptions{}, next);
    state.table = next.table;

    // 4. Check; each message in its own modal box, one after another.
    const TableCheck& check = analysis.calculation.check;
    const QPointer<ControlWnd> alive(&window);
    for (const std::string& message : check.messages) {
        messages.ShowMessage(&window, QString::fromStdString(message));
        if (!alive) {
            return false;  // the window went away while a box was open
        }
    }

    // 5. Stop on the empty table.
    if (check.stop) {
        return false;
    }

    // 6. The totals.
    SetTotal(window.Row1(), state.table.Row1Sum);
    SetTotal(window.Row2(), state.table.Row2Sum);
    SetTotal(window.Column1(), state.table.Col1Sum);
    SetTotal(window.Column2(), state.table.Col2Sum);
    SetTotal(window.Total1(), state.table.GrandSum);

    // 7. The report, built with the analysis; it sets Z and Prob.
    state = next;

    // 8. Append the forty entries after whatever the area holds.
    {
        ReportAppender appender(window.ResultsFld());
        appender.AppendReport(*analysis.calculation.report);
    }

    // 9. The selection, now the insertion point at the end, takes size 11.
    window.ResultsFld()->setFontPointSize(PointsForDesignSize(kSelectionDesignSize));
    return true;
}

}  // namespace kelvara::ui
