/*
 * Draws a Fagan nomogram from stored content, or a centred message when there is none. SetContent
 * replaces both and asks for a repaint. paintEvent then either gives the whole widget rectangle to
 * PaintNomogram, or fills it white and word-wraps the message inside an 8-pixel margin.
 */
#include "kelvara/ui/NomogramView.h"

#include <QFontMetrics>
#include <QPainter>

namespace kelvara::ui {

NomogramView::NomogramView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NomogramView"));
    setAccessibleName(tr("Fagan nomogram"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void NomogramView::SetContent(const std::optional<NomogramContent>& content,
                              const QString& emptyText) {
    content_ = content;
    emptyText_ = emptyText;
    update();
}

// Room for the scales' 21 labels each, in the window's font.
QSize NomogramView::sizeHint() const {
    // Both hints scale with the line height, so a 16-pixel line gives a preferred size of 640 by
    // 576 and a minimum of 448 by 384.
    const int line = fontMetrics().height();
    return {line * 40, line * 36};
}

QSize NomogramView::minimumSizeHint() const {
    const int line = fontMetrics().height();
    return {line * 28, line * 24};
}

void NomogramView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (content_) {
        PaintNomogram(painter, QRectF(rect()), *content_);
        return;
    }
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, emptyText_);
}

}  // namespace kelvara::ui
