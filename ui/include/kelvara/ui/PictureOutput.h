// What the windows with a picture share for giving it out: asking where to
// save it (PNG, SVG or PDF) through the file dialog seam, the sentence when
// saving failed, and printing one page through the printer dialog seam.
#pragma once

#include <QRect>
#include <QString>

#include <functional>

class QPainter;
class QWidget;

namespace kelvara::ui {

class FileDialogSeam;
class PrintDialogSeam;

// Asks where to save a picture, offering PNG, SVG and PDF; an empty path
// when the user cancelled.
QString AskPicturePath(FileDialogSeam& dialog, QWidget* parent, const QString& title);

// "The picture could not be saved to PATH: ...", for a window's message line.
QString PictureNotSaved(const QString& path);

enum class PrintOutcome { Cancelled, Failed, Printed };

// Asks the printer dialog for a printer and has `paint` draw one page on it,
// given the page's whole rectangle in device coordinates.
PrintOutcome PrintOnePage(PrintDialogSeam& dialog,
                          const std::function<void(QPainter&, const QRect&)>& paint);

}  // namespace kelvara::ui
