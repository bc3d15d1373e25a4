/*
 * Loads the shelf's QML views into an offscreen window and checks what they show while a test
 * changes the store, the selection, the drag payload or the jobs behind them. ShelfViews ties the
 * two sides together: its surfaces reach the QML as the "shelf" entry of panelModels, and their
 * environments point back at the fixture's store, runner and clock. Items are found by objectName,
 * usually after the scene has been left to settle. Scripted jobs wait at a gate that a test closes
 * before it starts one and releases before it ends. The snapshot tests draw the same view into an
 * image and compare it with a stored reference.
 */
#include "app/shelf/shelf_key_catcher.h"
#include "app/shelf/shelf_surfaces.h"
#include "app/shelf/thumbnailer.h"
#include "app/shell/morph_shape_item.h"
#include "app/shell/notch_look.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_snapshot.h"
#include "tests/app/shelf/shelf_tab_fixture.h"
#include "tests/support/plain_text_check.h"
#include "tests/support/qml_test_helper.h"
#include "tests/support/reference_image.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace orbly {
namespace {

const QUrl kShelfView(QStringLiteral("qrc:/Orbly/App/shelf/qml/ShelfView.qml"));

// The tab's view offscreen over the panel's "shelf" model, made as the app makes it.
struct ShelfViews : test::TabFixture {
    // The default locale is fixed first, so that texts formatted through it do not depend on the
    // machine. The QML types are registered here because load() can only resolve the view's
    // imports once they exist.
    ShelfViews() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        registerShellQmlTypes();
        registerShelfQmlTypes();
        // Drops the tab the base fixture holds. The one under test is made by the surfaces, from
        // the tabEnvironment set below.
        tab.reset();
        // Both environments come from callbacks, so they are put together when the surfaces ask
        // and not here. They carry raw pointers into this fixture and capture this, so they are
        // good only as long as the fixture lives.
        surfaces = std::make_unique<ShelfSurfaces>([this] {
            ShelfInteraction::Environment environment;
            environment.store = store.get();
            environment.runner = runner.get();
            environment.clock = shelf.clock;
            environment.preview = &preview;
            environment.haptic = [this](platform::HapticPattern pattern) { haptics.push_back(pattern); };
            // Opening a file only notes its local path. The accessibility test reads the list to
            // see that its action got this far, and no other program is started.
            environment.open = [this](const QUrl& url) { opened.append(url.toLocalFile()); };
            return environment;
        });
        surfaces->tabEnvironment = [this] {
            ShelfTabModel::Environment environment;
            environment.store = store.get();
            environment.runner = runner.get();
            environment.notch = &notch;
            environment.settings = &settings;
            environment.haptic = [this](platform::HapticPattern pattern) { haptics.push_back(pattern); };
            environment.now = [this] { return shelf.clock->now(); };
            return environment;
        };
        // The variant holds a plain QObject pointer, so the map takes no ownership: the surfaces
        // stay with their unique_ptr.
        models.insert(QStringLiteral("shelf"), QVariant::fromValue<QObject*>(surfaces.get()));
        corvana::prepareEngine(views.engine());
    }
    // The snapshot date sits on a shared object and would carry over into the next test of the
    // process. LooseViews and the snapshot tests set one; the empty date clears it.
    ~ShelfViews() { NotchLook::shared().setSnapshotDate({}); }

    // The models and the size are initial properties, so the view's bindings see them from the
    // first evaluation. The window is then given the same size and the scene time to come to rest.
    // It returns false when the QML does not load, and the callers print views.errors().
    bool load(QSize size = {640, 120}) {
        const bool loaded = views.load(kShelfView, {{QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(&models)},
                                                    {QStringLiteral("width"), size.width()},
                                                    {QStringLiteral("height"), size.height()}});
        if (loaded) {
            views.window()->resize(size);
            views.settle(400);
        }
        return loaded;
    }
    QQuickItem* item(const QString& name) const { return views.findItem(name); }
    // isVisible() takes the ancestors into account, but opacity() is the item's own value, so a
    // fade must be asked of the item that fades. A name without an item counts as not shown: a
    // false result does not tell hidden from missing.
    bool shown(const QString& name) const {
        QQuickItem* found = item(name);
        return found && found->isVisible() && found->opacity() > 0;
    }
    // Every item in the visual tree with that name (delegates have no QObject parent).
    QList<QQuickItem*> all(const QString& name) const {
        QList<QQuickItem*> found;
        // Taking from the end makes this a depth-first walk that visits a later sibling before an
        // earlier one, so the result is not in screen order. Hidden items are included, which is
        // why an empty result means more than shown() being false.
        QList<QQuickItem*> pending{views.window()->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem* next = pending.takeLast();
            if (next->objectName() == name) {
                found.append(next);
            }
            pending.append(next->childItems());
        }
        return found;
    }
    // For parts that exist once per pebble or tile, such as "pebbleRing", where a search of the
    // whole window could return another pebble's part. The parent itself is looked at first, the
    // walk stops at the first match, and null means there was none.
    QQuickItem* in(QQuickItem* parent, const QString& name) const {
        QList<QQuickItem*> pending{parent};
        while (!pending.isEmpty()) {
            QQuickItem* next = pending.takeLast();
            if (next->objectName() == name) {
                return next;
            }
            pending.append(next->childItems());
        }
        return nullptr;
    }
    QObject* tabModel() const { return views.root()->property("tab").value<QObject*>(); }
    // A picture file of one colour, so its thumbnail is the same on every run.
    QString picture(const std::string& name, QColor colour) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = file(name);
        // The format is named outright, so the file is a PNG whatever ending its name has.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // The running job once its conversion reported its first progress (the scripted one
    // reports 0.25 and waits at the gate), so a later report cannot overwrite the test's.
    ShelfJob* startedJob() {
        // Progress is 0 until the first report, so any other value proves that the report has been
        // made. The 30 seconds are a ceiling, not a delay: qWaitFor returns as soon as the
        // condition holds.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !runner->jobs().isEmpty() && runner->jobs().first()->progress() != 0; }, 30000));
        return runner->jobs().isEmpty() ? nullptr : runner->jobs().first();
    }
    // Waits until the shared thumbnailer holds every picture on the shelf.
    void warmThumbnails() {
        for (const ShelfItem& item : store->shelf().items()) {
            bool done = false;
            // The callback writes to a flag on the stack, so each request is waited out before the
            // loop goes on to the next item. An answer given at once works too, as qWaitFor tests
            // the condition before it waits.
            Thumbnailer::shared().thumbnail(item.path, {52, 52}, 1, [&done](const QImage&) { done = true; });
            EXPECT_TRUE(QTest::qWaitFor([&done] { return done; }, 30000)) << item.path.toStdString();
        }
    }

