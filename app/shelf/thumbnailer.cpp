/*
 * Makes small pictures of files and keeps them in a least-recently-used cache. A request first
 * looks in that cache; on a miss a pool thread tries the desktop's own thumbnail folder, then
 * decodes the file as an image or a PDF's first page. The result goes back to the main thread,
 * where a type icon stands in if nothing could be drawn, and is stored and handed to the callback.
 * The cache map, the list of uses and the running cost describe the same entries and must change
 * together.
 */
#include "app/shelf/thumbnailer.h"

#include "app/shelf/shelf_formats.h"
#include "kit/foundation/main_thread.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUrl>


#include <algorithm>
#include <cmath>
#include <limits>

namespace orbly {

namespace {

QString defaultCacheHome() {
    const QString configured = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!configured.isEmpty() && QFileInfo(configured).isAbsolute()) {
        return configured;
    }
    return qEnvironmentVariable("HOME") + QStringLiteral("/.cache");
}

// A whole number of the value, or none when it is not finite or too large.
std::optional<std::int64_t> whole(double value) {
    if (!std::isfinite(value) || std::fabs(value) > 1e12) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

// Only shrinks: 400 × 200 into 100 × 100 gives 100 × 50, and a smaller image comes back as it is.
QImage fitted(const QImage& image, QSize pixels) {
    if (image.isNull() || (image.width() <= pixels.width() && image.height() <= pixels.height())) {
        return image;
    }
    return image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The tEXt and zTXt entries of a PNG file (Qt's reader cuts keys at their first ':', and the
// desktop's keys are "Thumb::URI" and "Thumb::MTime").
QHash<QByteArray, QByteArray> pngTexts(const QString& path) {
    QHash<QByteArray, QByteArray> texts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return texts;
    }
    // At most 4 MiB are looked at; a chunk cut off there fails the length test below and ends the
    // loop.
    const QByteArray bytes = file.read(4 * 1024 * 1024);
    if (!bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        return texts;
    }
    // Chunks start after the 8-byte signature, and each has 12 bytes besides its data: length,
    // type and checksum.
    qsizetype at = 8;
    while (at + 12 <= bytes.size()) {
        const auto* head = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
        const quint32 length = (quint32(head[0]) << 24) | (quint32(head[1]) << 16) | (quint32(head[2]) << 8) | head[3];
        if (length > quint32(bytes.size() - at - 12)) {
            break;
        }
        const QByteArray type = bytes.mid(at + 4, 4);
        const QByteArray data = bytes.mid(at + 8, length);
        const qsizetype nul = data.indexOf('\0');
        if (type == "tEXt" && nul > 0) {
            texts.insert(data.left(nul), data.mid(nul + 1));
        } else if (type == "zTXt" && nul > 0 && data.size() > nul + 2 && data[nul + 1] == 0) {
            // zlib after the method byte; qUncompress wants a size hint first.
            const QByteArray packed = QByteArray("\0\0\x10\0", 4) + data.mid(nul + 2);
            // The size hint of 4096 bytes is no limit: qUncompress enlarges its buffer when the
            // text is longer.
            texts.insert(data.left(nul), qUncompress(packed));
        } else if (type == "IEND") {
            break;
        }
        at += 12 + qsizetype(length);
    }
    return texts;
}

QImage pdfFirstPage(const QString& path, QSize pixels) {
    const std::unique_ptr<ShelfPdfDocument> document = ShelfFormats::openPdf(path, false);
    if (!document || document->pageCount() < 1) {
        return {};
    }
    const QSizeF size = document->pageSize(0);  // points at 72 dpi
    if (size.width() <= 0 || size.height() <= 0) {
        return {};
    }
    // The smaller ratio makes the whole page fit: 612 × 792 points into 128 × 128 gives 128 / 792
    // ≈ 0.162, so about 11.6 dpi and 99 × 128 pixels. A page smaller than the box is enlarged.
    const double scale = std::min(pixels.width() / size.width(), pixels.height() / size.height());
    return document->render(0, 72.0 * scale, 72.0 * scale);
}

}  // namespace

Thumbnailer& Thumbnailer::shared() {
    // Never deleted, so no destructor runs during the static teardown at exit.
    static Thumbnailer* instance = new Thumbnailer();
    return *instance;
}

Thumbnailer::Thumbnailer() : Thumbnailer(Options{}) {}

Thumbnailer::Thumbnailer(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    if (options_.cacheHome.isEmpty()) {
        options_.cacheHome = defaultCacheHome();
    }
    if (!options_.pool) {
        options_.pool = QThreadPool::globalInstance();
    }
}

// Estimates bytes at 4 a pixel, taking for each side the larger of twice the points and the real
// pixels: 64 × 64 points with 200 × 100 pixels cost 4 × 200 × 128 = 102400. An empty image still
// costs 1.
std::int64_t Thumbnailer::imageCost(QSizeF points, std::optional<QSize> pixels) {
    const auto width = whole(points.width() * 2);
    const auto height = whole(points.height() * 2);
    if (!width || !height) {
        return 1;
    }
    const std::int64_t w = std::max<std::int64_t>(*width, pixels ? pixels->width() : 0);
    const std::int64_t h = std::max<std::int64_t>(*height, pixels ? pixels->height() : 0);
    const std::int64_t cost = 4 * w * h;
    return cost < 2 ? 1 : cost;
}

std::int64_t Thumbnailer::imageCost(const QImage& image) {
    if (image.isNull()) {
        return 1;
    }
    return imageCost(image.deviceIndependentSize(), image.size());
}

QImage Thumbnailer::cachedDesktopThumbnail(const QString& path, const QString& cacheHome, int pixels) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return {};
    }
    // Both the entry's name and the comparison below depend on the exact bytes of this URI, so
    // path and encoding must match what the thumbnail's writer used.
    const QByteArray uri = QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded();
    const QString name = QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
                         QStringLiteral(".png");
    const QString mtime = QString::number(info.lastModified().toSecsSinceEpoch());
    // The larger size first when the picture is to be large.
    const QStringList sizes = pixels > 128 ? QStringList{QStringLiteral("large"), QStringLiteral("normal")}
                                           : QStringList{QStringLiteral("normal"), QStringLiteral("large")};
    for (const QString& size : sizes) {
        const QString entry = cacheHome + QStringLiteral("/thumbnails/") + size + QLatin1Char('/') + name;
        // An entry counts only for this file as it is now.
        const QHash<QByteArray, QByteArray> texts = pngTexts(entry);
        // A missing or unreadable entry gives no texts, so it fails here just like one made for
        // another modification time.
        if (texts.value("Thumb::URI") != uri || texts.value("Thumb::MTime") != mtime.toLatin1()) {
            continue;
        }
        QImage image(entry, "PNG");
        if (!image.isNull()) {
            return image;
        }
    }
    return {};
}

