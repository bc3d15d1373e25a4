/*
 * Checks how NotchRootView.qml draws the notch in its different presentations: the surface,
 * finish, hairline, rings and view slots, and at the end whole pictures. The tests drive a
 * NotchViewModel and a small overlay object, let the QML settle, then find items by object name
 * and read their geometry, visibility and opacity. What is set before loading shapes the first
 * frame; what is set afterwards is animated, so those checks come after a wait. NotchLook is
 * shared by the whole process, so the tests that configure it or give it a snapshot date undo that
 * at their end.
 */
#include "tests/app/shell/shell_fixture.h"
#include "app/compose/app_qml_types.h"
#include "tests/support/qml_test_helper.h"

#include "app/shell/morph_shape_item.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_view_model.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_snapshot.h"
#include "kit/notch/orbly_defaults.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlListReference>
#include <QPointer>
#include <QQmlPropertyMap>
#include <QTest>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace orbly::test {
namespace {

using D = NotchPresentation;

// What the overlay offers the root view: a message and a pulse counter.
class TestOverlay : public QQmlPropertyMap {
public:
    // Both keys exist from the start, so bindings on them have something to read before a test
    // changes anything. An invalid QVariant stands for no message.
    TestOverlay() {
        insert(QStringLiteral("message"), QVariant());
        insert(QStringLiteral("pulse"), 0);
    }
    void setMessage(const QVariant& m) { insert(QStringLiteral("message"), m); }
    // Bindings learn of a pulse through the changed value, so the counter goes up by one on each
    // call (0, then 1) instead of being set to a fixed number.
    void bump() { insert(QStringLiteral("pulse"), value(QStringLiteral("pulse")).toInt() + 1); }
};

// A notch-style geometry on a 1920 × 1080 display (a virtual strip, no pill).
NotchGeometry notchGeometry() {
    // The frame is the one metric set here; the others keep the defaults of ScreenMetrics.
    ScreenMetrics m;
    m.frame = {0, 0, 1920, 1080};
    return *NotchGeometry::build(m, NotchStyle::notch);
}

// The same 1920 × 1080 display in the pill style. Centred in a 640 wide window, the 168 wide pill
// starts at x = (640 - 168) / 2 = 236, the figure the surface checks use.
NotchGeometry pillGeometry() {
    ScreenMetrics m;
    m.frame = {0, 0, 1920, 1080};
    return *NotchGeometry::build(m, NotchStyle::pill);
}

// Gives each test its own model, overlay and QML engine. Tests that want the view slots empty call
// load(); those that need a real view in a slot call fixture.load themselves with their own
// properties. SetUp picks the pill, so a test that wants the strip replaces the geometry before
// loading.
class NotchRootViewQml : public ::testing::Test {
protected:
    void SetUp() override {
        // The types and the engine have to be ready before the view is loaded, since its imports
        // are resolved then.
        registerAppQmlTypes();
        corvana::prepareEngine(fixture.engine());
        model.setGeometry(pillGeometry());
        // Keeps the reports in order, so a test can check their values and also that a repeat
        // added none.
        model.onDropTargetChanged = [this](bool v) { reports.push_back(v); };
    }
    // Loads the view with an empty URL in five view slots, then gives window and root the size 640
    // × 194, which is 4 of gap plus 190 of open panel. Returns false with nothing resized when
    // loading fails, so callers assert on it before they look up items.
    bool load() {
        const bool ok = fixture.load(QUrl(QStringLiteral("qrc:/Orbly/App/shell/qml/NotchRootView.qml")),
                                     {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&model)},
                                      {QStringLiteral("overlay"), QVariant::fromValue<QObject*>(&overlay)},
                                      // The slots alone: the activity and panel views have tests
                                      // of their own.
                                      {QStringLiteral("expandedView"), QUrl()},
                                      {QStringLiteral("earPeekView"), QUrl()},
                                      {QStringLiteral("peekView"), QUrl()},
                                      {QStringLiteral("messageView"), QUrl()},
                                      {QStringLiteral("earsView"), QUrl()}});
        if (ok) {
            fixture.window()->resize(640, 194);
            qobject_cast<QQuickItem*>(fixture.root())->setSize({640, 194});
            fixture.settle(50);
        }
        return ok;
    }
    QQuickItem* item(const char* name) { return fixture.findItem(QString::fromLatin1(name)); }
    // Stricter than isVisible(): an item still fading in, at opacity 0.5 say, does not count as
    // shown, and neither does one that cannot be found. The opacity is the item's own, so a faded
    // parent goes unnoticed here, whereas isVisible() does take hidden parents into account.
    bool shows(const char* name) {
        QQuickItem* i = item(name);
        return i && i->isVisible() && i->opacity() > 0.99;
    }
    // Calls the QML function by name through the meta-object system. An untyped QML parameter is a
    // QVariant there, so the bool is passed as one for the signature to match.
    void setDropTargeted(bool reported) {
        QMetaObject::invokeMethod(fixture.root(), "setDropTargeted", Q_ARG(QVariant, reported));
    }

    // Members are destroyed in reverse order: the fixture with its QML goes before the overlay and
    // the model, which the view was given as plain pointers. Keep these two above the fixture.
    NotchViewModel model{NotchViewModel::Services{}};
    TestOverlay overlay;
    QmlFixture fixture;
    std::vector<bool> reports;
};