    // The order of these members matters, as they are destroyed in reverse: first the views with
    // their engine, then the map, then the surfaces, and last the base fixture's store and runner.
    // No item is left bound to a model that has already gone.
    std::unique_ptr<ShelfSurfaces> surfaces;
    QQmlPropertyMap models;
    test::QmlFixture views;
};

// The view is loaded empty and filled afterwards, so this also shows that a loaded view follows
// the store without being loaded again.
TEST(ShelfViewsOffscreen, EmptyJarThenPebblesNamedAsPlainText) {
    ShelfViews f;
    ASSERT_TRUE(f.load()) << f.views.errors().toStdString();
    ASSERT_NE(f.tabModel(), nullptr);
    EXPECT_TRUE(f.shown(QStringLiteral("emptyJar")));
    EXPECT_EQ(f.item(QStringLiteral("emptyJarTitle"))->property("text").toString(),
              QStringLiteral("Drop files into the jar"));
    EXPECT_EQ(f.item(QStringLiteral("columnHeading"))->property("text").toString(), QStringLiteral("Quick Actions"));

    // The first name holds markup: a text item that took it for rich text would swallow the tags
    // and show bold letters. The second is too long for one pebble and has to be cut in the
    // middle, which keeps its beginning and its ending readable.
    const QList<Uuid> ids =
        f.park({QStringLiteral("<b>bold<b>.txt"), QStringLiteral("a-rather-long-file-name-for-one-pebble.txt")});
    f.select({ids[1]});
    f.views.settle(500);
    EXPECT_FALSE(f.shown(QStringLiteral("emptyJar")));
    EXPECT_EQ(f.all(QStringLiteral("pebble_<b>bold<b>.txt")).size(), 1);
    const QList<QQuickItem*> long_ = f.all(QStringLiteral("pebble_a-rather-long-file-name-for-one-pebble.txt"));
    // Fatal, because first() must not be called on an empty list.
    ASSERT_EQ(long_.size(), 1);
    QQuickItem* name = f.in(long_.first(), QStringLiteral("pebbleName"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->property("truncated").toBool());
    EXPECT_EQ(name->property("elide").toInt(), int(Qt::ElideMiddle));
    // Starts at the window's content item, so the texts of the column are covered as well as the
    // pebbles.
    const test::PlainTextReport report = test::checkPlainText(f.views.window()->contentItem(), QStringLiteral("<b>"));
    EXPECT_TRUE(report.faults.isEmpty()) << report.faults.join(QLatin1Char('\n')).toStdString();
    // One selected: the ring shows, no focus mark for one.
    EXPECT_TRUE(f.in(long_.first(), QStringLiteral("pebbleRing"))->isVisible());
    EXPECT_FALSE(f.in(long_.first(), QStringLiteral("pebbleFocusMark"))->isVisible());
    EXPECT_EQ(f.item(QStringLiteral("columnHeading"))->property("text").toString(),
              QStringLiteral("a-rather-long-file-name-for-one-pebble.txt"));
    // Two selected: the focused one carries the mark.
    f.select(ids);
    f.views.settle(50);
    EXPECT_TRUE(f.in(long_.first(), QStringLiteral("pebbleFocusMark"))->isVisible());
}

TEST(ShelfViewsOffscreen, TheStripScrollsToTheFocusedPebble) {
    ShelfViews f;
    QStringList names;
    // Fourteen pebbles are meant to be more than the strip can show at once, so that going from
    // the first to the last has to scroll.
    for (int i = 0; i < 14; ++i) {
        names.append(QStringLiteral("file %1.txt").arg(i));
    }
    const QList<Uuid> ids = f.park(names);
    f.select({ids.first()});
    ASSERT_TRUE(f.load()) << f.views.errors().toStdString();
    QQuickItem* strip = f.item(QStringLiteral("pebbleStrip"));
    ASSERT_NE(strip, nullptr);
    const double start = strip->property("contentX").toDouble();
    f.select({ids.last()});
    // The strip animates there, making the pebble as it comes into view: its frames come late
    // on a busy machine.
    const auto shown = [&]() -> std::optional<QRectF> {
        // Looked up again at every poll, because the pebble may not exist until the strip has
        // moved far enough. The rectangle is then given in the strip's own coordinates, where 0 to
        // its width is the part in view, whatever contentX is.
        QQuickItem* last = f.all(QStringLiteral("pebble_file 13.txt")).value(0);
        if (!last) {
            return std::nullopt;
        }
        return last->mapRectToItem(strip, QRectF(0, 0, last->width(), last->height()));
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return shown() && shown()->left() >= 0 && shown()->right() <= strip->width(); }, 10000))
        << (shown() ? shown()->left() : -1) << ".." << (shown() ? shown()->right() : -1) << " of " << strip->width();
    // Rules out that the last pebble was in view from the start: the wait above would then pass
    // without any scrolling.
    EXPECT_GT(strip->property("contentX").toDouble(), start + 100);
}

