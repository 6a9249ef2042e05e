// The pictures the windows show, read by file name from the application's
// resources the first time they are asked for and kept for the rest of the
// run. Start-up owns the program's cache and hands it to the windows.
#pragma once

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QString>

namespace kelvara::ui {

class PictureCache : public QObject {
    Q_OBJECT

  public:
    // Where the pictures are looked up: ":/pictures/<file name>".
    static QString ResourcePath(const QString& fileName);

    explicit PictureCache(QObject* parent = nullptr);

    // The picture, read once; a null pixmap while it cannot be read, in which
    // case every later call tries again. Nothing is reported.
    QPixmap Picture(const QString& fileName);

    // How many times the resources were read, for the tests of the cache.
    int Reads() const { return reads_; }

  private:
    QHash<QString, QPixmap> pictures_;
    int reads_ = 0;
};

}  // namespace kelvara::ui

namespace kelvara {

// The pictures by name, from `cache`.
// The product banner, "Kelvara.jpg".
QPixmap Kelvara(ui::PictureCache& cache);
// The question mark that opens the description, "Question36.jpg".
QPixmap Question36(ui::PictureCache& cache);
// The About window's emblem, "YesNoMedium.png".
QPixmap YesNoMedium(ui::PictureCache& cache);

}  // namespace kelvara
