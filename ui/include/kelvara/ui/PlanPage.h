// One plan of the study-planning window, what its three tabs share: fields
// read as percentages ("90" or "90%", as the post-test window reads its
// probability), the confidence level of the analysis settings, and what the
// engine makes of them: when a value is out of range, the engine's sentence
// saying so and no number; else the result table, the sentence for the
// study protocol with a Copy button, and the plan's plot. Each plan reads its
// own fields and asks the engine in Compute(); the page recomputes on every
// edit and when the level changes.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <string>

#include "kelvara/plan.h"
#include "kelvara/result_table.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kelvara::ui {

class AnalysisSettings;
class ResultTablePanel;
class SvgPlotView;

// The engine's sentence about a value out of range as the window shows it:
// its first letter capitalised, closed by a full stop.
QString PlanMessage(const std::string& engineSentence);

class PlanPage : public QWidget {
    Q_OBJECT

  public:
    explicit PlanPage(AnalysisSettings& settings, QWidget* parent = nullptr);
    ~PlanPage() override;

    QLabel* MessageTxt() const { return messageTxt_; }
    ResultTablePanel* Results() const { return results_; }
    QLabel* SentenceTxt() const { return sentenceTxt_; }
    QPushButton* CopyBtn() const { return copyBtn_; }
    SvgPlotView* Plot() const { return plot_; }
    QLabel* LevelTxt() const { return levelTxt_; }
    // The choice between the sensitivity and the specificity, on the pages
    // that have one; null on the others.
    QComboBox* ProportionChoice() const { return proportionChoice_; }

    // The protocol's sentence shown; empty while there is none.
    const QString& Sentence() const { return sentence_; }

    // Reads the fields at the settings' level and shows the result.
    void Recompute();
    // Puts the sentence on the clipboard.
    void CopyBtn_Action();

  protected:
    // A field of the form with its label; edits recompute.
    QLineEdit* AddField(const QString& objectName, const QString& label, const QString& text,
                        const QString& toolTip);
    // The prevalence of the disorder among the patients to be recruited.
    QLineEdit* AddPrevalenceField(const QString& text);
    // The choice between planning for the sensitivity and for the
    // specificity, as a row of the form; a change recomputes.
    void AddProportionChoice();
    // A choice among `items` as a row of the form; a change recomputes.
    QComboBox* AddChoice(const QString& objectName, const QString& label,
                         const QStringList& items);
    // The proportion chosen; the sensitivity on a page without the choice.
    PlanProportion Proportion() const;

    // A field's value: its percentage as a proportion, nothing when it is
    // empty. A text that is no number leaves `error` saying so (the first
    // such field's), for Compute to show.
    std::optional<double> Read(const QLineEdit* field, const QString& name, QString& error) const;
    // The same for a value the plan needs: an empty field leaves `error`
    // saying so.
    double ReadRequired(const QLineEdit* field, const QString& name, QString& error) const;
    // The same for a field that holds a plain number (0.8), not a
    // percentage.
    std::optional<double> ReadPlain(const QLineEdit* field, const QString& name,
                                    QString& error) const;
    double ReadPlainRequired(const QLineEdit* field, const QString& name, QString& error) const;
    double Level() const;

    // What Compute shows: a sentence instead of numbers (a value out of
    // range, or a search under way), or a plan.
    void ShowMessage(const QString& message);
    void ShowPlan(const ResultTable& table, const std::string& sentence, const std::string& svg);
    // `error` (a field that is no number) when there is one, else what the
    // engine makes of `input`: its sentence about a value out of range, or
    // the plan's table, sentence and plot.
    template <typename Input, typename Plan>
    void ShowPlanOf(const QString& error, const Input& input,
                    std::optional<Plan> (*plan)(const Input&, std::string*),
                    ResultTable (*table)(const Plan&), std::string (*sentence)(const Plan&),
                    std::string (*svg)(const Plan&)) {
        if (!error.isEmpty()) {
            ShowMessage(error);
            return;
        }
        std::string problem;
        const std::optional<Plan> made = plan(input, &problem);
        if (!made) {
            ShowMessage(PlanMessage(problem));
            return;
        }
        ShowPlan(table(*made), sentence(*made), svg(*made));
    }

    // Reads the fields, asks the engine and shows what it says.
    virtual void Compute() = 0;

  private:
    void CreateControls();
    std::optional<double> ReadNumber(const QLineEdit* field, const QString& name, bool percent,
                                     QString& error) const;

    AnalysisSettings& settings_;
    QString sentence_;

    QFormLayout* form_ = nullptr;
    QComboBox* proportionChoice_ = nullptr;
    QLabel* levelTxt_ = nullptr;
    QLabel* messageTxt_ = nullptr;
    ResultTablePanel* results_ = nullptr;
    QLabel* sentenceTxt_ = nullptr;
    QPushButton* copyBtn_ = nullptr;
    SvgPlotView* plot_ = nullptr;
};

}  // namespace kelvara::ui
