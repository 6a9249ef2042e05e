// The window that compares two tests done on the same patients. The user
// types the paired table in two small grids, the patients with the disorder
// and those without it, each with test 1 across and test 2 down; each edit
// reads the eight counts as the batch reads a cell and shows either the
// message naming the cell at fault or the result tables (each test's
// summary, then the comparison: test 2 - test 1 and test 2 / test 1) and the
// picture of both tests in ROC space. The numbers are at the level and with
// the proportion method of the analysis settings and follow them. Copy puts
// the numbers on the clipboard as tab-separated text; the picture can be
// saved as PNG, SVG or PDF; Print puts tables and picture on one page.
// No menu bar; blocks nothing.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

#include "kelvara/paired.h"

class QAction;
class QLabel;
class QPushButton;

namespace kelvara::ui {

class AnalysisSettings;
class PairedGrid;
class ResultTablePanel;
class SvgPlotView;
class UserSeams;
struct WindowServices;

class PairedWnd : public QWidget {
    Q_OBJECT

  public:
    // The name by which the single-instance accessor finds the window.
    static constexpr char kWindowName[] = "PairedWnd.PairedWnd";
    // Test 1's summary, test 2's, the comparison: as PairedResultTables gives them.
    static constexpr std::size_t kTableCount = 3;

    // Builds the window and shows it. Reach it through
    // kelvara::WindowOf<PairedWnd>(services). It asks where to save through
    // the services' file dialog seam and prints through their printer
    // dialog.
    explicit PairedWnd(const WindowServices& services, QWidget* parent = nullptr);
    ~PairedWnd() override;

    PairedGrid* WithGrid() const { return withGrid_; }
    PairedGrid* WithoutGrid() const { return withoutGrid_; }
    QLabel* MessageTxt() const { return messageTxt_; }
    ResultTablePanel* Panel(std::size_t table) const { return panels_[table]; }
    SvgPlotView* Roc() const { return roc_; }
    QPushButton* CopyBtn() const { return copyBtn_; }
    QPushButton* SaveBtn() const { return saveBtn_; }
    QPushButton* PrintBtn() const { return printBtn_; }

    // The comparison shown, when the counts are good.
    const std::optional<PairedComparison>& Current() const { return comparison_; }

    // Reads the grids again and shows what they give.
    void Recompute();
    // Types the eight counts into the grids and shows their comparison.
    void SetCounts(const PairedTable& table);
    // The tables as tab-separated text, unrounded: each table's heading and
    // conditions line, its column titles and rows; empty when there are none.
    QString TabSeparated() const;
    void CopyBtn_Action();
    void SaveBtn_Action();
    void PrintBtn_Action();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreateControls();
    void LayOut();
    void ShowNumbers();

    UserSeams& seams_;
    AnalysisSettings& settings_;

    std::optional<PairedComparison> comparison_;
    std::vector<ResultTable> tables_;
    QByteArray svg_;

    PairedGrid* withGrid_ = nullptr;
    PairedGrid* withoutGrid_ = nullptr;
    QLabel* messageTxt_ = nullptr;
    std::array<ResultTablePanel*, kTableCount> panels_{};
    SvgPlotView* roc_ = nullptr;
    QPushButton* copyBtn_ = nullptr;
    QPushButton* saveBtn_ = nullptr;
    QPushButton* printBtn_ = nullptr;
    QAction* copyAction_ = nullptr;
};

}  // namespace kelvara::ui
