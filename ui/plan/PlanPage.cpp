/*
 * The shared part of the planning pages. Subclasses add fields and choices to the form, and each
 * of these calls Recompute on a user edit or a change of choice. Recompute shows the confidence
 * level from the analysis settings and calls the subclass's Compute. Compute reads the fields
 * through the Read helpers, which pass one error string along and keep only its first message. It
 * ends in ShowMessage or ShowPlan, which switch the message, result table, protocol sentence, Copy
 * button and plot between an error and a plan.
 */
#include "kelvara/ui/PlanPage.h"

#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <string_view>

#include "kelvara/intervals.h"
#include "kelvara/number_format.h"
#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/ResultTablePanel.h"
#include "kelvara/ui/SvgPlotView.h"

namespace kelvara::ui {

namespace {

// Uses the view's length, since a string_view need not end in a null.
QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

// Turns an engine sentence into a message: the first letter is made upper-case and a full stop is
// added if missing, so "power too low" becomes "Power too low."; an empty sentence stays empty,
// which callers take as no error.
QString PlanMessage(const std::string& engineSentence) {
    QString message = FromStd(engineSentence);
    if (!message.isEmpty()) {
        message[0] = message[0].toUpper();
        if (!message.endsWith(QLatin1Char('.'))) {
            message += QLatin1Char('.');
        }
    }
    return message;
}

PlanPage::PlanPage(AnalysisSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    // Builds only the shared controls; the subclass adds its own rows afterwards.
    CreateControls();
}

PlanPage::~PlanPage() = default;

void PlanPage::CreateControls() {
    form_ = new QFormLayout;

    levelTxt_ = new QLabel(this);
    levelTxt_->setObjectName(QStringLiteral("LevelTxt"));
    levelTxt_->setTextFormat(Qt::PlainText);
    levelTxt_->setAccessibleName(tr("Confidence level"));

    messageTxt_ = new QLabel(this);
    messageTxt_->setObjectName(QStringLiteral("MessageTxt"));
    messageTxt_->setTextFormat(Qt::PlainText);
    messageTxt_->setWordWrap(true);
    messageTxt_->setAccessibleName(tr("Message"));

    results_ = new ResultTablePanel(tr("Study size"), this);
    results_->setObjectName(QStringLiteral("ResultsPanel"));
    // The table takes the height of its rows with no vertical scroll bar, so the plot, with
    // stretch 1, gets the rest of the page.
    results_->View()->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    results_->View()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    results_->View()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    sentenceTxt_ = new QLabel(this);
    sentenceTxt_->setObjectName(QStringLiteral("SentenceTxt"));
    sentenceTxt_->setTextFormat(Qt::PlainText);
    sentenceTxt_->setWordWrap(true);
    sentenceTxt_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sentenceTxt_->setAccessibleName(tr("Sentence for the study protocol"));

    copyBtn_ = new QPushButton(tr("&Copy"), this);
    copyBtn_->setObjectName(QStringLiteral("CopyBtn"));
    copyBtn_->setAccessibleName(tr("Copy the sentence"));
    copyBtn_->setToolTip(tr("Copy the sentence for the study protocol"));
    connect(copyBtn_, &QPushButton::clicked, this, &PlanPage::CopyBtn_Action);

    plot_ = new SvgPlotView(this);
    plot_->setObjectName(QStringLiteral("PlotView"));
    plot_->setAccessibleName(tr("Plot of the study size"));

    auto* sentenceRow = new QHBoxLayout;
    sentenceRow->addWidget(sentenceTxt_, 1);
    sentenceRow->addWidget(copyBtn_, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout(this);
    column->addLayout(form_);
    column->addWidget(levelTxt_);
    column->addWidget(messageTxt_);
    column->addWidget(results_);
    column->addLayout(sentenceRow);
    column->addWidget(plot_, 1);
}

QLineEdit* PlanPage::AddField(const QString& objectName, const QString& label, const QString& text,
                              const QString& toolTip) {
    auto* field = new QLineEdit(text, this);
    field->setObjectName(objectName);
    field->setToolTip(toolTip);
    auto* caption = new QLabel(label, this);
    // The buddy makes the label's & mnemonic focus the field; the accessible name drops the &.
    caption->setBuddy(field);
    field->setAccessibleName(QString(label).remove(QLatin1Char('&')));
    form_->addRow(caption, field);
    // textEdited comes only from the user, so setting a field's text in code does not recompute.
    connect(field, &QLineEdit::textEdited, this, &PlanPage::Recompute);
    return field;
}

QLineEdit* PlanPage::AddPrevalenceField(const QString& text) {
    return AddField(QStringLiteral("PrevalenceFld"), tr("P&revalence (%):"), text,
                    tr("The prevalence of the disorder among the patients to be recruited, in "
                       "percent"));
}

void PlanPage::AddProportionChoice() {
    proportionChoice_ = AddChoice(QStringLiteral("ProportionChoice"), tr("Plan &for:"),
                                  {tr("Sensitivity (patients with the disorder)"),
                                   tr("Specificity (patients without the disorder)")});
}

QComboBox* PlanPage::AddChoice(const QString& objectName, const QString& label,
                               const QStringList& items) {
    auto* choice = new QComboBox(this);
    choice->setObjectName(objectName);
    choice->addItems(items);
    auto* caption = new QLabel(label, this);
    caption->setBuddy(choice);
    choice->setAccessibleName(QString(label).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
    form_->addRow(caption, choice);
    // currentIndexChanged also fires on changes made in code.
    connect(choice, &QComboBox::currentIndexChanged, this, &PlanPage::Recompute);
    return choice;
}

PlanProportion PlanPage::Proportion() const {
    // Pages without the proportion choice plan for sensitivity.
    return proportionChoice_ != nullptr && proportionChoice_->currentIndex() == 1
               ? PlanProportion::Specificity
               : PlanProportion::Sensitivity;
}

std::optional<double> PlanPage::Read(const QLineEdit* field, const QString& name,
                                     QString& error) const {
    return ReadNumber(field, name, true, error);
}

std::optional<double> PlanPage::ReadPlain(const QLineEdit* field, const QString& name,
                                          QString& error) const {
    return ReadNumber(field, name, false, error);
}

double PlanPage::ReadPlainRequired(const QLineEdit* field, const QString& name,
                                   QString& error) const {
    // Only the first empty field is named, and only when no earlier field failed; the value
    // returned for a missing number is 0.
    if (field->text().trimmed().isEmpty() && error.isEmpty()) {
        error = tr("The %1 is empty.").arg(name);
    }
    return ReadPlain(field, name, error).value_or(0);
}

std::optional<double> PlanPage::ReadNumber(const QLineEdit* field, const QString& name,
                                           bool percent, QString& error) const {
    // Blanks are trimmed; an empty field gives no value and sets no error, leaving it to the
    // Required readers to complain.
    const QByteArray utf8 = field->text().toUtf8();
    std::string_view number =
        TrimBlanks(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    if (number.empty()) {
        return std::nullopt;
    }
    // Only percentages may end in one %, which is dropped along with the blanks before it: "90 %"
    // reads as 90.
    if (percent && number.back() == '%') {
        number = TrimBlanks(number.substr(0, number.size() - 1));
    }
    // The whole remaining text must be one number, so "%" alone or "90x" fails; across fields,
    // only the first failure is kept in error.
    if (number.empty() || NumberLength(number) != number.size()) {
        if (error.isEmpty()) {
            error = percent ? tr("The %1 \u201c%2\u201d is not a number: write a percentage, "
                                 "such as 90 or 90%.")
                                  .arg(name, field->text().trimmed())
                            : tr("The %1 \u201c%2\u201d is not a number: write a decimal "
                                 "number, such as 0.8.")
                                  .arg(name, field->text().trimmed());
        }
        return std::nullopt;
    }
    if (!percent) {
        return TextToNumber(number);
    }
    // Two places to the left in the decimal text itself, so that 90 reads as
    // the very double of 0.9.
    if (number.find_first_of("eE") == std::string_view::npos) {
        return TextToNumber(std::string(number) + "e-2");
    }
    // With an exponent already written, a second one could not be added, so this divides instead:
    // "9e1" gives 90 / 100 = 0.9.
    return TextToNumber(number) / 100;
}

double PlanPage::ReadRequired(const QLineEdit* field, const QString& name, QString& error) const {
    if (field->text().trimmed().isEmpty() && error.isEmpty()) {
        error = tr("The %1 is empty.").arg(name);
    }
    return Read(field, name, error).value_or(0);
}

double PlanPage::Level() const {
    return settings_.Level();
}

void PlanPage::Recompute() {
    // The level line is refreshed before Compute, so it follows the settings too.
    levelTxt_->setText(tr("Confidence level: %1%, as chosen in the confidence intervals window.")
                           .arg(FromStd(LevelPercentText(Level()))));
    Compute();
}

void PlanPage::ShowMessage(const QString& message) {
    // Clearing sentence_ makes Copy do nothing until a plan is shown again.
    sentence_.clear();
    messageTxt_->setText(message);
    results_->Clear();
    sentenceTxt_->clear();
    copyBtn_->setEnabled(false);
    plot_->SetSvg(QByteArray(), message);
}

void PlanPage::ShowPlan(const ResultTable& table, const std::string& sentence,
                        const std::string& svg) {
    // The sentence is kept for Copy as well as shown.
    sentence_ = FromStd(sentence);
    messageTxt_->clear();
    results_->SetTable(table);
    sentenceTxt_->setText(sentence_);
    copyBtn_->setEnabled(true);
    plot_->SetSvg(QByteArray::fromStdString(svg), QString());
}

void PlanPage::CopyBtn_Action() {
    if (!sentence_.isEmpty()) {
        QGuiApplication::clipboard()->setText(sentence_);
    }
}

}  // namespace kelvara::ui