// A null result means the file could be drawn neither as an image nor as a PDF, and thumbnail then
// takes an icon.
QImage Thumbnailer::renderFile(const QString& path, QSize pixels) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (reader.canRead()) {
        // A 1-bit picture (a scan, a fax, line art) scaled as it is keeps only every nth
        // pixel, black or white: dots. It is read whole and shrunk in grey.
        const bool bilevel = reader.imageFormat() == QImage::Format_Mono ||
                             reader.imageFormat() == QImage::Format_MonoLSB;
        const QSize full = reader.size();
        if (!bilevel && full.isValid() && (full.width() > pixels.width() || full.height() > pixels.height())) {
            reader.setScaledSize(full.scaled(pixels, Qt::KeepAspectRatio));
        }
        if (QImage image = reader.read(); !image.isNull()) {
            if (image.depth() == 1) {
                image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                      : QImage::Format_Grayscale8);
            }
            // Auto-transform turns the picture after the reader's scaling, so it can leave the box
            // again: 4000 × 3000 for 100 × 50 is read as 67 × 50, turned to 50 × 67, and shrunk
            // here to 37 × 50.
            return fitted(image, pixels);
        }
    }
    static const QMimeDatabase database;
    if (database.mimeTypeForFile(path).inherits(QStringLiteral("application/pdf"))) {
        return pdfFirstPage(path, pixels);
    }
    return {};
}

void Thumbnailer::useInstalledIconTheme() {
    // Without a desktop's platform theme (openbox, a bare X server) Qt's theme is "hicolor",
    // which has no icons for file types and inherits from none; an installed full theme
    // takes its place, found where the desktop keeps themes.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ||
        QIcon::hasThemeIcon(QStringLiteral("text-x-generic"))) {
        return;
    }
    QStringList folders = QIcon::themeSearchPaths();
    for (const QString& folder :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory)) {
        if (!folders.contains(folder)) {
            folders.append(folder);
        }
    }
    // The theme order counts before the folder order: Adwaita in the last folder wins over gnome
    // in the first.
    for (const QString& theme : {QStringLiteral("Adwaita"), QStringLiteral("gnome"), QStringLiteral("breeze"),
                                 QStringLiteral("oxygen"), QStringLiteral("Tango")}) {
        for (const QString& folder : folders) {
            if (QFileInfo::exists(folder + QLatin1Char('/') + theme + QStringLiteral("/index.theme"))) {
                // Qt finds a theme by name only in its search paths, so the folder goes in before
                // the name is set.
                if (!QIcon::themeSearchPaths().contains(folder)) {
                    QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << folder);
                }
                QIcon::setThemeName(theme);
                return;
            }
        }
    }
}

