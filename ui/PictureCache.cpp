/*
 * Loads pictures from the :/pictures/ resource folder and keeps them in a map keyed by file name.
 * The one cache is owned by the application object and found on it by object name. The three free
 * functions fetch their named picture through that cache.
 */
#include "kelvara/ui/PictureCache.h"

#include <QCoreApplication>

namespace kelvara::ui {

namespace {
constexpr char kCacheName[] = "kelvara.PictureCache";
}

QString PictureCache::ResourcePath(const QString& fileName) {
    return QStringLiteral(":/pictures/") + fileName;
}

PictureCache& PictureCache::OfApplication() {
    QCoreApplication* app = QCoreApplication::instance();
    Q_ASSERT(app);
    auto* cache =
        app->findChild<PictureCache*>(QLatin1String(kCacheName), Qt::FindDirectChildrenOnly);
    if (!cache) {
        cache = new PictureCache(app);
    }
    return *cache;
}

PictureCache::PictureCache(QObject* parent) : QObject(parent) {
    setObjectName(QLatin1String(kCacheName));
}

QPixmap PictureCache::Picture(const QString& fileName) {
    QPixmap& cached = pictures_[fileName];
    // A null entry is either new or failed to load, so a missing file is tried again and counted
    // in reads_ on every call.
    if (cached.isNull()) {
        ++reads_;
        cached.load(ResourcePath(fileName));
    }
    return cached;
}

}  // namespace kelvara::ui

namespace kelvara {

QPixmap Kelvara() {
    return ui::PictureCache::OfApplication().Picture(QStringLiteral("Kelvara.jpg"));
}

QPixmap Question36() {
    return ui::PictureCache::OfApplication().Picture(QStringLiteral("Question36.jpg"));
}

QPixmap YesNoMedium() {
    return ui::PictureCache::OfApplication().Picture(QStringLiteral("YesNoMedium.png"));
}

}  // namespace kelvara
