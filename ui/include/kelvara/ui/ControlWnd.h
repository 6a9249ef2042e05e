// The Control window: the 2 x 2 entry grid with its captions and totals, the
// results area and the Calculate, Print and Clear buttons, laid out at fixed
// pixel positions in a 500 x 640 content area.
#pragma once

#include <QMainWindow>

#include <memory>

#include "kelvara/ui/WindowServices.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTextEdit;

namespace kelvara::ui {

class CellField;
class GridHints;
class GridLine;
class PictureCanvas;

class ControlWnd : public QMainWindow {
    Q_OBJECT

  public:
    // The name by which the single-instance accessor finds the window.
    static constexpr char kWindowName[] = "ControlWnd.ControlWnd";
    static constexpr int kContentWidth = 500;
    static constexpr int kContentHeight = 640;

    // The face of the five total labels, before a long total narrows it.
    static QFont TotalFont();

    // Builds the window and shows it. Reach it through kelvara::ControlWindow().
    explicit ControlWnd(const WindowServices& services, QWidget* parent = nullptr);
    ~ControlWnd() override;

    // The controls, in creation order (which is also their stacking order).
    CellField* EditFlda() const { return editFlda_; }
    CellField* EditFldb() const { return editFldb_; }
    CellField* EditFldc() const { return editFldc_; }
    CellField* EditFldd() const { return editFldd_; }
    GridLine* Line1() const { return line1_; }
    GridLine* Line2() const { return line2_; }
    GridLine* Line4() const { return line4_; }
    GridLine* Line3() const { return line3_; }
    GridLine* Line5() const { return line5_; }
    GridLine* Line6() const { return line6_; }
    QPushButton* ClearBtn() const { return clearBtn_; }
    QPushButton* CalculateBtn() const { return calculateBtn_; }
    GridLine* Line7() const { return line7_; }
    GridLine* Line8() const { return line8_; }
    GridLine* Line9() const { return line9_; }
    GridLine* Line10() const { return line10_; }
    GridLine* Line11() const { return line11_; }
    GridLine* Line12() const { return line12_; }
    QTextEdit* ResultsFld() const { return resultsFld_; }
    PictureCanvas* Canvas1() const { return canvas1_; }
    QLabel* Row1() const { return row1_; }
    QLabel* Row2() const { return row2_; }
    QLabel* Column1() const { return column1_; }
    QLabel* Column2() const { return column2_; }
    QLabel* Total1() const { return total1_; }
    QPushButton* PrintBtn() const { return printBtn_; }
    QLabel* DisorderTxt() const { return disorderTxt_; }
    QLabel* PresentTxt() const { return presentTxt_; }
    QLabel* AbsentTxt() const { return absentTxt_; }
    QLabel* TestTxt() const { return testTxt_; }
    QLabel* PositiveTxt() const { return positiveTxt_; }
    QLabel* NegativeTxt() const { return negativeTxt_; }
    PictureCanvas* Canvas2() const { return canvas2_; }
    QLabel* TPtext() const { return tPtext_; }
    QLabel* TNtext() const { return tNtext_; }
    QLabel* FNtext() const { return fNtext_; }
    QLabel* FPtext() const { return fPtext_; }
    QLabel* cText() const { return cText_; }

    // The grid. The key filter of all four cell fields: true when
    // the key is refused (with the beep) and not entered.
    bool EditFlda_KeyDown(const QString& key);
    // Any change of a cell's text: the results area is emptied.
    void EditFlda_TextChange();
    // The question mark: the description window, in front. Returns false.
    bool Canvas2_MouseDown(QPoint position);
    // The hover hints of the cell fields.
    GridHints* Hints() const { return hints_; }

    // Calculate and Clear.
    void CalculateBtn_Action();
    void ClearBtn_Action();

    // The window's own events: it became the active window; it was closed.
    void Event_Activate();
    void Event_Close();

    // Print: one page with the banner, the grid and the results area.
    void PrintBtn_Action();

    // The intervals of the last calculation (ControlWndIntervals.cpp): the
    // results area's context menu, its standard entries with the Window
    // menu's intervals and post-test commands below them ("95% Confidence
    // Intervals…", with the chosen level, and "Post-test Probability…"),
    // enabled while the area holds a report.
    std::unique_ptr<QMenu> ResultsFldContextMenu(const QPoint& position);
    void ResultsFld_ContextMenu(const QPoint& position);
    QAction* IntervalsAction() const { return intervalsAction_; }
    bool ConfidenceIntervals_Action();
    QAction* PostTestAction() const { return postTestAction_; }
    bool PostTestProbability_Action();

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void Layout();
    void CreateControls();
    void SetTabOrder();
    void ConnectCellField(CellField* field);
    void OfferIntervalsCommand();
    void ResultsFld_TextChange();

    CellField* MakeCellField(const char* name, const QRect& geometry, const QString& accessible);
    GridLine* MakeLine(const char* name, QPoint from, QPoint to, const QColor& colour,
                       const QString& accessible);
    QPushButton* MakeButton(const char* name, const QRect& geometry, const QString& caption);
    QLabel* MakeLabel(const char* name, const QRect& geometry, const QString& text,
                      const QFont& font, const QColor& colour, Qt::Alignment alignment,
                      const QString& accessible);
    PictureCanvas* MakeCanvas(const char* name, const QRect& geometry, const QPixmap& picture,
                              const QString& accessible);

    const WindowServices services_;
    QWidget* content_ = nullptr;

    CellField* editFlda_ = nullptr;
    CellField* editFldb_ = nullptr;
    CellField* editFldc_ = nullptr;
    CellField* editFldd_ = nullptr;
    GridLine* line1_ = nullptr;
    GridLine* line2_ = nullptr;
    GridLine* line4_ = nullptr;
    GridLine* line3_ = nullptr;
    GridLine* line5_ = nullptr;
    GridLine* line6_ = nullptr;
    QPushButton* clearBtn_ = nullptr;
    QPushButton* calculateBtn_ = nullptr;
    GridLine* line7_ = nullptr;
    GridLine* line8_ = nullptr;
    GridLine* line9_ = nullptr;
    GridLine* line10_ = nullptr;
    GridLine* line11_ = nullptr;
    GridLine* line12_ = nullptr;
    QTextEdit* resultsFld_ = nullptr;
    PictureCanvas* canvas1_ = nullptr;
    QLabel* row1_ = nullptr;
    QLabel* row2_ = nullptr;
    QLabel* column1_ = nullptr;
    QLabel* column2_ = nullptr;
    QLabel* total1_ = nullptr;
    QPushButton* printBtn_ = nullptr;
    QLabel* disorderTxt_ = nullptr;
    QLabel* presentTxt_ = nullptr;
    QLabel* absentTxt_ = nullptr;
    QLabel* testTxt_ = nullptr;
    QLabel* positiveTxt_ = nullptr;
    QLabel* negativeTxt_ = nullptr;
    PictureCanvas* canvas2_ = nullptr;
    QLabel* tPtext_ = nullptr;
    QLabel* tNtext_ = nullptr;
    QLabel* fNtext_ = nullptr;
    QLabel* fPtext_ = nullptr;
    QLabel* cText_ = nullptr;

    GridHints* hints_ = nullptr;
    QAction* intervalsAction_ = nullptr;
    QAction* postTestAction_ = nullptr;
};

}  // namespace kelvara::ui