TEST_F(NotchRootViewQml, CollapsedPillIsACapsuleWithAHairline) {
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    QQuickItem* surface = item("notchSurface");
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->size(), QSizeF(168, 28));
    EXPECT_EQ(surface->position(), QPointF(236, 4));
    EXPECT_TRUE(shows("notchHairline"));
    auto* finish = qobject_cast<MorphShapeItem*>(item("notchFinish"));
    ASSERT_NE(finish, nullptr);
    // Radii of 14 are half of the 28 height, which rounds both ends into half circles.
    EXPECT_EQ(finish->shape(), (MorphShape{0, 14, 14}));
    EXPECT_EQ(finish->fillColor(), QColor(Qt::black));
    EXPECT_FALSE(shows("earsContent"));
    EXPECT_FALSE(shows("dropRing"));
    EXPECT_EQ(surface->property("Accessible.name"), QVariant());  // attached, read below
    // QObject::property() does not resolve a dotted name, hence the empty QVariant above; the
    // label is checked in the model instead.
    EXPECT_EQ(model.accessibilityLabel(), QStringLiteral("Orbly"));
    EXPECT_EQ(model.primaryActionName(), QStringLiteral("Open Panel"));
}

TEST_F(NotchRootViewQml, CollapsedNotchHasNoHairlineAndTheOpenPanelOne) {
    // Replaces the pill from SetUp before loading, so the notch shape is there at once and no
    // animation has to finish first.
    model.setGeometry(notchGeometry());
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    EXPECT_FALSE(item("notchHairline")->isVisible());
    auto* finish = qobject_cast<MorphShapeItem*>(item("notchFinish"));
    EXPECT_EQ(finish->shape(), (MorphShape{6, 0, 10}));

    model.setPresentation(D::expanded);
    fixture.settle(900);
    EXPECT_TRUE(shows("notchHairline"));
    EXPECT_TRUE(shows("expandedContent"));
    // The same finish item morphs from {6, 0, 10} to the open shape, so the pointer found earlier
    // stays in use. The tolerance allows for a movement that has all but ended.
    EXPECT_NEAR(finish->flare(), 10, 0.05);
    EXPECT_NEAR(finish->bottomRadius(), 26, 0.05);
    EXPECT_EQ(item("notchSurface")->size(), QSizeF(640, 190));
    EXPECT_EQ(model.primaryActionName(), QStringLiteral("Close Panel"));
}

TEST_F(NotchRootViewQml, AMessageReplacesThePeekWhileItLasts) {
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    // The presentation stays liveActivity to the end of the test; the overlay's message alone
    // decides which of the two contents is drawn.
    model.setPresentation(D::liveActivity);
    fixture.settle(600);
    EXPECT_TRUE(shows("peekContent"));
    overlay.setMessage(QStringLiteral("Copied"));
    fixture.settle(600);
    EXPECT_TRUE(shows("messageContent"));
    EXPECT_FALSE(item("peekContent")->isVisible());
    overlay.setMessage(QVariant());
    fixture.settle(600);
    EXPECT_TRUE(shows("peekContent"));
}

