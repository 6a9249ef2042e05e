#include "ReportPage.h"

#include <QFont>
#include <QPainter>

#include <algorithm>

#include "kelvara/ui/DesignFont.h"
#include "kelvara/ui/PointPage.h"
#include "kelvara/ui/StyledTextBlock.h"

namespace kelvara::ui {

namespace {

// One line at its baseline, never wrapped nor condensed.
void DrawLine(QPainter& painter, const QPointF& baseline, const QString& text) {
    if (!text.isEmpty()) {
        painter.drawText(baseline, text);
    }
}

}  // namespace

ReportPage::ReportPage(const QPixmap& banner, const std::array<QString, CaptionCount>& captions,
                       const std::array<QString, CellCount>& cells, const QTextDocument& report)
    : banner_(banner), captions_(captions), cells_(cells), report_(report) {}

QFont ReportPage::CourierOnPage(int size) {
    QFont font(FaceFamily(FontFace::Courier));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // In pixels of the page's painter, which are points.
    font.setPixelSize(size);
    return font;
}

bool ReportPage::Print(QPagedPaintDevice& device) const {
    PointPage page(device);
    if (!page.IsOpen()) {
        return false;
    }
    Draw(page.Painter(), page.PaperSize().height());
    return page.Finish();
}

void ReportPage::Draw(QPainter& painter, qreal paperHeight) const {
    if (!banner_.isNull()) {
        painter.drawPixmap(kBannerTopLeft, banner_);
    }

    painter.setPen(Qt::black);
    for (int caption = 0; caption < CaptionCount; ++caption) {
        painter.setFont(CourierOnPage(kCaptionSizes[caption]));
        DrawLine(painter, kCaptionBaselines[caption], captions_[caption]);
    }
    painter.setFont(CourierOnPage(kCellSize));
    for (int cell = 0; cell < CellCount; ++cell) {
        DrawLine(painter, kCellBaselines[cell], cells_[cell]);
    }

    // A line half on the paper would be printed cut through: on short paper
    // the block ends where the paper does.
    const qreal height = std::min(kReportHeight, paperHeight - kReportTopLeft.y());
    StyledTextBlock(report_, kReportWidth).DrawBlock(painter, kReportTopLeft, height);
}

}  // namespace kelvara::ui
