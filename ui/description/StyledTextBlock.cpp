#include "kelvara/ui/StyledTextBlock.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QGuiApplication>
#include <QList>
#include <QPainter>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

#include "TextLayoutDevice.h"

namespace kelvara::ui {

namespace {

// Layout units to a point: fine enough that no size is rounded visibly.
constexpr int kUnitsPerPoint = 100;

qreal ScreenPointsPerPixel() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 0.0;
    return 72.0 / (dpi > 0.0 ? dpi : 96.0);
}

// A font sized in pixels is tied to the device it is drawn on; in points it
// can be laid out for the page like every other.
QFont InPoints(QFont font) {
    if (font.pixelSize() > 0) {
        font.setPointSizeF(font.pixelSize() * ScreenPointsPerPixel());
    }
    return font;
}

QTextCharFormat InPoints(QTextCharFormat format) {
    if (format.hasProperty(QTextFormat::FontPixelSize)) {
        const int pixels = format.intProperty(QTextFormat::FontPixelSize);
        format.clearProperty(QTextFormat::FontPixelSize);
        format.setFontPointSize(pixels * ScreenPointsPerPixel());
    }
    return format;
}

void SizeFontsInPoints(QTextDocument& document) {
    document.setDefaultFont(InPoints(document.defaultFont()));

    struct Run {
        int position;
        int length;
        QTextCharFormat format;
    };
    QList<Run> runs;
    QList<QTextBlock> blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.charFormat().hasProperty(QTextFormat::FontPixelSize)) {
            blocks.append(block);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().hasProperty(QTextFormat::FontPixelSize)) {
                runs.append({fragment.position(), fragment.length(), fragment.charFormat()});
            }
        }
    }
    QTextCursor cursor(&document);
    for (const QTextBlock& block : blocks) {
        cursor.setPosition(block.position());
        cursor.setBlockCharFormat(InPoints(block.charFormat()));
    }
    for (const Run& run : runs) {
        cursor.setPosition(run.position);
        cursor.setPosition(run.position + run.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(InPoints(run.format));
    }
}

}  // namespace

StyledTextBlock::StyledTextBlock(const QTextDocument& text, qreal width)
    : device_(std::make_unique<TextLayoutDevice>(kUnitsPerPoint)),
      document_(text.clone()),
      width_(width) {
    SizeFontsInPoints(*document_);
    // The block starts at its first line: no margin around the text.
    document_->setDocumentMargin(0);
    // Glyphs are placed by the font's own advances, not by advances rounded
    // to whole pixels.
    QTextOption option = document_->defaultTextOption();
    option.setUseDesignMetrics(true);
    document_->setDefaultTextOption(option);
    document_->documentLayout()->setPaintDevice(device_.get());
    document_->setTextWidth(width * kUnitsPerPoint);
}

StyledTextBlock::~StyledTextBlock() = default;

qreal StyledTextBlock::FittingHeight(qreal height) const {
    const qreal limit = height * kUnitsPerPoint;
    // Cut above the highest line that reaches past the block's bottom.
    qreal cut = limit;
    const QAbstractTextDocumentLayout* layout = document_->documentLayout();
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
        const qreal blockTop = layout->blockBoundingRect(block).top();
        if (blockTop >= cut) {
            break;
        }
        const QTextLayout* lines = block.layout();
        for (int i = 0; lines && i < lines->lineCount(); ++i) {
            const QRectF line = lines->lineAt(i).rect().translated(0, blockTop);
            if (line.bottom() > limit) {
                cut = std::min(cut, line.top());
            }
        }
    }
    return std::max<qreal>(cut, 0) / kUnitsPerPoint;
}

void StyledTextBlock::DrawBlock(QPainter& painter, const QPointF& topLeft, qreal height,
                                const QColor& ink) const {
    const qreal fitting = FittingHeight(height);
    if (fitting <= 0) {
        return;
    }
    const QRectF shown(0, 0, width_ * kUnitsPerPoint, fitting * kUnitsPerPoint);
    painter.save();
    painter.translate(topLeft);
    painter.scale(1.0 / kUnitsPerPoint, 1.0 / kUnitsPerPoint);
    painter.setClipRect(shown, Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext context;
    // The layout draws every line that touches its clip, the first line cut
    // off included, whose top is the block's new bottom: that line must not
    // touch it, or its text would be in the print job, only hidden.
    context.clip = shown.adjusted(0, 0, 0, -1);
    context.palette.setColor(QPalette::Text, ink);
    document_->documentLayout()->draw(&painter, context);
    painter.restore();
}

}  // namespace kelvara::ui
