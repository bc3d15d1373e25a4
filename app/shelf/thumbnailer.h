#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <optional>

class QThreadPool;

namespace orbly {

// The pictures of shelf files, kept in one cache the app shares, keyed by path. A picture is
// the desktop's cached thumbnail when it is current, else one read from the file (images,
// a PDF's first page), else the icon of the file's type. Main thread; generation runs on a
// thread pool.
class Thumbnailer : public QObject {
    Q_OBJECT

public:
    static constexpr int countLimit = 300;
    static constexpr std::int64_t totalCostLimit = 25'165'824;

    struct Options {
        // Holds "thumbnails/large" and "thumbnails/normal" ($XDG_CACHE_HOME when unset).
        QString cacheHome;
        // Null: the global pool.
        QThreadPool* pool = nullptr;
    };

    // Made on first use, never released.
    static Thumbnailer& shared();

    Thumbnailer();
    explicit Thumbnailer(Options options, QObject* parent = nullptr);

    // A cached picture at once, whatever size it was made for; else one is made and stored,
    // and `done` runs later on the main thread. Never a null image.
    void thumbnail(const QString& path, QSizeF points, double scale, std::function<void(const QImage&)> done);
    // What the cache holds for the path (a drag's images never start a generation).
    std::optional<QImage> cached(const QString& path) const;
    // How many pictures were made rather than found in the cache.
    int generations() const { return generations_; }

    // The bytes of an RGBA bitmap of the image at twice its point size, or at its pixel
    // size when that is larger; at least 1.
    static std::int64_t imageCost(QSizeF points, std::optional<QSize> pixels);
    static std::int64_t imageCost(const QImage& image);
    // The icon of the file's type from the icon theme (a generic one when it has none).
    static QImage fileIcon(const QString& path, QSize pixels);
    // Makes an installed full icon theme the app's when the current one has no icons for
    // file types (no desktop's theme). Main thread; `fileIcon` calls it once.
    static void useInstalledIconTheme();
    // A current thumbnail of the freedesktop cache under `cacheHome`, or a null image.
    static QImage cachedDesktopThumbnail(const QString& path, const QString& cacheHome, int pixels);
    // The picture read from the file itself (scaled to fit), or a null image.
    static QImage renderFile(const QString& path, QSize pixels);

private:
    void store(const QString& path, const QImage& image);

    struct Entry {
        QImage image;
        std::int64_t cost = 1;
        std::list<QString>::iterator use;
    };

    Options options_;
    QHash<QString, Entry> cache_;
    // Least recently used first.
    std::list<QString> uses_;
    std::int64_t totalCost_ = 0;
    int generations_ = 0;
};

}  // namespace orbly
