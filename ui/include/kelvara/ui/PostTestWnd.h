// The post-test window: what a positive or a negative result means for a
// patient whose pre-test probability the user types (in percent; it starts
// at the prevalence of the last calculation's table). It shows the post-test
// probabilities with their limits and the predictive values at that
// probability in a table, and the Fagan nomogram of them. It follows the
// calculation store like the intervals window: a new Calculate refills it,
// an emptied results area leaves it saying that there is no calculation.
// The nomogram can be saved as PNG, SVG or PDF and printed on one page; the
// numbers can be copied as tab-separated text. No menu bar; blocks nothing.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "kelvara/contingency_table.h"
#include "kelvara/posttest.h"
#include "kelvara/ui/PretestField.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace kelvara::ui {

class AnalysisSettings;
class CalculationStore;
class NomogramView;
class ResultTableModel;
class UserSeams;
struct WindowServices;

class PostTestWnd : public QWidget {
    Q_OBJECT

  public:
    // The name by which the single-instance accessor finds the window.
    static constexpr char kWindowName[] = "PostTestWnd.PostTestWnd";

    // Asks where to save the nomogram; an empty path when the user cancelled.
    // None: the services' file dialog, for PNG, SVG or PDF.
    using SavePathChooser = std::function<QString(QWidget* parent)>;

    // Builds the window and shows it. Reach it through kelvara::PostTestWindow().
    // It follows the services' store and prints through their printer dialog.
    // Its limits are at the confidence level of the services' analysis
    // settings, and follow it when it changes. A new window follows the
    // table's prevalence until the user types a probability, which it keeps
    // in those settings.
    explicit PostTestWnd(const WindowServices& services,
                         SavePathChooser chooseSavePath = {},
                         QWidget* parent = nullptr);
    ~PostTestWnd() override;

    QLabel* CaptionTxt() const { return captionTxt_; }
    QLineEdit* PretestFld() const { return pretestFld_; }
    QLabel* MessageTxt() const { return messageTxt_; }
    QTableView* ResultsTbl() const { return resultsTbl_; }
    ResultTableModel* Model() const { return model_; }
    QLabel* LimitsTxt() const { return limitsTxt_; }
    NomogramView* Nomogram() const { return nomogram_; }
    QLabel* NoteTxt() const { return noteTxt_; }
    QPushButton* CopyBtn() const { return copyBtn_; }
    QPushButton* SaveBtn() const { return saveBtn_; }
    QPushButton* PrintBtn() const { return printBtn_; }

    // The numbers shown, when there are any.
    const std::optional<PostTest>& Current() const { return post_; }

    // Takes the store's reported table: the numbers follow it; the pre-test
    // probability follows its prevalence until the user types one.
    void Refresh();
    // The user changed the pre-test probability.
    void PretestFld_TextEdit(const QString& text);
    // The numbers as tab-separated text, unrounded, with a line of the
    // column titles; empty when there are none.
    QString TabSeparated() const;
    void CopyBtn_Action();
    void SaveBtn_Action();
    void PrintBtn_Action();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void Layout();
    void CreateControls();
    void Recompute();
    // The level, method or typed probability changed, here or elsewhere.
    void Settings_Change();
    void ShowNumbers();

    CalculationStore& store_;
    UserSeams& seams_;
    SavePathChooser chooseSavePath_;
    AnalysisSettings& settings_;

    std::optional<ContingencyTable> table_;
    std::optional<double> pretest_;
    bool pretestTyped_ = false;
    std::optional<PostTest> post_;

    QLabel* captionTxt_ = nullptr;
    PretestField* pretestFld_ = nullptr;
    QLabel* messageTxt_ = nullptr;
    QTableView* resultsTbl_ = nullptr;
    ResultTableModel* model_ = nullptr;
    QLabel* limitsTxt_ = nullptr;
    NomogramView* nomogram_ = nullptr;
    QLabel* noteTxt_ = nullptr;
    QPushButton* copyBtn_ = nullptr;
    QPushButton* saveBtn_ = nullptr;
    QPushButton* printBtn_ = nullptr;
    QAction* copyAction_ = nullptr;
};

}  // namespace kelvara::ui
