#include "StyledTextBlock.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace kelvara::ui {

StyledTextBlock::StyledTextBlock(const QTextDocument& text, qreal width)
    : document_(text.clone()), width_(width) {
    // The block starts at its first line: no margin around the text.
    document_->setDocumentMargin(0);
    // Glyphs are placed by the font's own advances rather than by those
    // rounded to the screen's pixels, which a printer would show as uneven
    // spacing.
    QTextOption option = document_->defaultTextOption();
    option.setUseDesignMetrics(true);
    document_->setDefaultTextOption(option);
    document_->setTextWidth(width);
}

StyledTextBlock::~StyledTextBlock() = default;

qreal StyledTextBlock::FittingHeight(qreal height) const {
    // Cut above the highest line that reaches past the block's bottom.
    qreal cut = height;
    const QAbstractTextDocumentLayout* layout = document_->documentLayout();
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* lines = block.layout();
        if (!lines) {
            continue;
        }
        const qreal blockTop = layout->blockBoundingRect(block).top();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QRectF line = lines->lineAt(i).rect().translated(0, blockTop);
            if (line.bottom() > height) {
                cut = std::min(cut, line.top());
            }
        }
    }
    return std::max<qreal>(cut, 0);
}

void StyledTextBlock::DrawBlock(QPainter& painter, const QPointF& topLeft, qreal height,
                                const QColor& ink) const {
    const QRectF shown(0, 0, width_, FittingHeight(height));
    if (shown.isEmpty()) {
        return;
    }
    painter.save();
    painter.translate(topLeft);
    painter.setClipRect(shown, Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = shown;
    context.palette.setColor(QPalette::Text, ink);
    document_->documentLayout()->draw(&painter, context);
    painter.restore();
}

}  // namespace kelvara::ui