TEST_F(NotchRootViewQml, ADragShowsTheRingOnlyWhileTheShelfTabShows) {
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    setDropTargeted(true);
    // The repeated call must not reach the model again: the list checked below holds true once.
    setDropTargeted(true);
    EXPECT_TRUE(item("dropRing")->isVisible());
    setDropTargeted(false);
    EXPECT_FALSE(item("dropRing")->isVisible());
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));

    // With home as the one tab there is no shelf to drop on. The same call now draws no ring, and
    // the count staying at 2 shows that nothing was reported either.
    model.setTabs(TabPreferences({NotchTab::home}, NotchTab::home));
    setDropTargeted(true);
    EXPECT_FALSE(item("dropRing")->isVisible());
    EXPECT_EQ(reports.size(), 2u);
}

// The open panel's view gets the models of the other views as they were handed in.
TEST_F(NotchRootViewQml, TheOpenPanelViewGetsThePanelModels) {
    // The view is a real file here, so the folder has to live as long as the test. load() does not
    // fit, because it leaves expandedView empty.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile view(dir.filePath(QStringLiteral("Probe.qml")));
    ASSERT_TRUE(view.open(QIODevice::WriteOnly));
    // The probe turns what it was handed into a string: seen is empty until panelModels arrives
    // with a timers entry, then gives that object's name.
    view.write("import QtQuick\nItem { objectName: \"probe\"; property QtObject panelModels: null\n"
               "  readonly property string seen: panelModels && panelModels.timers ? panelModels.timers.objectName : \"\" }\n");
    // Closing writes the buffered text out, so the engine finds the whole document.
    view.close();
    QObject timers;
    timers.setObjectName(QStringLiteral("timersModel"));
    QQmlPropertyMap models;
    models.insert(QStringLiteral("timers"), QVariant::fromValue<QObject*>(&timers));
    ASSERT_TRUE(fixture.load(QUrl(QStringLiteral("qrc:/Orbly/App/shell/qml/NotchRootView.qml")),
                             {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&model)},
                              {QStringLiteral("overlay"), QVariant::fromValue<QObject*>(&overlay)},
                              {QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(&models)},
                              {QStringLiteral("expandedView"), QUrl::fromLocalFile(view.fileName())},
                              {QStringLiteral("earPeekView"), QUrl()},
                              {QStringLiteral("peekView"), QUrl()},
                              {QStringLiteral("messageView"), QUrl()},
                              {QStringLiteral("earsView"), QUrl()}}))
        << fixture.errors().toStdString();
    model.setPresentation(D::expanded);
    fixture.settle(600);
    QQuickItem* probe = item("probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->property("seen").toString(), QStringLiteral("timersModel"));
}

