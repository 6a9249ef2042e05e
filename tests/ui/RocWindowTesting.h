// What the ROC window's tests share: patients, the area counted over every
// pair of them, three tests on the same patients with a column of sites,
// the engine's comparison of their areas, and the steps and checks the
// tests take in the window.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kelvara/intervals.h"
#include "kelvara/result_table.h"

namespace kelvara::ui {
class ResultTablePanel;
class RocWnd;
struct WindowServices;
}  // namespace kelvara::ui

namespace kelvara::testing::roc {

// A patient: with the disorder or not, and a value.
struct Patient {
    bool diseased;
    double value;
};

// The area as the share of (diseased, non-diseased) pairs ordered rightly,
// a tie counting one half, and DeLong's variance from each patient's
// placement among the other group: both by visiting every pair.
struct BruteForce {
    double area = 0;
    double deLongSe = 0;
};
BruteForce ByEveryPair(const std::vector<Patient>& patients, bool lowerSuggests = false);

// The copied area tables' rows by their label: the numbers after it.
std::map<QString, QStringList> RowsByLabel(const QString& text);

// Three tests on 14 patients, the columns in this order (a missing grade;
// ties within and across the groups), and a column of sites.
struct Measured {
    bool diseased;
    double score;
    double marker;
    double grade;  // not-a-number: missing
    const char* site;
};
std::vector<Measured> ThreeTests();

// The patients as CSV, with the sites or without.
std::string ThreeTestsCsv(bool sites);

// The engine's comparison tables for the same text, read and analysed as
// the window does.
std::vector<ResultTable> EngineComparison(const std::string& csv, const std::string& group,
                                          const IntervalOptions& intervals);

// The ROC window of the Window menu, shown in front.
ui::RocWnd* OpenRocWindow(const ui::WindowServices& services);

// Waits until the analysis of what the window holds now has ended.
bool WaitForAnalysis(ui::RocWnd* window);

// The copied numbers of the area table's row, as numbers.
std::vector<double> CopiedRow(ui::RocWnd* window, const char* label);

// The row of the criteria whose cut-off reads `text`; -1 if none.
int CriterionRow(ui::RocWnd* window, const QString& text);

// The panels' tables as text, against the engine's.
void VerifyTables(const std::vector<ui::ResultTablePanel*>& panels,
                  const std::vector<ResultTable>& expected);

// Chooses the criterion "\u2265 value" of a test, through its criteria.
void ChooseAtLeast(ui::RocWnd* window, int test, double value);

// The chosen cut-off's counts a, b, c, d.
void VerifyCounts(const ui::RocWnd* window, const std::array<std::int64_t, 4>& expected);

}  // namespace kelvara::testing::roc
