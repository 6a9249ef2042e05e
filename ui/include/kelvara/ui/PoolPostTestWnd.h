// What the pooled likelihood ratios mean for a patient: the post-test
// probabilities with their limits and the predictive values at the pre-test
// probability of the analysis settings (typed here or in the post-test
// window, in percent), and their Fagan nomogram. The pool window opens it
// and hands it each new fit; it shows the table and the nomogram of the
// post-test window's own widgets.
#pragma once

#include <QWidget>

#include <memory>
#include <optional>

#include "kelvara/posttest.h"

class QLabel;
class QLineEdit;

namespace kelvara::ui {

class AnalysisSettings;
class NomogramView;
class PretestField;
class ResultTableModel;
class ResultTablePanel;
struct PoolFit;

class PoolPostTestWnd : public QWidget {
    Q_OBJECT

  public:
    PoolPostTestWnd(AnalysisSettings& settings, QWidget* parent);
    ~PoolPostTestWnd() override;

    // The fit whose likelihood ratios to use; null or one that pooled
    // nothing leaves the window saying so.
    void SetFit(std::shared_ptr<const PoolFit> fit);

    QLineEdit* PretestFld() const;
    QLabel* MessageTxt() const { return messageTxt_; }
    ResultTableModel* Model() const;
    NomogramView* Nomogram() const { return nomogram_; }
    // The numbers shown, when there are any.
    const std::optional<PostTest>& Current() const { return post_; }

    void PretestFld_TextEdit(const QString& text);

  private:
    void CreateControls();
    void Settings_Change();
    void Recompute();

    AnalysisSettings& settings_;
    std::shared_ptr<const PoolFit> fit_;
    std::optional<PostTest> post_;

    PretestField* pretestFld_ = nullptr;
    QLabel* messageTxt_ = nullptr;
    ResultTablePanel* results_ = nullptr;
    QLabel* limitsTxt_ = nullptr;
    NomogramView* nomogram_ = nullptr;
    QLabel* noteTxt_ = nullptr;
};

}  // namespace kelvara::ui