// Needs the main thread, since QIcon::pixmap makes a QPixmap. The icon falls back from the exact
// type to its generic one and then to plain text.
QImage Thumbnailer::fileIcon(const QString& path, QSize pixels) {
    static const bool themed = [] {
        useInstalledIconTheme();
        return true;
    }();
    Q_UNUSED(themed);
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(path);
    const QIcon icon = QIcon::fromTheme(
        type.iconName(), QIcon::fromTheme(type.genericIconName(), QIcon::fromTheme(QStringLiteral("text-x-generic"))));
    QImage image = icon.pixmap(pixels).toImage();
    if (image.isNull()) {
        // No icon theme at all: a plain page, so a pebble never shows nothing.
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 200));
        painter.drawRoundedRect(QRectF(QPointF(), QSizeF(pixels)).adjusted(pixels.width() * 0.15, 0,
                                                                           -pixels.width() * 0.15, 0),
                                3, 3);
    }
    return image;
}

// Does not count as a use, so looking here does not keep an entry from being dropped.
std::optional<QImage> Thumbnailer::cached(const QString& path) const {
    const auto found = cache_.constFind(path);
    if (found == cache_.cend()) {
        return std::nullopt;
    }
    return found->image;
}

// Calls done at once on a hit, otherwise later from the main thread, and not at all if the
// thumbnailer is gone by then. Entries are keyed by path alone, so a hit returns the stored
// picture whatever size is asked.
void Thumbnailer::thumbnail(const QString& path, QSizeF points, double scale, std::function<void(const QImage&)> done) {
    if (const auto found = cache_.find(path); found != cache_.end()) {
        // splice moves the node to the newest end without invalidating the iterator the entry
        // holds.
        uses_.splice(uses_.end(), uses_, found->use);
        done(found->image);
        return;
    }
    ++generations_;
    const double factor = std::isfinite(scale) && scale > 0 ? scale : 1.0;
    // Rounded up and held to 1–1024 a side: 40.5 points at scale 2 are 81 pixels, and an empty
    // size becomes 1.
    const QSize pixels(std::clamp(static_cast<int>(std::ceil(points.width() * factor)), 1, 1024),
                       std::clamp(static_cast<int>(std::ceil(points.height() * factor)), 1, 1024));
    QPointer<QObject> self(this);
    options_.pool->start([self, path, pixels, factor, cacheHome = options_.cacheHome, done = std::move(done)]() mutable {
        QImage image = cachedDesktopThumbnail(path, cacheHome, std::max(pixels.width(), pixels.height()));
        image = image.isNull() ? renderFile(path, pixels) : fitted(image, pixels);
        postToMainThread(self, [self, path, pixels, factor, image = std::move(image), done = std::move(done)]() mutable {
            auto* thumbnailer = qobject_cast<Thumbnailer*>(self.data());
            if (!thumbnailer) {
                return;
            }
            // Icons come from the theme on the main thread; they are cached like thumbnails.
            if (image.isNull()) {
                image = fileIcon(path, pixels);
            }
            // Must come before store, because imageCost divides the pixels by this ratio to get
            // points.
            image.setDevicePixelRatio(factor);
            thumbnailer->store(path, image);
            done(image);
        });
    });
}

void Thumbnailer::store(const QString& path, const QImage& image) {
    // Two requests for one path can both miss and render; the later one replaces the entry, and
    // the old cost goes first so the path is not counted twice.
    if (const auto found = cache_.find(path); found != cache_.end()) {
        totalCost_ -= found->cost;
        uses_.erase(found->use);
        cache_.erase(found);
    }
    const std::int64_t cost = imageCost(image);
    uses_.push_back(path);
    cache_.insert(path, Entry{image, cost, std::prev(uses_.end())});
    totalCost_ += cost;
    // Drops the oldest until both limits hold. An image that alone exceeds the cost limit is
    // dropped too; thumbnail still hands it to done.
    while (!uses_.empty() && (cache_.size() > countLimit || totalCost_ > totalCostLimit)) {
        const auto oldest = cache_.find(uses_.front());
        totalCost_ -= oldest->cost;
        cache_.erase(oldest);
        uses_.pop_front();
    }
}

}  // namespace orbly
