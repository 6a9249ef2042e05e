// The printed page of the Control window: the product banner at the top, the
// captions of the 2 x 2 grid with the four counts as the fields hold them,
// and the results report below. Positions are in points from the paper's
// top-left corner; texts are given by their baseline's left end.
#pragma once

#include <QPixmap>
#include <QPointF>
#include <QString>
#include <array>

class QFont;
class QPagedPaintDevice;
class QPainter;
class QTextDocument;

namespace kelvara::ui {

class ReportPage {
public:
    // The grid's captions, in drawing order.
    enum Caption { Disorder, Present, Absent, Test, Positive, Negative, CaptionCount };
    // The cells, a to d.
    enum Cell { CellA, CellB, CellC, CellD, CellCount };

    static constexpr QPointF kBannerTopLeft{75, 5};
    static constexpr std::array<QPointF, CaptionCount> kCaptionBaselines{
        {{292, 100}, {250, 130}, {350, 130}, {110, 170}, {170, 155}, {170, 185}}};
    static constexpr std::array<int, CaptionCount> kCaptionSizes{{12, 11, 11, 12, 11, 11}};
    static constexpr std::array<QPointF, CellCount> kCellBaselines{
        {{265, 155}, {365, 155}, {265, 185}, {365, 185}}};
    static constexpr int kCellSize = 11;
    static constexpr QPointF kReportTopLeft{75, 250};
    static constexpr qreal kReportWidth = 540;
    static constexpr qreal kReportHeight = 720;

    // `banner` may be null: its place then stays blank. `report` is read
    // when the page is drawn.
    ReportPage(const QPixmap& banner, const std::array<QString, CaptionCount>& captions,
               const std::array<QString, CellCount>& cells, const QTextDocument& report);

    // Prints the page as a job of its own on `device`: exactly one page.
    // False when the device did not take the job (see PointPage::Finish).
    bool Print(QPagedPaintDevice& device) const;

    // Draws the page on a painter whose unit is the point and whose origin is
    // the paper's top-left corner. The report ends with the last whole line
    // that fits into its block and onto the paper, `paperHeight` points high.
    void Draw(QPainter& painter, qreal paperHeight) const;

    // The face the captions and counts are printed in, `size` points high.
    static QFont CourierOnPage(int size);

private:
    QPixmap banner_;
    std::array<QString, CaptionCount> captions_;
    std::array<QString, CellCount> cells_;
    const QTextDocument& report_;
};

}  // namespace kelvara::ui
