/*
 * Checks how pictures for shelf files are made, cached and replaced by icons, and what opening,
 * copying and revealing shelf items asks of the desktop. ThumbnailFixture gives a Thumbnailer its
 * own cache folder and thread pool, and its ask turns the callback into a plain return value by
 * running the event loop until the picture arrives. Images of one colour let a test tell from a
 * single pixel where a picture came from. The file actions run against callbacks, a fake clipboard
 * and a fake file manager on the session bus.
 */
#include "app/shelf/shelf_file_helpers.h"
#include "app/shelf/thumbnailer.h"
#include "platform/clipboard/system_clipboard.h"
#include "tests/app/activities/fake_file_manager.h"
#include "tests/support/temp_dir.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QIcon>
#include <QSet>
#include <QTest>
#include <QThreadPool>

#include <fstream>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

namespace fs = std::filesystem;

QString path(const testing::TempDir& dir, const std::string& name) {
    return QString::fromStdString((dir / name).string());
}

QImage solid(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// thumbnailer is declared last and so is destroyed first, while the pool and the cache folder it
// was given still exist. Keep it below them.
struct ThumbnailFixture {
    ThumbnailFixture() { thumbnailer = std::make_unique<Thumbnailer>(Thumbnailer::Options{path(cache, ""), &pool}); }

    QImage ask(const QString& file, double points) {
        // The callback fills result, at once or later, and qWaitFor handles events meanwhile so
        // that a queued answer can arrive. The scale is 2, so 52 points mean a box of 104 pixels.
        // After 30 seconds the check fails and a null image is returned.
        std::optional<QImage> result;
        thumbnailer->thumbnail(file, QSizeF(points, points), 2, [&](const QImage& image) { result = image; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 30000));
        return result.value_or(QImage());
    }
    // A freedesktop cache entry for the file with the given modification time.
    void cacheEntry(const QString& file, const QString& mtime, QColor colour) {
        // An entry is found by its file name, the MD5 of the file's encoded URI in hex. The URI
        // therefore has to match byte for byte: a space written as %20 on one side and plainly on
        // the other would give another name.
        const QByteArray uri = QUrl::fromLocalFile(file).toEncoded();
        fs::create_directories(cache / "thumbnails" / "normal");
        QImage image = solid({128, 128}, colour);
        // Written as the desktop writes them: tEXt chunks keyed "Thumb::URI" and "Thumb::MTime".
        image.setText(QStringLiteral("Thumb::URI"), QString::fromUtf8(uri));
        image.setText(QStringLiteral("Thumb::MTime"), mtime);
        ASSERT_TRUE(image.save(path(cache, "thumbnails/normal/" +
                                               QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex().toStdString() +
                                               ".png")));
    }

    testing::TempDir files;
    testing::TempDir cache;
    QThreadPool pool;
    std::unique_ptr<Thumbnailer> thumbnailer;
};

TEST(Thumbnailer, ImageCosts) {
    // The cost is 4 bytes per pixel at 2 pixels per point: 10 by 20 points give 20 * 40 * 4 =
    // 3,200. A larger image counts with its own size, as 300 by 40 does against 20 by 20. Empty or
    // NaN sizes cost 1, so no entry is free.
    EXPECT_EQ(Thumbnailer::imageCost(QSizeF(52, 52), QSize(104, 104)), 43'264);
    EXPECT_EQ(Thumbnailer::imageCost(QSizeF(10, 20), std::nullopt), 3'200);
    EXPECT_EQ(Thumbnailer::imageCost(QSizeF(10, 10), QSize(300, 40)), 4 * 300 * 40);
    EXPECT_EQ(Thumbnailer::imageCost(QSizeF(0, 0), std::nullopt), 1);
    EXPECT_EQ(Thumbnailer::imageCost(QSizeF(qQNaN(), 5), QSize(3, 3)), 1);
}

TEST(Thumbnailer, APictureIsMadeOnceAndKeptWhateverSizeIsAskedNext) {
    ThumbnailFixture f;
    const QString picture = path(f.files, "blue.png");
    ASSERT_TRUE(solid({400, 200}, Qt::blue).save(picture));
    const QImage first = f.ask(picture, 52);
    // 400 by 200 fitted into 104 by 104 keeps its shape and becomes 104 by 52. Made afresh for 100
    // points it would be 200 by 100, so equality with the first picture and a count of 1 show that
    // the kept one was handed out.
    EXPECT_EQ(first.size(), QSize(104, 52));
    EXPECT_EQ(first.pixelColor(10, 10), QColor(Qt::blue));
    const QImage second = f.ask(picture, 100);
    EXPECT_EQ(second, first);
    EXPECT_EQ(f.thumbnailer->generations(), 1);
    EXPECT_EQ(f.thumbnailer->cached(picture), first);
}

TEST(Thumbnailer, AMissingFileOrUnknownTypeGetsItsIconCached) {
    ThumbnailFixture f;
    const QString unknown = path(f.files, "data.zzq");
    std::ofstream(unknown.toStdString()) << "\x01\x02 not a picture";
    // One path has no file behind it, the other an ending and contents of no known kind. Each is
    // asked for twice but made once, which gives the count of 2 at the end.
    for (const QString& file : {path(f.files, "gone.txt"), unknown}) {
        const QImage icon = f.ask(file, 52);
        EXPECT_FALSE(icon.isNull()) << file.toStdString();
        EXPECT_EQ(f.ask(file, 52), icon);
        EXPECT_TRUE(f.thumbnailer->cached(file));
    }
    EXPECT_EQ(f.thumbnailer->generations(), 2);
}

TEST(Thumbnailer, TheDesktopsThumbnailIsUsedOnlyWhileCurrent) {
    ThumbnailFixture f;
    const QString current = path(f.files, "current.png");
    const QString stale = path(f.files, "stale.png");
    for (const QString& file : {current, stale}) {
        ASSERT_TRUE(solid({64, 64}, Qt::blue).save(file));
    }
    // The files are blue and the cache entries red, so the colour tells which was used. The time
    // of the first file serves for both: the two are written moments apart, so 60 seconds less
    // cannot match the second.
    const QString mtime = QString::number(QFileInfo(current).lastModified().toSecsSinceEpoch());
    f.cacheEntry(current, mtime, Qt::red);
    f.cacheEntry(stale, QString::number(mtime.toLongLong() - 60), Qt::red);
    EXPECT_EQ(f.ask(current, 52).pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(f.ask(stale, 52).pixelColor(5, 5), QColor(Qt::blue));
}

// A scan or line art of 1 bit per pixel shrinks to grey, not to a scatter of black and
// white dots: a fine checkerboard becomes an even mid grey.
TEST(Thumbnailer, OneBitPicturesShrinkToGreyNotDots) {
    testing::TempDir files;
    QImage board(520, 520, QImage::Format_Mono);
    board.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // Going from 520 to 52 turns each block of 10 by 10 into one pixel. A block holds 50 black and
    // 50 white pixels, so its mean is near 127; picking one source pixel instead would give 0 or
    // 255, which the loop below counts as a dot.
    for (int y = 0; y < board.height(); ++y) {
        for (int x = 0; x < board.width(); ++x) {
            board.setPixel(x, y, (x + y) % 2);
        }
    }
    for (const char* format : {"PNG", "PBM", "BMP"}) {
        SCOPED_TRACE(format);
        const QString file = path(files, std::string("board.") + QByteArray(format).toLower().toStdString());
        ASSERT_TRUE(board.save(file, format));
        const QImage thumbnail = Thumbnailer::renderFile(file, {52, 52});
        ASSERT_EQ(thumbnail.size(), QSize(52, 52));
        int dots = 0;
        for (int y = 0; y < thumbnail.height(); ++y) {
            for (int x = 0; x < thumbnail.width(); ++x) {
                const int grey = qGray(thumbnail.pixel(x, y));
                dots += grey < 64 || grey > 192;
            }
        }
        EXPECT_EQ(dots, 0) << "pixels of pure black or white";
    }
}

// Without a desktop's platform theme (openbox, a bare X server) Qt looks for icons only in
// "hicolor", which has none for file types: a document's pebble still shows its type's icon
// from an installed full theme, not the plain page kept for a computer without any.
TEST(Thumbnailer, DocumentsShowTheirTypesIconWithoutADesktopTheme) {
    const QString theme = QIcon::themeName();
    const QStringList searchPaths = QIcon::themeSearchPaths();
    // The theme's name and search paths belong to the whole process, so both are saved above and
    // put back at the end, or later tests would see other icons. The checks in between are EXPECT,
    // so a failure still reaches those last lines.
    QIcon::setThemeName(QStringLiteral("hicolor"));
    Thumbnailer::useInstalledIconTheme();
    testing::TempDir files;
    for (const char* name : {"notes.txt", "report.odt", "data.zzq"}) {
        SCOPED_TRACE(name);
        const QImage icon = Thumbnailer::fileIcon(path(files, name), {52, 52});
        QSet<QRgb> colours;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                colours.insert(icon.pixel(x, y));
            }
        }
        // The plain page has two colours: itself and the transparent rest.
        EXPECT_GT(colours.size(), 8);
    }
    QIcon::setThemeName(theme);
    QIcon::setThemeSearchPaths(searchPaths);
}

TEST(Thumbnailer, TheCacheHoldsAtMost300Pictures) {
    ThumbnailFixture f;
    const QString picture = path(f.files, "small.png");
    ASSERT_TRUE(solid({8, 8}, Qt::green).save(picture));
    // Runs one step past the limit: with 300 that is 301 paths, the picture and 300 missing files.
    // The last one pushes out the picture, which is the oldest, while gone-1 stays. At 4 points a
    // picture is about 8 by 8 pixels, so it is the number of pictures that fills the cache.
    for (int i = 0; i <= Thumbnailer::countLimit; ++i) {
        // Each path a file of its own name: missing ones get the icon.
        f.ask(i == 0 ? picture : path(f.files, "gone-" + std::to_string(i)), 4);
    }
    EXPECT_FALSE(f.thumbnailer->cached(picture)) << "the least recently used went first";
    EXPECT_TRUE(f.thumbnailer->cached(path(f.files, "gone-1")));
}

QList<ShelfItem> items(const QStringList& paths) {
    QList<ShelfItem> result;
    for (const QString& p : paths) {
        result.append(ShelfItem(Uuid::random(), p, 0));
    }
    return result;
}

TEST(ShelfFiles, OpenTakesTheFirstTwentyCopyWritesAllOrNothing) {
    QStringList paths;
    for (int i = 0; i < 25; ++i) {
        paths.append(QStringLiteral("/tmp/file %1").arg(i));
    }
    QList<QUrl> opened;
    ShelfFiles::openShelfItems(items(paths), [&](const QUrl& url) { opened.append(url); });
    // Of 25 items the first 20 are opened in their order, so the last is index 19; the other five
    // are left out without an error.
    ASSERT_EQ(opened.size(), 20);
    EXPECT_EQ(opened.front(), QUrl::fromLocalFile(paths[0]));
    EXPECT_EQ(opened.back(), QUrl::fromLocalFile(paths[19]));

    platform::FakeSystemClipboard clipboard;
    clipboard.setContents({{QStringLiteral("text/plain")}, QStringLiteral("before"), {}, {}, {}});
    // Read after setContents, in case that call counts as a write too. Copying no items must leave
    // both the count and the old text as they were, not clear the clipboard.
    const int writes = clipboard.writes;
    ShelfFiles::copyShelfItems({}, clipboard);
    EXPECT_EQ(clipboard.writes, writes);
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("before"));
    ShelfFiles::copyShelfItems(items({paths[0], paths[1]}), clipboard);
    EXPECT_EQ(clipboard.contents().urlObjects,
              (QList<QUrl>{QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1])}));

    int beeps = 0;
    // Even with a valid item the call answers through the callback, with a single beep.
    ShelfFiles::airDropShelfItems(items({paths[0]}), [&] { ++beeps; });
    EXPECT_EQ(beeps, 1);
}