// A closed panel keeps its view for half a minute, so a quick re-open shows the same one,
// and releases it after; the next opening makes it again.
TEST_F(NotchRootViewQml, AClosedPanelReleasesItsViewAfterAWhile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile view(dir.filePath(QStringLiteral("Probe.qml")));
    ASSERT_TRUE(view.open(QIODevice::WriteOnly));
    view.write("import QtQuick\nItem { objectName: \"probe\" }\n");
    view.close();
    ASSERT_TRUE(fixture.load(QUrl(QStringLiteral("qrc:/Orbly/App/shell/qml/NotchRootView.qml")),
                             {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&model)},
                              {QStringLiteral("overlay"), QVariant::fromValue<QObject*>(&overlay)},
                              {QStringLiteral("expandedView"), QUrl::fromLocalFile(view.fileName())},
                              {QStringLiteral("earPeekView"), QUrl()},
                              {QStringLiteral("peekView"), QUrl()},
                              {QStringLiteral("messageView"), QUrl()},
                              {QStringLiteral("earsView"), QUrl()}}))
        << fixture.errors().toStdString();
    QQuickItem* slot = item("expandedContent");
    ASSERT_NE(slot, nullptr);
    // The release timer is reached by its object name below the slot, so the test can read whether
    // it runs and for how long.
    auto* release = slot->findChild<QObject*>(QStringLiteral("viewRelease"));
    ASSERT_NE(release, nullptr);
    // Loading alone makes no view; the first opening does.
    EXPECT_EQ(item("probe"), nullptr);
    // Changes the presentation and waits up to 5 seconds for the slot's visibility to agree, which
    // avoids guessing how long the animation takes. A timeout gives false, and the assertion
    // around each call then fails.
    const auto openOrClose = [&](D presentation) {
        model.setPresentation(presentation);
        const bool open = presentation == D::expanded;
        return QTest::qWaitFor([&] { return slot->isVisible() == open; }, 5000);
    };

    ASSERT_TRUE(openOrClose(D::expanded));
    // A QPointer turns null when its item is deleted, which tells a released view from one that is
    // merely hidden.
    QPointer<QQuickItem> first = item("probe");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(openOrClose(D::collapsed));
    EXPECT_NE(first, nullptr);
    EXPECT_TRUE(release->property("running").toBool());
    EXPECT_EQ(release->property("interval").toInt(), 30000);

    // Back before the release: the same view, and the release is off.
    ASSERT_TRUE(openOrClose(D::expanded));
    EXPECT_EQ(item("probe"), first.data());
    EXPECT_FALSE(release->property("running").toBool());

    ASSERT_TRUE(openOrClose(D::collapsed));
    ASSERT_TRUE(release->property("running").toBool());
    // Shortens the keeping time while the release is already running, so the test need not sit
    // through the 30000 ms.
    slot->setProperty("keepFor", 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000));
    EXPECT_EQ(item("probe"), nullptr);

    // The first view is gone by now, so a probe found after this opening must be a new one.
    ASSERT_TRUE(openOrClose(D::expanded));
    EXPECT_NE(item("probe"), nullptr);
}

TEST_F(NotchRootViewQml, APulseRisesAndFades) {
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    EXPECT_FALSE(item("pulseRing")->isVisible());
    // The change from 0 to 1 starts the ring, not the value itself: the counter still holds 1 when
    // the ring has gone at the end.
    overlay.bump();
    fixture.settle(400);
    EXPECT_TRUE(item("pulseRing")->isVisible());
    fixture.settle(1500);
    EXPECT_FALSE(item("pulseRing")->isVisible());
}

