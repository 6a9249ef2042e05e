/*
 * Reads a PDF once, in its constructor, by running poppler's pdfinfo, pdftotext and pdfimages and
 * by scanning the file's own bytes for font descriptors; after that the results are only read.
 * Each tool run goes through Run, which appends any failure to error_ and hands back empty text,
 * so a failed tool leaves its fields at their defaults and the other readers still run. The
 * baseline and size queries rest on the ascent and descent found last: while those are unknown,
 * sizes are 0 and no word is found at any place. Render runs pdftoppm afresh on each call.
 */
#include "PdfReadBack.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cmath>
#include <utility>

namespace kelvara::testing {

namespace {
// Each tool gets 30 seconds before its run counts as failed.
constexpr int kToolMilliseconds = 30000;
}

// A missing file sets the error and skips every reader, so the page count stays 0 and baselines
// stay unknown.
PdfReadBack::PdfReadBack(QString path) : path_(std::move(path)) {
    if (!QFile::exists(path_)) {
        error_ = QStringLiteral("no PDF at ") + path_;
        return;
    }
    ReadInfo();
    ReadWords();
    ReadPictures();
    ReadFontMetrics();
}

// A run fails on a timeout, a crash or a nonzero exit code. Each failure adds one line to error_,
// so several can pile up.
QString PdfReadBack::Run(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(kToolMilliseconds) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error_ += QStringLiteral("%1 %2 failed (%3): %4\n")
                      .arg(tool, arguments.join(QLatin1Char(' ')), process.errorString(),
                           QString::fromLocal8Bit(process.readAllStandardError()));
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

void PdfReadBack::ReadInfo() {
    const QString info = Run(QStringLiteral("pdfinfo"), {path_});
    // MultilineOption makes ^ match at each line start of pdfinfo's report. A line such as "Page
    // size: 612 x 792 pts" gives 612 by 792.
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(info);
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                           QRegularExpression::MultilineOption)
            .match(info);
    // The page count and the size are set together or not at all.
    if (!pages.hasMatch() || !size.hasMatch()) {
        error_ += QStringLiteral("pdfinfo told no pages or size:\n") + info;
        return;
    }
    pages_ = pages.captured(1).toInt();
    pageSize_ = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
}

void PdfReadBack::ReadWords() {
    // Only page 1 is read, and "-" sends the XHTML to standard output.
    const QString xhtml =
        Run(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-l"), QStringLiteral("1"), path_, QStringLiteral("-")});
    QXmlStreamReader reader(xhtml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.name() != QLatin1String("word")) {
            continue;
        }
        const QXmlStreamAttributes a = reader.attributes();
        const QPointF topLeft(a.value(QLatin1String("xMin")).toDouble(),
                              a.value(QLatin1String("yMin")).toDouble());
        const QPointF bottomRight(a.value(QLatin1String("xMax")).toDouble(),
                                  a.value(QLatin1String("yMax")).toDouble());
        // readElementText reads up to the word's end tag, so the loop resumes after it. The box
        // runs from xMin,yMin to xMax,yMax.
        words_.append({reader.readElementText(), QRectF(topLeft, bottomRight)});
    }
    if (reader.hasError()) {
        error_ += QStringLiteral("pdftotext -bbox gave no readable XHTML: ") + reader.errorString();
    }
}

void PdfReadBack::ReadPictures() {
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    const QString list = Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path_});
    for (const QString& line : list.split(QLatin1Char('\n'))) {
        const QStringList columns = line.simplified().split(QLatin1Char(' '));
        bool isRow = false;
        // Only lines whose first column is an integer are picture rows, which skips the header and
        // its rule. Shorter rows are skipped too, because columns 3, 4, 12 and 13 are width,
        // height and the two resolutions.
        columns.value(0).toInt(&isRow);
        if (!isRow || columns.size() < 14) {
            continue;
        }
        pictures_.append({QSize(columns[3].toInt(), columns[4].toInt()), columns[12].toInt(),
                          columns[13].toInt()});
    }
}

// The descriptor's /Ascent and /Descent, in thousandths of the font size,
// as poppler reads them.
void PdfReadBack::ReadFontMetrics() {
    QFile file(path_);
    // An unreadable file leaves ascent and descent at 0, so KnowsBaselines stays false.
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    // Latin-1 maps each byte to one character, so the pattern sees the file's bytes as they are.
    const QString raw = QString::fromLatin1(file.readAll());
    QSet<std::pair<int, int>> seen;
    static const QRegularExpression descriptor(
        QStringLiteral(
            "/Type\\s*/FontDescriptor.*?/Ascent\\s+(-?[\\d.]+).*?/Descent\\s+(-?[\\d.]+)"),
        QRegularExpression::DotMatchesEverythingOption);
    // The lazy matches pair each descriptor with the next /Ascent and the /Descent after it.
    // Values are rounded to whole thousandths, so descriptors that differ only in fractions count
    // as one.
    for (const QRegularExpressionMatch& match : descriptor.globalMatch(raw)) {
        seen.insert({int(std::lround(match.captured(1).toDouble())),
                     int(std::lround(match.captured(2).toDouble()))});
    }
    if (seen.size() != 1) {
        return;  // none, or several fonts that differ: no baselines
    }
    const auto [ascent, descent] = *seen.begin();
    // The signs are set here whatever the file used: an ascent of 905 and a descent of -212 become
    // 0.905 and -0.212.
    ascent_ = std::abs(ascent) / 1000.0;
    descent_ = -std::abs(descent) / 1000.0;
}

qreal PdfReadBack::FontSizeOf(const PdfWord& word) const {
    // The box is size times (ascent - descent) tall, so with 0.905 and -0.212 a box 12.287 tall
    // gives 12.287 / 1.117 = 11 points.
    return KnowsBaselines() ? word.box.height() / (ascent_ - descent_) : 0.0;
}

qreal PdfReadBack::BaselineOf(const PdfWord& word) const {
    // With that size the baseline lies 0.905 × 11 = 9.955 points below the box's top. While
    // baselines are unknown the size is 0, so the baseline is just the top.
    return word.box.top() + ascent_ * FontSizeOf(word);
}

std::optional<PdfWord> PdfReadBack::WordAt(const QString& text, const QPointF& baselineStart,
                                           qreal tolerance) const {
    for (const PdfWord& word : WordsAt(baselineStart, tolerance)) {
        if (word.text == text) {
            return word;
        }
    }
    return std::nullopt;
}

// The left edge and the baseline must each lie within the tolerance on their own axis, so the area
// searched is a square, not a circle.
QList<PdfWord> PdfReadBack::WordsAt(const QPointF& baselineStart, qreal tolerance) const {
    QList<PdfWord> found;
    if (!KnowsBaselines()) {
        return found;
    }
    for (const PdfWord& word : words_) {
        if (std::abs(word.box.left() - baselineStart.x()) <= tolerance &&
            std::abs(BaselineOf(word) - baselineStart.y()) <= tolerance) {
            found.append(word);
        }
    }
    return found;
}

// -singlefile names the output stem.png with no page number. The image is loaded before dir goes
// out of scope and removes the folder.
QImage PdfReadBack::Render(int dotsPerInch) const {
    QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("page"));
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QString::number(dotsPerInch), QStringLiteral("-f"),
                   QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                   QStringLiteral("-singlefile"), QStringLiteral("-png"), path_, stem});
    if (!process.waitForFinished(kToolMilliseconds) || process.exitCode() != 0) {
        return QImage();
    }
    return QImage(stem + QStringLiteral(".png"));
}

}  // namespace kelvara::testing
