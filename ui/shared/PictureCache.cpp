/*
 * Loads pictures from the :/pictures/ resources on first use and keeps each by file name, so later
 * calls return the stored pixmap; the free functions name fixed pictures.
 */
#include "kelvara/ui/PictureCache.h"

namespace kelvara::ui {

QString PictureCache::ResourcePath(const QString& fileName) {
    return QStringLiteral(":/pictures/") + fileName;
}

PictureCache::PictureCache(QObject* parent) : QObject(parent) {}

QPixmap PictureCache::Picture(const QString& fileName) {
    QPixmap& cached = pictures_[fileName];
    // A picture that fails to load stays null, so it is read again, and counted in reads_, on
    // every call.
    if (cached.isNull()) {
        ++reads_;
        cached.load(ResourcePath(fileName));
    }
    return cached;
}

}  // namespace kelvara::ui

namespace kelvara {

QPixmap Kelvara(ui::PictureCache& cache) {
    return cache.Picture(QStringLiteral("Kelvara.jpg"));
}

QPixmap Question36(ui::PictureCache& cache) {
    return cache.Picture(QStringLiteral("Question36.jpg"));
}

QPixmap YesNoMedium(ui::PictureCache& cache) {
    return cache.Picture(QStringLiteral("YesNoMedium.png"));
}

}  // namespace kelvara