// The column's tiles and the wells are items kept while what they show changes, never
// deleted and made anew: Qt 6.4's layouts hold a removed item until their next polish, and
// the panel resizing before it crashed the app (a drop on the Zip well, whose archive then
// took the selection and so the tiles).
TEST(ShelfViewsOffscreen, TilesAreKeptWhileTheSelectionChanges) {
    ShelfViews f;
    const QList<Uuid> ids = f.park({QStringLiteral("a.txt"), QStringLiteral("b.zip")});
    f.select({ids[0]});
    ASSERT_TRUE(f.load()) << f.views.errors().toStdString();
    // A QPointer turns null when its object is destroyed, so after the change this list tells
    // whether these very items are still alive. Finding a tile of the same name would not do, as
    // it could be a new one.
    QList<QPointer<QQuickItem>> tiles;
    for (QQuickItem* tile : f.all(QStringLiteral("tile_zip")) + f.all(QStringLiteral("tile_copyPath"))) {
        tiles.append(tile);
    }
    ASSERT_EQ(tiles.size(), 2);
    // An archive offers other tiles, and fewer.
    f.select({ids[1]});
    f.views.settle(50);
    // An item given to deleteLater() lives until its DeferredDelete event is delivered. Delivering
    // those events here makes such a deletion show; otherwise a tile already due to go would still
    // count as kept.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.shown(QStringLiteral("tile_unzip")));
    EXPECT_FALSE(f.shown(QStringLiteral("tile_zip")));
    for (const auto& tile : tiles) {
        EXPECT_FALSE(tile.isNull()) << "a tile was deleted";
    }
}

