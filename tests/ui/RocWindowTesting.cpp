/*
 * Helpers for the ROC window tests, of two kinds. The first computes reference results: an area
 * and DeLong standard error found by visiting every pair, a fixed set of fourteen patients written
 * as CSV, and the engine's own comparison tables read from that text. The second reads what the
 * window shows: its copied tab-separated text split into labelled rows, criterion rows found by
 * their cut-off text, and the chosen cut-off's counts. WaitForAnalysis should come before any of
 * these reads, because the window's results arrive through its runner's done signal.
 */
#include "RocWindowTesting.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

#include "UiTest.h"
#include "kelvara/roc.h"
#include "kelvara/roc_compare.h"
#include "kelvara/ui/CriterionTableModel.h"
#include "kelvara/ui/NewestJobRunner.h"
#include "kelvara/ui/ResultTableModel.h"
#include "kelvara/ui/ResultTablePanel.h"
#include "kelvara/ui/RocFit.h"
#include "kelvara/ui/RocWnd.h"
#include "kelvara/ui/WindowAccessors.h"
#include "kelvara/ui/WindowServices.h"

namespace kelvara::testing::roc {

using ui::NewestJobRunner;
using ui::RocWnd;

BruteForce ByEveryPair(const std::vector<Patient>& patients, bool lowerSuggests) {
    std::vector<double> d;
    std::vector<double> n;
    // When lower values suggest the disorder, every value is negated, so the single "higher means
    // diseased" comparison below serves both directions.
    for (const Patient& p : patients) {
        (p.diseased ? d : n).push_back(lowerSuggests ? -p.value : p.value);
    }
    // Scores one (diseased, non-diseased) pair: 1 when the diseased value is higher, 0.5 on a tie,
    // 0 otherwise. For example, diseased 5 against non-diseased 5 adds 0.5.
    const auto psi = [](double x, double y) { return x > y ? 1.0 : x == y ? 0.5 : 0.0; };
    // v10[i] ends as the share of non-diseased patients that diseased patient i outranks, and
    // v01[j] as the share of diseased patients that outrank non-diseased patient j. These
    // placements feed the variance.
    std::vector<double> v10(d.size(), 0);
    std::vector<double> v01(n.size(), 0);
    double sum = 0;
    for (std::size_t i = 0; i < d.size(); ++i) {
        for (std::size_t j = 0; j < n.size(); ++j) {
            const double s = psi(d[i], n[j]);
            sum += s;
            v10[i] += s / double(n.size());
            v01[j] += s / double(d.size());
        }
    }
    BruteForce result;
    // With no diseased or no non-diseased patients, both sum and divisor are zero, and the area is
    // not-a-number.
    result.area = sum / (double(d.size()) * double(n.size()));
    // Sample variance of the placements about the area, divided by count minus one. For example,
    // placements 1 and 0.5 about an area of 0.75 give (0.0625 + 0.0625) / 1 = 0.125.
    const auto variance = [&](const std::vector<double>& v) {
        double s = 0;
        for (const double x : v) {
            s += (x - result.area) * (x - result.area);
        }
        return s / double(v.size() - 1);
    };
    // Each group's placement variance is divided by that group's own size, the two are summed, and
    // the square root is taken.
    result.deLongSe =
        std::sqrt(variance(v10) / double(d.size()) + variance(v01) / double(n.size()));
    return result;
}

std::map<QString, QStringList> RowsByLabel(const QString& text) {
    std::map<QString, QStringList> rows;
    // Empty lines are skipped. The first cell of each line is its label. With a repeated label,
    // emplace keeps the first line and drops the later one.
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QStringList cells = line.split(QLatin1Char('\t'));
        const QString label = cells.takeFirst();
        rows.emplace(label, cells);
    }
    return rows;
}


std::vector<Measured> ThreeTests() {
    // The third patient's grade is not-a-number, the one missing value; the CSV writes it as NA.
    const double na = std::nan("");
    return {{true, 7, 2.5, 3, "A"},  {true, 5, 3.1, 4, "B"},  {true, 8, 1.9, na, "A"},
            {true, 6, 2.8, 5, "B"},  {true, 5, 4.0, 2, "A"},  {true, 9, 2.2, 4, "B"},
            {false, 4, 1.1, 1, "A"}, {false, 5, 2.0, 2, "B"}, {false, 3, 2.9, 3, "A"},
            {false, 6, 1.5, 1, "B"}, {false, 2, 0.8, 2, "A"}, {false, 5, 1.7, 4, "B"},
            {false, 4, 2.5, 1, "A"}, {true, 3, 3.5, 3, "A"}};
}

