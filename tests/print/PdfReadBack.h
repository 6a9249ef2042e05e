// Reads a printed PDF back with poppler's command-line tools: the number of
// pages, the words of the first page with their boxes (pdftotext -bbox), the
// pictures placed on it (pdfimages -list) and the page rendered as an image
// (pdftoppm). All positions are in points from the page's top-left corner.
//
// A word's box is its glyph box as poppler computes it: from the baseline,
// up by the font's ascent and down by its descent, both times the font size,
// with ascent and descent taken from the font's descriptor in the PDF. So
// the baseline and the size of a word follow back from its box once those
// two are known; they are read from the file, which must use fonts of one
// ascent and descent (true of pages printed in one face).
#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>

namespace kelvara::testing {

struct PdfWord {
    QString text;
    QRectF box;
};

struct PdfPicture {
    QSize pixels;
    int xPpi = 0;
    int yPpi = 0;
};

class PdfReadBack {
public:
    explicit PdfReadBack(QString path);

    // Empty when every tool ran; otherwise what went wrong.
    const QString& Error() const { return error_; }

    int Pages() const { return pages_; }
    QSizeF PageSize() const { return pageSize_; }
    const QList<PdfWord>& Words() const { return words_; }
    const QList<PdfPicture>& Pictures() const { return pictures_; }

    // Whether the baseline could be derived (the font descriptor was read).
    bool KnowsBaselines() const { return ascent_ > descent_; }
    qreal BaselineOf(const PdfWord& word) const;
    qreal FontSizeOf(const PdfWord& word) const;

    // The word `text` whose baseline starts within `tolerance` points of
    // `baselineStart`, if any.
    std::optional<PdfWord> WordAt(const QString& text, const QPointF& baselineStart,
                                  qreal tolerance) const;
    // Every word whose baseline starts within `tolerance` points of the point.
    QList<PdfWord> WordsAt(const QPointF& baselineStart, qreal tolerance) const;

    // The first page at `dotsPerInch`; a null image when it cannot be made.
    QImage Render(int dotsPerInch) const;

private:
    QString Run(const QString& tool, const QStringList& arguments);
    void ReadInfo();
    void ReadWords();
    void ReadPictures();
    void ReadFontMetrics();

    QString path_;
    QString error_;
    int pages_ = 0;
    QSizeF pageSize_;
    QList<PdfWord> words_;
    QList<PdfPicture> pictures_;
    qreal ascent_ = 0;   // fraction of the font size above the baseline
    qreal descent_ = 0;  // below it, negative
};

}  // namespace kelvara::testing