TEST(ShelfViewsOffscreen, WellsAreKeptWhileTheirTargetsChange) {
    ShelfViews f;
    // The wells are loaded on their own, without the tab, so that the test can set the target list
    // directly and choose its length.
    ASSERT_TRUE(f.views.loadData(R"(
import QtQuick
import Orbly.App
Item {
    width: 300; height: 120
    DropWellsView {
        objectName: "wells"
        anchors.fill: parent
    }
})")) << f.views.errors().toStdString();
    // Builds the list in the shape the view reads. The id "a" gives the title "A" and an item
    // named "well_a".
    const auto targets = [](const QStringList& ids) {
        QVariantList list;
        for (const QString& id : ids) {
            list.append(QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("title"), id.toUpper()},
                                    {QStringLiteral("symbol"), QStringLiteral("folder")}});
        }
        return list;
    };
    QObject* view = f.views.find(QStringLiteral("wells"));
    ASSERT_NE(view, nullptr);
    view->setProperty("targets", targets({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    f.views.settle(50);
    QList<QPointer<QQuickItem>> wells;
    for (const char* name : {"well_a", "well_b", "well_c"}) {
        // value(0) gives null for an empty list, so a missing well fails the check below with its
        // name instead of crashing.
        wells.append(f.all(QString::fromLatin1(name)).value(0));
        ASSERT_FALSE(wells.last().isNull()) << name;
    }
    // Three targets become one. The names follow the targets, so "well_c" is no longer found below
    // although the item that bore it must still be alive; this is why the test holds on to
    // pointers and not to names.
    view->setProperty("targets", targets({QStringLiteral("d")}));
    f.views.settle(50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.shown(QStringLiteral("well_d")));
    EXPECT_TRUE(f.all(QStringLiteral("well_c")).isEmpty());
    for (const auto& well : wells) {
        EXPECT_FALSE(well.isNull()) << "a well was deleted";
    }
}

TEST(ShelfViewsOffscreen, FileDragsSwapTheColumnForWellsAndTheJarLabel) {
    ShelfViews f;
    ASSERT_TRUE(f.load()) << f.views.errors().toStdString();
    EXPECT_FALSE(f.shown(QStringLiteral("jarLabel")));
    EXPECT_TRUE(f.shown(QStringLiteral("shelfActionColumn")));
    // Setting the payload on the store takes the place of a real drag, which an offscreen window
    // does not get.
    f.store->setDragPayload(DragPayload::files);
    f.views.settle(400);
    EXPECT_TRUE(f.shown(QStringLiteral("dropWellsView")));
    EXPECT_FALSE(f.shown(QStringLiteral("shelfActionColumn")));
    EXPECT_TRUE(f.shown(QStringLiteral("jarLabel")));
    EXPECT_EQ(f.all(QStringLiteral("well_convert")).size(), 1);
    EXPECT_EQ(f.all(QStringLiteral("well_zip")).size(), 1);
    EXPECT_EQ(f.all(QStringLiteral("well_airDrop")).size(), 0);
    // Three wells: two side by side, the third across the second row.
    QQuickItem* zip = f.all(QStringLiteral("well_zip")).first();
    QQuickItem* moveTo = f.all(QStringLiteral("well_moveTo")).first();
    // A well across the whole row is at least twice as wide as one of two side by side. The factor
    // 1.5 lies between one column and two, so the check does not depend on the exact spacing.
    EXPECT_GT(moveTo->width(), zip->width() * 1.5);
    EXPECT_GT(moveTo->mapToScene({}).y(), zip->mapToScene({}).y());

    // The drag ends just before its drop arrives: the well under the pointer is still the
    // same item then, and goes only once the wells have faded.
    const QPointer<QQuickItem> same(zip);
    f.store->setDragPayload(DragPayload::none);
    // Handles the events already pending without giving the fade time to run. The settle further
    // down is what lets it finish.
    QCoreApplication::processEvents();
    ASSERT_FALSE(same.isNull());
    EXPECT_EQ(f.all(QStringLiteral("well_zip")).value(0), same.data());
    f.views.settle(400);
    EXPECT_FALSE(f.shown(QStringLiteral("dropWellsView")));
    EXPECT_TRUE(f.shown(QStringLiteral("shelfActionColumn")));
}

// At the panel's own size (the expanded panel's content under its tab row), nothing of the
// column or the wells is cut: every tile's text, the heading with its More, the toast's two
// lines and the wells' titles are whole and inside the view.
TEST(ShelfViewsOffscreen, ColumnAndWellsFitThePanel) {
    const QSize panel(604, 134);
    // Checks that a text is neither elided nor reaches past the right or bottom edge. A text can
    // paint below its own item, so the larger of height and contentHeight counts: an item 14 high
    // at y 110 whose text needs 28 ends at 138, beyond the 134.5 allowed. The half pixel is room
    // for fractional positions.
    const auto whole = [&](QQuickItem* root, QQuickItem* text) {
        const QRectF box = text->mapRectToItem(root, QRectF(0, 0, text->width(), std::max(text->height(), text->property("contentHeight").toDouble())));
        EXPECT_FALSE(text->property("truncated").toBool()) << text->property("text").toString().toStdString();
        EXPECT_LE(box.bottom(), panel.height() + 0.5) << text->property("text").toString().toStdString();
        EXPECT_LE(box.right(), panel.width() + 0.5) << text->property("text").toString().toStdString();
    };
    struct Case {
        const char* file;
        QStringList tiles;
    };
    // A text file's few tiles (one with a long text), and a picture's six with More.
    for (const Case& c : {Case{"notes.txt", {"tile_zip", "tile_copyPath", "tile_reveal"}},
                          Case{"Holiday photo.jpg", {"tile_compressImage", "tile_convertToPNG", "tile_extractText",
                                                     "tile_imagesToPDF", "tile_zip"}}}) {
        SCOPED_TRACE(c.file);
        ShelfViews f;
        f.select({f.park({QString::fromLatin1(c.file)}).first()});
        // Long enough to need both lines of the toast, which is the tightest case for the column
        // above it. It is shown before the view loads, so the layout has to allow for it from the
        // start.
        f.runner->showToast(QStringLiteral("Converted to PNG \u00B7 2.4 MB \u2192 930 KB (\u221261 %)"), false);
        ASSERT_TRUE(f.load(panel)) << f.views.errors().toStdString();
        auto* root = qobject_cast<QQuickItem*>(f.views.root());
        for (const QString& name : c.tiles) {
            QQuickItem* tile = f.all(name).value(0);
            ASSERT_NE(tile, nullptr) << name.toStdString();
            whole(root, f.in(tile, QStringLiteral("tileText")));
        }
        whole(root, f.item(QStringLiteral("columnHeading")));
        QQuickItem* toast = f.item(QStringLiteral("toastMessage"));
        ASSERT_TRUE(toast && toast->isVisible());
        EXPECT_EQ(toast->property("lineCount").toInt(), 2);
        whole(root, toast);
        // More does not have to be there for both files, so it is checked only when visible. Its
        // lower edge may touch the toast's upper edge but not pass it, which keeps the two from
        // overlapping.
        if (QQuickItem* more = f.item(QStringLiteral("moreButton")); more && more->isVisible()) {
            const QRectF box = more->mapRectToItem(root, QRectF(0, 0, more->width(), more->height()));
            EXPECT_LE(box.right(), panel.width() + 0.5);
            EXPECT_LE(box.bottom(), toast->mapRectToItem(root, QRectF(0, 0, 1, 1)).top());
        }
    }

    // The wells of a drag: Convert, Zip, Move to… and a folder with an accented name.
    ShelfViews f;
    // The targets are in place before the view is made. They are four, one more than the drag test
    // finds, so every title has to fit beside or below another.
    f.storeTargets({{QStringLiteral("convert"), DropTargetKind::convert()},
                    {QStringLiteral("zip"), DropTargetKind::zip()},
                    {QStringLiteral("moveTo"), DropTargetKind::moveTo()},
                    {QStringLiteral("folder:/home/zoë/Unterlagen Zoë"),
                     DropTargetKind::folder(QStringLiteral("/home/zoë/Unterlagen Zoë"), false)}});
    ASSERT_TRUE(f.load(panel)) << f.views.errors().toStdString();
    f.store->setDragPayload(DragPayload::files);
    f.views.settle(400);
    int titles = 0;
    for (QQuickItem* title : f.all(QStringLiteral("wellTitle"))) {
        // Wells are kept when their targets change, so there can be items without a target; hidden
        // and empty titles are passed over. The count at the end makes sure that the loop did
        // check the four real ones.
        if (title->isVisible() && !title->property("text").toString().isEmpty()) {
            ++titles;
            whole(qobject_cast<QQuickItem*>(f.views.root()), title);
        }
    }
    EXPECT_EQ(titles, 4);
}

// Animations below `root` that are running: each asks for a frame at every refresh, which on
// a software GL redraws the whole panel on every core while a job's ffmpeg wants them.
static std::string runningAnimations(QObject* root) {
    // Returns the class names of the running animations, or an empty string for none, so that a
    // failing test says what was running. findChildren follows QObject parents, unlike all() and
    // in(), and so does not reach delegates from the root: pass the item in question, as the job
    // overlay test does.
    std::string running;
    for (QObject* object : root->findChildren<QObject*>()) {
        // Matched by class name, since the type is declared only in Qt's private headers.
        if (object->inherits("QQuickAbstractAnimation") && object->property("running").toBool()) {
            running += std::string(running.empty() ? "" : ", ") + object->metaObject()->className();
        }
    }
    return running;
}

// Both indeterminate views move on a timer of their own, not with a running animation.
TEST(ShelfViewsOffscreen, IndeterminateViewsRunNoAnimation) {
    for (const char* view : {"ShelfSpinner {}", "ShelfProgressBar { width: 120; indeterminate: true }"}) {
        ShelfViews f;
        const QByteArray qml = QByteArray("import QtQuick\nimport 'qrc:/Orbly/App/shelf/qml'\n") + view + "\n";
        ASSERT_TRUE(f.views.loadData(qml)) << view << f.views.errors().toStdString();
        f.views.settle(50);
        EXPECT_EQ(runningAnimations(f.views.root()), "") << view;
    }
}

TEST(ShelfViewsOffscreen, JobOverlayShowsASpinnerThenTheBarAndPercent) {
    ShelfViews f;
    // Closed before the job starts, so the conversion cannot finish while the overlay is being
    // looked at.
    f.gate.close();
    f.store->add({QUrl::fromLocalFile(f.picture("photo.png", Qt::darkCyan))}, std::nullopt);
    ASSERT_TRUE(f.load()) << f.views.errors().toStdString();
    f.runner->perform(ShelfAction::convertToJPEG, f.store->shelf().items());
    f.views.settle(50);
    QQuickItem* pebble = f.all(QStringLiteral("pebble_photo.png")).value(0);
    ASSERT_NE(pebble, nullptr);
    QQuickItem* overlay = f.in(pebble, QStringLiteral("pebbleJobOverlay"));
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(f.in(overlay, QStringLiteral("overlaySpinner"))->isVisible());
    EXPECT_FALSE(f.in(overlay, QStringLiteral("overlayProgress"))->isVisible());
    EXPECT_EQ(runningAnimations(overlay), "");

    ShelfJob* job = f.startedJob();
    ASSERT_NE(job, nullptr);
    // The overlay changes from the spinner to the bar when the job is told to show its progress;
    // having reported some is not enough. startedJob() has waited for the scripted report, so the
    // 0.5 set here stays.
    job->setShowsProgress(true);
    job->setProgress(0.5);
    f.views.settle(50);
    EXPECT_FALSE(f.in(overlay, QStringLiteral("overlaySpinner"))->isVisible());
    EXPECT_EQ(f.in(overlay, QStringLiteral("overlayPercent"))->property("text").toString(), QStringLiteral("50 %"));
    EXPECT_EQ(f.in(overlay, QStringLiteral("overlayBar"))->width(), 38);
    // The fill is the bar's width times the progress: 38 × 0.5 = 19.
    EXPECT_EQ(f.in(overlay, QStringLiteral("barFill"))->width(), 19);
    // The conversion still waits at the gate and has to end before the fixture it works on is
    // taken down.
    f.gate.release();
    f.settle();
}

// The pebbles read running jobs from C++ calls. Once the view that showed them is gone (the
// panel closed), QML's garbage collector must leave them to the runner.
TEST(ShelfViewsOffscreen, RunningJobsOutliveTheirViewsAndForcedGarbageCollection) {
    ShelfViews f;
    f.gate.close();
    const QList<QUrl> urls{QUrl::fromLocalFile(f.picture("a.png", Qt::darkCyan)),
                           QUrl::fromLocalFile(f.picture("b.png", Qt::darkRed)),
                           QUrl::fromLocalFile(f.picture("c.png", Qt::darkGreen))};
    f.store->add(urls, std::nullopt);
    // The tab in a loader, as the panel loads it, so the test can close it.
    const QByteArray wrapper = "import QtQuick\n"
                               "Item {\n"
                               "    property QtObject panelModels\n"
                               "    width: 640; height: 120\n"
                               "    Loader {\n"
                               "        objectName: 'tabLoader'\n"
                               "        anchors.fill: parent\n"
                               "        Component.onCompleted: setSource('qrc:/Orbly/App/shelf/qml/ShelfView.qml',\n"
                               "                                         {panelModels: parent.panelModels})\n"
                               "    }\n"
                               "}\n";
    // Given as an initial property because the loader reads parent.panelModels in
    // Component.onCompleted; a value set after loading would come too late.
    ASSERT_TRUE(f.views.loadData(wrapper, {{QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(&f.models)}}))
        << f.views.errors().toStdString();
    f.views.settle(400);
    f.runner->perform(ShelfAction::convertToJPEG, f.store->shelf().items());
    // This job works on a file that was never added to the shelf, so no pebble shows it. With one
    // job for each of the three pictures that makes the four expected below.
    f.runner->run(ShelfAction::zip, {QUrl::fromLocalFile(f.file("loose.txt"))});
    f.views.settle(50);
    QList<QPointer<ShelfJob>> jobs;
    for (ShelfJob* job : f.runner->jobs()) {
        jobs.append(job);
    }
    ASSERT_EQ(jobs.size(), 4);
    for (const char* name : {"pebble_a.png", "pebble_b.png", "pebble_c.png"}) {
        QQuickItem* pebble = f.all(QString::fromLatin1(name)).value(0);
        ASSERT_NE(pebble, nullptr) << name;
        // The overlays prove that the QML has got hold of the jobs. Without that the collector
        // would have nothing to take and the test would pass for no reason.
        ASSERT_TRUE(f.in(pebble, QStringLiteral("pebbleJobOverlay"))->isVisible()) << name;
    }

    QObject* loader = f.views.find(QStringLiteral("tabLoader"));
    ASSERT_NE(loader, nullptr);
    // An inactive loader destroys its item, and with it go the pebbles and their references to the
    // jobs.
    loader->setProperty("active", false);
    for (int round = 0; round < 3; ++round) {
        f.views.settle(20);
        // QML by default takes ownership of an object without a parent that a C++ call returns to
        // it, and the collector then disposes of it with a deferred delete. So each round lets
        // events run, collects, and delivers the deletes, before the pointers are read.
        f.views.engine().collectGarbage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    for (const auto& job : jobs) {
        EXPECT_FALSE(job.isNull()) << "a running job was deleted by the garbage collector";
    }
    // The jobs end as they would have: removed, with their message.
    f.gate.release();
    f.settle();
    EXPECT_TRUE(f.runner->jobs().isEmpty());
    EXPECT_EQ(f.runner->toastMessage(), QStringLiteral("Done"));
}

TEST(ShelfViewsOffscreen, PebbleAccessibilityActions) {
    ShelfViews f;
    const QList<Uuid> ids = f.park({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    f.select({ids[0]});
    ASSERT_TRUE(f.load()) << f.views.errors().toStdString();
    QQuickItem* pebble = f.all(QStringLiteral("pebble_b.txt")).value(0);
    ASSERT_NE(pebble, nullptr);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(pebble);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("b.txt"));
    EXPECT_FALSE(element->state().selected);
    QAccessibleActionInterface* actions = element->actionInterface();
    ASSERT_NE(actions, nullptr);
    // The whole list is compared, so both the names and their order are fixed here. An action
    // added to the pebble has to be added to this list too.
    EXPECT_EQ(actions->actionNames(), (QStringList{QAccessibleActionInterface::pressAction(), QStringLiteral("Open"),
                                                   QStringLiteral("Preview"), QStringLiteral("Remove from Shelf")}));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(f.selected(), std::set<Uuid>{ids[1]});
    EXPECT_TRUE(element->state().selected);
    actions->doAction(QStringLiteral("Open"));
    EXPECT_EQ(f.opened.size(), 1);
    // Only the end of the path is compared, as the directory belongs to the fixture.
    EXPECT_TRUE(f.opened.value(0).endsWith(QStringLiteral("/b.txt")));
    // This comes last, because the pebble and its accessible element may go away together with the
    // file.
    actions->doAction(QStringLiteral("Remove from Shelf"));
    EXPECT_EQ(f.names(), QStringList{QStringLiteral("a.txt")});
}

// One pebble and one ripple with and without reduce motion, outside the tab.
struct LooseViews : ShelfViews {
    bool loadPebbles() {
        // Set before the views are created, so that they start with the fixed date. The base
        // class's destructor clears it.
        NotchLook::shared().setSnapshotDate(QDateTime::fromSecsSinceEpoch(1'700'000'000));
        // The pebbles get their names and paths directly and have no shelf item behind them. Each
        // kind comes as a pair, so one test can compare the moving and the still one in the same
        // scene.
        return views.loadData(R"(
import QtQuick
import Corvana.UI
import Orbly.App
Item {
    width: 400; height: 200
    Row {
        PebbleView { objectName: "moving"; name: "a.txt"; path: "/nowhere/a.txt" }
        PebbleView { objectName: "still"; name: "b.txt"; path: "/nowhere/b.txt"; allowsRemove: false
                     Corvana.reduceMotion: true }
        RippleView { objectName: "ripple"; width: 120; height: 40 }
        RippleView { objectName: "stillRipple"; width: 120; height: 40; Corvana.reduceMotion: true }
    }
})");
    }
    // Callers compare the result with a tolerance, because a colour keeps its alpha as a whole
    // number and 0.05 does not come back exactly.
    static double alpha(QQuickItem* item) { return item->property("color").value<QColor>().alphaF(); }
};

TEST(ShelfViewsOffscreen, PebbleHoverTiltAndMarks) {
    LooseViews f;
    ASSERT_TRUE(f.loadPebbles()) << f.views.errors().toStdString();
    QQuickItem* moving = f.item(QStringLiteral("moving"));
    QQuickItem* still = f.item(QStringLiteral("still"));
    ASSERT_TRUE(moving && still);
    const auto part = [&](QQuickItem* pebble, const char* name) { return f.in(pebble, QString::fromLatin1(name)); };
    const auto pointer = [&](QQuickItem* pebble) { return part(pebble, "pebbleMouseArea"); };

    // Hover: 0.05 and the badge where removal is allowed; the background only where not.
    for (QQuickItem* pebble : {moving, still}) {
        // The signal is raised directly instead of moving a pointer. That allows both pebbles to
        // be hovered at once, which a single pointer could not do.
        QMetaObject::invokeMethod(pointer(pebble), "hoverChanged", Q_ARG(bool, true));
    }
    f.views.settle(20);
    EXPECT_NEAR(LooseViews::alpha(part(moving, "pebbleBackground")), 0.05, 0.005);
    EXPECT_EQ(part(moving, "pebbleBadge")->opacity(), 1);
    EXPECT_NEAR(LooseViews::alpha(part(still, "pebbleBackground")), 0.05, 0.005);
    EXPECT_EQ(part(still, "pebbleBadge")->opacity(), 0);

    // Selected: 0.1 and the ring, hover or not; focused alone: only the mark.
    moving->setProperty("selected", true);
    still->setProperty("focused", true);
    f.views.settle(20);
    // The pebble is still hovered, yet the selection's 0.1 takes the place of the 0.05: the two do
    // not add up to 0.15.
    EXPECT_NEAR(LooseViews::alpha(part(moving, "pebbleBackground")), 0.1, 0.005);
    EXPECT_TRUE(part(moving, "pebbleRing")->isVisible());
    EXPECT_FALSE(part(still, "pebbleRing")->isVisible());
    EXPECT_TRUE(part(still, "pebbleFocusMark")->isVisible());
    EXPECT_EQ(part(still, "pebbleFocusMark")->size(), QSizeF(14, 2));

    // Tilt: the pointer's corner turns the pebble; with reduce motion it stays flat. Read
    // at once: the offscreen pointer's own hover may report another tilt later.
    for (QQuickItem* pebble : {moving, still}) {
        QMetaObject::invokeMethod(pointer(pebble), "tilt", Q_ARG(qreal, 1), Q_ARG(qreal, 1));
    }
    EXPECT_EQ(moving->property("tiltX").toDouble(), 1);
    EXPECT_EQ(moving->property("tiltY").toDouble(), 1);
    EXPECT_EQ(still->property("tiltX").toDouble(), 0);
    EXPECT_EQ(still->property("tiltY").toDouble(), 0);
}

TEST(ShelfViewsOffscreen, RippleRestartsAndReduceMotionDrawsNothing) {
    LooseViews f;
    ASSERT_TRUE(f.loadPebbles()) << f.views.errors().toStdString();
    QQuickItem* ripple = f.item(QStringLiteral("ripple"));
    QQuickItem* still = f.item(QStringLiteral("stillRipple"));
    QQuickItem* ring = f.in(ripple, QStringLiteral("rippleRing"));
    ASSERT_TRUE(ripple && still && ring);
    // At rest: clear, full width, 24 high.
    EXPECT_EQ(ring->width(), 120);
    EXPECT_EQ(ring->height(), 24);
    // The border is a grouped property, an object of its own, so its colour takes two steps to
    // read.
    EXPECT_EQ(ring->property("border").value<QObject*>()->property("color").value<QColor>().alphaF(), 0);

    ripple->setProperty("trigger", 1);
    // Read without letting any events run: a new trigger puts the phase back to 0 in the same
    // call. The ring then begins as wide as it is high, 24, and not at its resting width of 120.
    EXPECT_EQ(ripple->property("phase").toDouble(), 0);
    EXPECT_EQ(ring->width(), 24);
    f.views.settle(300);
    EXPECT_GT(ripple->property("phase").toDouble(), 0);
    // The phase has left 0 by now, so this shows that a second trigger starts the ripple over
    // instead of leaving the first to run on.
    ripple->setProperty("trigger", 2);
    EXPECT_EQ(ripple->property("phase").toDouble(), 0);

    still->setProperty("trigger", 1);
    // With reduce motion the phase is at its end value at once, so there is no moment at which a
    // ring would be drawn.
    EXPECT_EQ(still->property("phase").toDouble(), 1);
    EXPECT_FALSE(f.in(still, QStringLiteral("rippleRing"))->isVisible());
}

// Five targets go in and four wells come out. The fifth gets no item at all, not even a hidden
// one, as all() would find that too.
TEST(ShelfViewsOffscreen, CompactWellsShareOneRow) {
    ShelfViews f;
    ASSERT_TRUE(f.views.loadData(R"(
import QtQuick
import Orbly.App
Item {
    width: 300; height: 80
    DropWellsView {
        anchors.fill: parent
        compact: true
        targets: [{"id": "a", "title": "A", "symbol": "folder"}, {"id": "b", "title": "B", "symbol": "folder"},
                  {"id": "c", "title": "C", "symbol": "folder"}, {"id": "d", "title": "D", "symbol": "folder"},
                  {"id": "e", "title": "E", "symbol": "folder"}]
    }
})")) << f.views.errors().toStdString();
    f.views.settle(50);
    EXPECT_EQ(f.item(QStringLiteral("compactRow"))->height(), 30);
    const QList<QQuickItem*> wells = {f.all(QStringLiteral("well_a")).value(0), f.all(QStringLiteral("well_b")).value(0),
                                      f.all(QStringLiteral("well_c")).value(0), f.all(QStringLiteral("well_d")).value(0)};
    for (QQuickItem* well : wells) {
        ASSERT_NE(well, nullptr);
        // Four wells and the three gaps of 6 between them share the width: (300 - 18) / 4 = 70.5.
        EXPECT_NEAR(well->width(), (300 - 3 * 6) / 4.0, 0.5);
        EXPECT_EQ(well->height(), 30);
    }
    EXPECT_TRUE(f.all(QStringLiteral("well_e")).isEmpty());
}

// A reference image can only match if every run draws the same moment, so the shared look has a
// fixed date while a test runs.
class ShelfSnapshots : public ::testing::Test {
protected:
    void SetUp() override { NotchLook::shared().setSnapshotDate(QDateTime::fromSecsSinceEpoch(1'700'000'000)); }
    void TearDown() override { NotchLook::shared().setSnapshotDate({}); }

    // Makes a new view over the fixture's models for every picture, so a picture depends on the
    // state of the models and not on what an earlier view went through. A fatal failure leaves
    // only this function: the test goes on with its next picture.
    void check(ShelfViews& f, const QString& name) {
        QQmlComponent component(&f.views.engine());
        component.setData(R"(
import QtQuick
import Orbly.App
Rectangle {
    property QtObject panelModels
    color: "black"
    ShelfView {
        anchors.fill: parent
        anchors.margins: 10
        panelModels: parent.panelModels
    }
})",
                          QUrl(QStringLiteral("qrc:/orbly-test/ShelfSnapshot.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // The margins of 10 leave the shelf 620 by 120 of the 640 by 140 rendered.
        const QImage fresh = corvana::CorvanaSnapshot::renderToImage(
            component, {{QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(&f.models)}}, true, 640, 140, 0.4);
        ASSERT_EQ(fresh.size(), QSize(640, 140));
        const QString failure = test::compareWithReference(fresh, QStringLiteral(ORBLY_REFERENCE_DIR),
                                                           name + QStringLiteral(".png"), "ORBLY_UPDATE_REFERENCES");
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    }
};

// The pictures build on each other: each state starts from what the previous step left in the
// store, so moving or removing a step changes the pictures after it.
TEST_F(ShelfSnapshots, EmptyJarPebblesJobAndWells) {
    ShelfViews f;
    check(f, QStringLiteral("shelf-empty"));

    QList<QUrl> urls;
    urls.append(QUrl::fromLocalFile(f.picture("sunset.png", QColor(230, 120, 40))));
    urls.append(QUrl::fromLocalFile(f.picture("forest.png", QColor(40, 140, 70))));
    urls.append(QUrl::fromLocalFile(f.picture("a-rather-long-name-of-the-sea.png", QColor(30, 80, 200))));
    f.store->add(urls, std::nullopt);
    // Thumbnails arrive through a callback. Waiting for them here keeps the picture from depending
    // on which were ready when it was drawn.
    f.warmThumbnails();
    check(f, QStringLiteral("shelf-pebbles"));

    // With the gate closed the job stays where the test puts it, so the picture shows it at
    // exactly one half.
    f.gate.close();
    f.select({f.store->ids().first()});
    f.runner->perform(ShelfAction::convertToJPEG, {f.store->shelf().items().first()});
    ShelfJob* job = f.startedJob();
    ASSERT_NE(job, nullptr);
    job->setShowsProgress(true);
    job->setProgress(0.5);
    check(f, QStringLiteral("shelf-job"));
    // The job is brought to its end first, so that the picture of the wells does not depend on how
    // far it had got.
    f.gate.release();
    f.settle();

    f.store->setDragPayload(DragPayload::files);
    check(f, QStringLiteral("shelf-wells"));
}

}  // namespace
}  // namespace orbly
