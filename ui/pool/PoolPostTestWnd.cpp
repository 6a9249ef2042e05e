/*
 * Shows what the pooled fit it is given means at the pre-test probability held in the shared
 * analysis settings: a table of post-test probabilities, a limits line, a nomogram and its notes.
 * Edits to the pre-test field are written into those settings, and their changed signal comes back
 * through Settings_Change, which refreshes the field and recomputes. Recompute rebuilds every
 * shown part from the current fit and pre-test. When either is missing or the fit failed, it
 * clears them and explains why. SetFit replaces the fit and recomputes at once.
 */
#include "kelvara/ui/PoolPostTestWnd.h"

#include <QFormLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>

#include <string_view>

#include "kelvara/nomogram_content.h"
#include "kelvara/pool_posttest.h"
#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/NomogramView.h"
#include "kelvara/ui/PoolFit.h"
#include "kelvara/ui/PretestField.h"
#include "kelvara/ui/ResultTablePanel.h"

namespace kelvara::ui {

namespace {

// Reads the view's bytes as UTF-8 with an explicit length, since a string_view need not end in a
// null.
QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

PoolPostTestWnd::PoolPostTestWnd(AnalysisSettings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window), settings_(settings) {
    setObjectName(QStringLiteral("PoolPostTestWnd"));
    setWindowTitle(tr("Post-test Probability from the Pooled Likelihood Ratios"));
    CreateControls();
    // This runs after every control exists; it shows any pre-test already set and fills the
    // results.
    Settings_Change();
}

PoolPostTestWnd::~PoolPostTestWnd() = default;

ResultTableModel* PoolPostTestWnd::Model() const {
    return results_->Model();
}

QLineEdit* PoolPostTestWnd::PretestFld() const {
    return pretestFld_;
}

void PoolPostTestWnd::CreateControls() {
    pretestFld_ = new PretestField(
        tr("The probability of the disorder before the test, in percent (for example 12 or "
           "12%)"),
        this);
    // textEdited fires only on the user's own edits, not on setText, so ShowProbability writing
    // the field from Settings_Change does not loop back here.
    connect(pretestFld_, &QLineEdit::textEdited, this, &PoolPostTestWnd::PretestFld_TextEdit);

    messageTxt_ = new QLabel(this);
    messageTxt_->setObjectName(QStringLiteral("MessageTxt"));
    messageTxt_->setTextFormat(Qt::PlainText);
    messageTxt_->setWordWrap(true);
    messageTxt_->setAccessibleName(tr("Message"));

    results_ = new ResultTablePanel(tr("Post-test probabilities and predictive values"), this);

    limitsTxt_ = new QLabel(this);
    limitsTxt_->setTextFormat(Qt::PlainText);
    nomogram_ = new NomogramView(this);
    noteTxt_ = new QLabel(this);
    noteTxt_->setTextFormat(Qt::PlainText);
    noteTxt_->setWordWrap(true);

    auto* form = new QFormLayout;
    auto* pretestLbl = new QLabel(tr("Pre-&test probability (%):"), this);
    pretestLbl->setBuddy(pretestFld_);
    form->addRow(pretestLbl, pretestFld_);

    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(messageTxt_);
    column->addWidget(results_);
    column->addWidget(limitsTxt_);
    column->addWidget(nomogram_, 1);
    column->addWidget(noteTxt_);

    // Connected only after the field, message, results and nomogram exist, since Settings_Change
    // and Recompute touch all of them.
    connect(&settings_, &AnalysisSettings::changed, this, &PoolPostTestWnd::Settings_Change);
    auto* escape = new QShortcut(QKeySequence::Cancel, this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void PoolPostTestWnd::SetFit(std::shared_ptr<const PoolFit> fit) {
    fit_ = std::move(fit);
    Recompute();
}

// An unreadable entry leaves its error as the message and sets the shared pre-test to empty, so
// the results clear as well.
void PoolPostTestWnd::PretestFld_TextEdit(const QString& text) {
    const PretestReading reading = PretestField::Read(text);
    messageTxt_->setText(FromStd(reading.error));
    const std::optional<double> pretest =
        reading.ok ? std::optional<double>(reading.value) : std::nullopt;
    // When the reading equals the stored value, the shared settings are left untouched and this
    // window recomputes by itself.
    if (settings_.Pretest() == pretest) {
        Recompute();
    } else {
        settings_.SetPretest(pretest);  // recomputes through Settings_Change
    }
}

void PoolPostTestWnd::Settings_Change() {
    const std::optional<double>& pretest = settings_.Pretest();
    // While the field has focus the user is typing, so the stored value is not written over the
    // text. An empty pre-test leaves the field and any message as they are.
    if (pretest && !pretestFld_->hasFocus()) {
        pretestFld_->ShowProbability(*pretest);
        messageTxt_->clear();
    }
    Recompute();
}

void PoolPostTestWnd::Recompute() {
    post_.reset();
    const std::optional<double>& pretest = settings_.Pretest();
    // A post-test is computed only with a fit, a successful result and a pre-test; in every other
    // case post_ stays empty.
    if (fit_ && fit_->result.ok && pretest) {
        post_ = ComputePooledPostTest(fit_->result, *pretest);
    }
    limitsTxt_->clear();
    noteTxt_->clear();
    if (!post_) {
        results_->Clear();
        // The nomogram's message names what is lacking: a usable fit without a pre-test asks for
        // one, and a missing or failed fit points back to the pool window.
        nomogram_->SetContent(std::nullopt,
                              fit_ && fit_->result.ok
                                  ? tr("Enter a pre-test probability between 0% and 100% to "
                                       "draw the nomogram.")
                                  : tr("Nothing is pooled: the pool window's table of studies "
                                       "has no result."));
        return;
    }
    results_->SetTable(PooledPostTestTable(*post_));
    limitsTxt_->setText(FromStd(PostTestLimitsLine(*post_)));
    // The notes come from the same content the nomogram draws, so the two always match.
    const NomogramContent content = NomogramContentOf(*post_);
    nomogram_->SetContent(content, QString());
    noteTxt_->setText(FromStd(NomogramNotes(content)));
}

}  // namespace kelvara::ui
