// One printed page drawn in points (1/72 inch) from the paper's top-left
// corner, whatever the resolution of the printer and whatever margins it
// keeps: opening the page switches the device to full-page mode, so that the
// origin is the corner of the sheet and not that of its printable area.
#pragma once

#include <QPainter>
#include <QSizeF>

class QPagedPaintDevice;

namespace kelvara::ui {

class PointPage {
  public:
    static constexpr qreal kPointsPerInch = 72.0;

    // Starts the print job on `device`. The job is finished, and the page
    // given to the printer, by Finish or when the page is destroyed.
    explicit PointPage(QPagedPaintDevice& device);
    ~PointPage();

    PointPage(const PointPage&) = delete;
    PointPage& operator=(const PointPage&) = delete;

    // False when the device could not start the job; drawing then does nothing.
    bool IsOpen() const { return painter_.isActive(); }

    // The painter of the page, one unit a point, origin at the paper's corner.
    QPainter& Painter() { return painter_; }

    // The paper's size in points.
    QSizeF PaperSize() const { return paperSize_; }

    // Finishes the job and gives the page to the printer. False when the job
    // never started, the device refused to finish it, or a printer ended it
    // in its error or aborted state: the page was not printed.
    bool Finish();

  private:
    QPagedPaintDevice& device_;
    QPainter painter_;
    QSizeF paperSize_;
};

}  // namespace kelvara::ui