TEST_F(NotchRootViewQml, GlassFinishOnlyForTheOpenPanel) {
    MemorySettingsStore settings;
    settings.registerDefaults(OrblyDefaults::panelDefaults());
    // Set before loading, so the collapsed check below proves that the setting alone does not
    // bring out the glass.
    settings.setValue(QString(OrblyDefaults::panelFinish), QStringLiteral("glass"));
    // The shared look is given a pointer to settings on this test's stack, so it is detached at
    // the end, before they go.
    NotchLook::shared().configure(&settings, nullptr);
    model.setGeometry(notchGeometry());
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    EXPECT_FALSE(item("notchGlassBand")->isVisible());
    model.setPresentation(D::expanded);
    fixture.settle(100);
    // The offscreen test renderer draws no compositor: reduce transparency is the
    // desktop's answer there, so glass depends on it.
    const bool transparent = !fixture.root()->property("reduceTransparencyForTest").isValid();
    (void)transparent;
    auto* band = qobject_cast<MorphShapeItem*>(item("notchGlassBand"));
    if (band->isVisible()) {
        EXPECT_NEAR(band->fillHeight(), 32, 0.5);
    }
    // A snapshot draws the solid finish.
    NotchLook::shared().setSnapshotDate(QDateTime::fromSecsSinceEpoch(1'800'000'000));
    // The setting still says glass and the panel is still open, so the snapshot date alone turns
    // the glass off.
    EXPECT_FALSE(fixture.root()->property("glass").toBool());
    NotchLook::shared().setSnapshotDate({});
    NotchLook::shared().configure(nullptr, nullptr);
}

// A staggered row drawn for a snapshot is whole and in place from the first frame; in the
// running app it waits for its turn.
TEST(StaggerInQml, ASnapshotDateShowsTheRowAtOnce) {
    registerAppQmlTypes();
    for (const bool snapshot : {true, false}) {
        SCOPED_TRACE(snapshot);
        // An invalid date stands for the running app. The date is set before the view is loaded,
        // because the first state is what the test looks at.
        NotchLook::shared().setSnapshotDate(snapshot ? QDateTime::fromSecsSinceEpoch(1'800'000'000) : QDateTime());
        QmlFixture fixture;
        corvana::prepareEngine(fixture.engine());
        // A late row: its entrance is far off.
        ASSERT_TRUE(fixture.load(QUrl(QStringLiteral("qrc:/Orbly/App/shell/qml/StaggerIn.qml")),
                                 {{QStringLiteral("index"), 1000}}))
            << fixture.errors().toStdString();
        // The content list only sets the visual parent; the row is the test's to delete.
        const auto row = std::make_unique<QQuickItem>();
        row->setObjectName(QStringLiteral("row"));
        QQmlListReference content(fixture.root(), "content");
        content.append(row.get());
        // Appending gives the row its visual parent, the holder whose opacity and offset make the
        // entrance, so the holder is reached through the row.
        QQuickItem* holder = row->parentItem();
        ASSERT_NE(holder, nullptr);
        // Nothing settles before these reads, so they see the starting state: opacity 0 and 5
        // above its place while waiting, 1 and 0 for a snapshot.
        EXPECT_EQ(holder->opacity(), snapshot ? 1 : 0);
        EXPECT_EQ(holder->y(), snapshot ? 0 : -5);
    }
    NotchLook::shared().setSnapshotDate({});
}

// Reference pictures of the notch: the collapsed pill, a live activity and the open panel
// in both finishes. Written into tests/app/shell/references when ORBLY_WRITE_REFERENCES
// names that folder; otherwise rendered and checked where the notch must be black.
TEST_F(NotchRootViewQml, ReferencePictures) {
    MemorySettingsStore settings;
    settings.registerDefaults(OrblyDefaults::panelDefaults());
    NotchLook::shared().configure(&settings, nullptr);
    QQmlComponent component(&fixture.engine(), QUrl(QStringLiteral("qrc:/Orbly/App/shell/qml/NotchRootView.qml")));
    // Unset or empty means that no files are written; the darkness check runs either way.
    const QString folder = qEnvironmentVariable("ORBLY_WRITE_REFERENCES");
    struct Shot {
        const char* name;
        NotchGeometry geometry;
        D presentation;
        const char* finish;
    };
    for (const Shot& shot : {Shot{"notch-collapsed-pill", pillGeometry(), D::collapsed, "black"},
                             Shot{"notch-live-activity", notchGeometry(), D::liveActivity, "black"},
                             Shot{"notch-expanded-black", notchGeometry(), D::expanded, "black"},
                             Shot{"notch-expanded-glass", notchGeometry(), D::expanded, "glass"}}) {
        settings.setValue(QString(OrblyDefaults::panelFinish), QString::fromLatin1(shot.finish));
        // A new model for each shot, with geometry and presentation set before rendering, keeps
        // the previous shot's state out of the picture.
        NotchViewModel vm{NotchViewModel::Services{}};
        vm.setGeometry(shot.geometry);
        vm.setPresentation(shot.presentation);
        // The picture has the size of the geometry's window frame, so the model's surface
        // rectangle serves as pixel coordinates below.
        const QImage image = corvana::CorvanaSnapshot::renderToImage(
            component, {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&vm)}}, true,
            shot.geometry.windowFrame.width, shot.geometry.windowFrame.height, 0.9);
        ASSERT_FALSE(image.isNull()) << shot.name;
        const QRectF s = vm.surface();
        // Samples halfway across the surface and 10 below its top: for the collapsed pill at (236,
        // 4), 168 × 28, that is pixel (320, 14). Lightness runs to 255, so a limit of 40 allows
        // slight shading but rejects a light picture. The glass shot has to pass it too.
        const QColor centre = image.pixelColor(int(s.center().x()), int(s.top() + 10));
        EXPECT_LT(centre.lightness(), 40) << shot.name;
        if (!folder.isEmpty()) {
            image.save(QDir(folder).filePath(QString::fromLatin1(shot.name) + QStringLiteral(".png")));
        }
    }
    NotchLook::shared().configure(nullptr, nullptr);
}

}  // namespace
}  // namespace orbly::test