std::string ThreeTestsCsv(bool sites) {
    std::string csv = sites ? "id,disease,score,marker,grade,site\n" : "id,disease,score,marker,grade\n";
    int id = 0;
    for (const Measured& m : ThreeTests()) {
        // Ids count up from 1. The numbers go through QString::arg, so 2.5 is written as "2.5" and
        // 7 as "7".
        csv += QStringLiteral("%1,%2,%3,%4,%5")
                   .arg(++id)
                   .arg(m.diseased ? 1 : 0)
                   .arg(m.score)
                   .arg(m.marker)
                   .arg(std::isnan(m.grade) ? QStringLiteral("NA") : QString::number(m.grade))
                   .toStdString();
        // The site cell is appended only when sites are asked for; every line ends in a newline
        // either way.
        csv += sites ? std::string(",") + m.site + "\n" : "\n";
    }
    return csv;
}

std::vector<ResultTable> EngineComparison(const std::string& csv, const std::string& group,
                                          const IntervalOptions& intervals) {
    kelvara::RocReadOptions read;
    // The three test columns are named in the order the CSV writes them. The group column name is
    // passed through from the caller.
    read.tests = {"score", "marker", "grade"};
    read.group = group;
    const kelvara::RocCsv parsed = kelvara::ReadRocCsv(csv, read);
    // Unreadable text yields no tables, so VerifyTables against it expects no panels.
    if (!parsed.data) {
        return {};
    }
    kelvara::RocOptions options;
    options.intervals = intervals;
    return kelvara::RocComparisonTables(kelvara::AnalyseRoc(*parsed.data, options));
}

RocWnd* OpenRocWindow(const ui::WindowServices& services) {
    auto* window = WindowOf<RocWnd>(services);
    ShowInFront(window);
    return window;
}

bool WaitForAnalysis(RocWnd* window) {
    QSignalSpy done(window->Runner(), &NewestJobRunner::done);
    // The spy is connected before the wait begins. An idle runner returns true at once; otherwise
    // the wait lasts up to 60 seconds for done.
    return !window->Runner()->Busy() || done.wait(60000);
}

std::vector<double> CopiedRow(RocWnd* window, const char* label) {
    const std::map<QString, QStringList> rows = RowsByLabel(window->TabSeparated());
    const auto row = rows.find(QLatin1String(label));
    std::vector<double> numbers;
    if (row != rows.end()) {
        for (const QString& cell : row->second) {
            // An empty cell becomes not-a-number, so later cells keep their column positions. A
            // label that is absent gives an empty vector.
            numbers.push_back(cell.isEmpty() ? std::nan("") : cell.toDouble());
        }
    }
    return numbers;
}

int CriterionRow(RocWnd* window, const QString& text) {
    kelvara::ui::CriterionTableModel* model = window->Criteria();
    for (int row = 0; row < model->rowCount(); ++row) {
        // The match is exact on the cut-off column's display text, so callers must format the
        // value the way the model does.
        if (model->index(row, kelvara::ui::CriterionTableModel::kCutoff).data().toString() ==
            text) {
            return row;
        }
    }
    return -1;
}

void VerifyTables(const std::vector<ui::ResultTablePanel*>& panels,
                  const std::vector<ResultTable>& expected) {
    QCOMPARE(panels.size(), expected.size());
    for (std::size_t k = 0; k < panels.size(); ++k) {
        QCOMPARE(kelvara::ResultTableText(panels[k]->Model()->Table(), "\n"),
                 kelvara::ResultTableText(expected[k], "\n"));
    }
}

void ChooseAtLeast(RocWnd* window, int test, double value) {
    window->TestCmb()->setCurrentIndex(test);
    // The text is the greater-or-equal sign, a space, and the value as QString::arg prints it; for
    // example, 3.5 gives the sign followed by "3.5".
    const int row = CriterionRow(window, QStringLiteral("\u2265 %1").arg(value));
    QVERIFY(row >= 0);
    window->ChooseCriterion(test, row);
    // QCOMPARE on doubles compares with qFuzzyCompare, not exact equality.
    QCOMPARE(window->Chosen()->value, value);
}

void VerifyCounts(const RocWnd* window, const std::array<std::int64_t, 4>& expected) {
    QVERIFY(window->Chosen());
    const kelvara::RocCounts& n = window->Chosen()->counts;
    QCOMPARE(n.a, expected[0]);
    QCOMPARE(n.b, expected[1]);
    QCOMPARE(n.c, expected[2]);
    QCOMPARE(n.d, expected[3]);
}


}  // namespace kelvara::testing::roc