TEST(ShelfFiles, RevealShowsEveryFileInOneCall) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        GTEST_SKIP() << "no session bus";
    }
    int calls = 0;
    testing::FakeFileManager manager;
    // The object is registered before the name, so a caller that sees the name also finds the
    // object. Registering the name fails if another program on this bus already owns it.
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                   QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    // All three in the one call's list (a call per file would leave one).
    const QStringList paths{QStringLiteral("/tmp/a b.txt"), QStringLiteral("/tmp/c.txt"), QStringLiteral("/srv/d")};
    // An empty list must not reach the function passed in. The next call passes none and goes over
    // the bus to the fake.
    ShelfFiles::revealShelfItems({}, [&](const QStringList&) { ++calls; });
    EXPECT_EQ(calls, 0);
    ShelfFiles::revealShelfItems(items(paths));
    // The fake lives in this process, so its slot needs the event loop that qWaitFor runs. The
    // paths arrive as URIs, which is why the space in "a b.txt" has become %20.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager.shown.isEmpty(); }, 30000));
    EXPECT_EQ(manager.shown, (QStringList{QStringLiteral("file:///tmp/a%20b.txt"), QStringLiteral("file:///tmp/c.txt"),
                                          QStringLiteral("file:///srv/d")}));
    // sessionBus returns a connection shared by the whole process, so a name left registered would
    // still be held during later tests.
    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
}

}  // namespace
}  // namespace orbly::test
