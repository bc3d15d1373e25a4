/*
 * Checks the basket's card at four depths: the card model alone, the QML view offscreen, the
 * controller's panel with its cut outline, and the basket inside a running app. The tests park
 * files in the store or change its drag payload, and read back which pebbles and drop wells the
 * card offers. View tests load the QML over the same card, let it settle so animations and
 * delegates catch up, then look items up by object name. The card and the view share one
 * visibility state, which has to be on before loading if the card is to be seen.
 */
#include "app/compose/orbly_root.h"
#include "app/shelf/basket_card_model.h"
#include "app/shelf/basket_controller.h"
#include "app/shelf/shelf_items_model.h"
#include "app/shelf/shelf_key_catcher.h"
#include "app/shell/app_delegate.h"
#include "app/shell/capture_shield.h"
#include "app/shell/notch_controller.h"
#include "app/shell/morph_shape_item.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_panel.h"
#include "corvana/ui/corvana_qml_api.h"
#include "platform/panel/panel_window_system.h"
#include "platform/platform.h"
#include "platform/screens/screen_service.h"
#include "tests/app/shelf/shelf_tab_fixture.h"
#include "tests/app/shell/shell_fixture.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/plain_text_check.h"
#include "tests/support/qml_test_helper.h"
#include "tests/support/scoped_variable.h"

#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly {
namespace {

const QUrl kBasketView(QStringLiteral("qrc:/Orbly/App/shelf/qml/BasketView.qml"));

// The basket's card over the tab fixture's store, runner and settings, its surface the
// fixture's tab model.
struct CardFixture : test::TabFixture {
    // The card is built over `state` and the tab, so `state` is declared before it. A close only
    // raises the counter here: nothing in the fixture hides the card in response.
    CardFixture() : card(state, tab.get(), [this] { ++closes; }) {}
    // The view was given a raw pointer to the card, so it is torn down before the card, the state
    // and the store below them.
    ~CardFixture() { views.reset(); }

    // Names come in the card's own order, so comparing them checks the order as well as the choice
    // of items.
    QStringList pebbleNames() const { return names(card.pebbles().items()); }
    // Numbers are padded to two digits and run from 1: `many(12)` gives f01.txt to f12.txt. Parked
    // in that order, the highest numbers are the newest.
    QStringList many(int count) const {
        QStringList result;
        for (int i = 1; i <= count; ++i) {
            result.append(QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0')));
        }
        return result;
    }

    // Builds the view at the card's size of 268 by 150. It must succeed before `item`, `shown`,
    // `count` or `pebblesFit` is called, since they use `views` without a null check; on failure
    // the reasons are in `views->errors()`.
    bool load() {
        // Types are registered and the engine prepared before the document loads, because QML
        // resolves its imports and types while loading.
        registerShellQmlTypes();
        registerShelfQmlTypes();
        views = std::make_unique<test::QmlFixture>();
        corvana::prepareEngine(views->engine());
        const bool loaded = views->load(kBasketView, {{QStringLiteral("card"), QVariant::fromValue<QObject*>(&card)},
                                                      {QStringLiteral("width"), 268},
                                                      {QStringLiteral("height"), 150}});
        if (loaded) {
            views->window()->resize(268, 150);
            views->settle(300);
        }
        return loaded;
    }
    QQuickItem* item(const QString& name) const { return views->findItem(name); }
    // Walks from the item up to the root, because an item's `opacity` does not include that of its
    // parents: a child at opacity 1 under a parent at 0 is not seen. Only exactly 0 counts as
    // hidden, so an item in the middle of a fade is still shown. A missing item skips the loop and
    // gives false at the end.
    bool shown(const QString& name) const {
        for (QQuickItem* found = item(name); found; found = found->parentItem()) {
            if (!found->isVisible() || found->opacity() == 0) {
                return false;
            }
        }
        return item(name) != nullptr;
    }
    // Every item in the view with that name (delegates have no QObject parent).
    int count(const QString& name) const {
        int found = 0;
        // The search follows the visual tree from the window's content item, with a list of
        // pending items in place of recursion.
        QList<QQuickItem*> pending{views->window()->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem* next = pending.takeLast();
            // The conditional applies to the whole `&&` expression, so an item adds 1 only if the
            // name matches and it is visible.
            found += next->objectName() == name && next->isVisible() ? 1 : 0;
            pending.append(next->childItems());
        }
        return found;
    }

    // Whether every shown pebble lies whole inside the drop zone (none cut off).
    bool pebblesFit() const {
        QQuickItem* zone = item(QStringLiteral("basketDropZone"));
        // Both rectangles are compared in scene coordinates, as pebbles may sit at different
        // depths under the zone. The half point on each side absorbs fractional positions.
        const QRectF bounds = zone->mapRectToScene(QRectF(0, 0, zone->width(), zone->height())).adjusted(-0.5, -0.5, 0.5, 0.5);
        QList<QQuickItem*> pending{zone};
        int pebbles = 0;
        while (!pending.isEmpty()) {
            QQuickItem* next = pending.takeLast();
            if (next->objectName().startsWith(QStringLiteral("pebble_")) && next->isVisible()) {
                ++pebbles;
                if (!bounds.contains(next->mapRectToScene(QRectF(0, 0, next->width(), next->height())))) {
                    return false;
                }
            }
            pending.append(next->childItems());
        }
        // A zone without visible pebbles fails, so the check cannot pass merely because nothing
        // was drawn.
        return pebbles > 0;
    }

    BasketState state;
    BasketCardModel card;
    int closes = 0;
    // Null until `load()` is called; tests of the model alone never create it.
    std::unique_ptr<test::QmlFixture> views;
};

// The limit depends on what is being dragged: dropping the oldest pebble makes room for the wells,
// while `count()` still reports the whole shelf.
TEST(BasketCard, NewestFourPebblesOrThreeBesideWells) {
    CardFixture f;
    EXPECT_EQ(f.card.count(), 0);
    EXPECT_TRUE(f.pebbleNames().isEmpty());

    f.park(f.many(12));
    EXPECT_EQ(f.card.count(), 12);
    // Of f01 to f12, `mid(8)` leaves the last four, f09 to f12.
    EXPECT_EQ(f.pebbleNames(), f.many(12).mid(8));

    f.store->setDragPayload(DragPayload::files);
    EXPECT_TRUE(f.card.wellsShowing());
    // With wells showing, `mid(9)` leaves three: f10 to f12.
    EXPECT_EQ(f.pebbleNames(), f.many(12).mid(9));
    // A text drag shows no wells, so four pebbles again.
    f.store->setDragPayload(DragPayload::text);
    EXPECT_FALSE(f.card.wellsShowing());
    EXPECT_TRUE(f.card.visibleTargets().isEmpty());
    EXPECT_EQ(f.pebbleNames(), f.many(12).mid(8));
}

TEST(BasketCard, FewerItemsThanTheLimitAllShowInShelfOrder) {
    CardFixture f;
    // The names are parked against alphabetical order, so a card that sorted them would fail. Two
    // items stay under the limit of three that applies beside the wells.
    f.park({QStringLiteral("b.txt"), QStringLiteral("a.txt")});
    f.store->setDragPayload(DragPayload::files);
    EXPECT_EQ(f.pebbleNames(), (QStringList{QStringLiteral("b.txt"), QStringLiteral("a.txt")}));
}

TEST(BasketCard, DropHandsDataToStoreAtTheEndWithHaptic) {
    CardFixture f;
    f.park({QStringLiteral("first.txt")});
    // Forgets any haptic played while parking, so the exact comparison below counts the drop
    // alone.
    f.haptics.clear();
    const QString path = f.file("dropped.txt");
    // Formats and data are parallel lists: the first byte array belongs to the first format. A URI
    // list ends each line with CR LF.
    EXPECT_TRUE(f.card.acceptDroppedData({QStringLiteral("text/uri-list")},
                                         {QUrl::fromLocalFile(path).toEncoded() + "\r\n"}));
    // Acceptance is known at once from the return value, but the shelf is read only after
    // settling.
    f.settle();
    EXPECT_EQ(f.names(), (QStringList{QStringLiteral("first.txt"), QStringLiteral("dropped.txt")}));
    EXPECT_EQ(f.pebbleNames(), (QStringList{QStringLiteral("first.txt"), QStringLiteral("dropped.txt")}));
    EXPECT_EQ(f.haptics, std::vector<platform::HapticPattern>{platform::HapticPattern::levelChange});
    // Nothing usable: refused.
    EXPECT_FALSE(f.card.acceptDroppedData({QStringLiteral("application/x-nothing")}, {QByteArray("x")}));
}

TEST(BasketView, EmptyShelfInvitesThenNewestPebblesAsPlainText) {
    CardFixture f;
    // Set before loading, since a card whose state is hidden fades to opacity 0 and `shown()`
    // would then report its contents as hidden.
    f.state.setVisible(true);
    ASSERT_TRUE(f.load()) << f.views->errors().toStdString();
    EXPECT_TRUE(f.shown(QStringLiteral("basketEmpty")));
    EXPECT_EQ(f.item(QStringLiteral("basketEmpty"))->property("text").toString(), QStringLiteral("Drop here"));
    EXPECT_EQ(f.item(QStringLiteral("basketTitle"))->property("text").toString(), QStringLiteral("Basket"));
    EXPECT_EQ(f.item(QStringLiteral("basketCount"))->property("text").toString(), QStringLiteral("0"));
    EXPECT_FALSE(f.shown(QStringLiteral("dropWellsView")));

    QStringList names = f.many(5);
    // The sixth name looks like markup. The newest four of the six are then f03, f04, f05 and this
    // one, so f01 must have no pebble while the count still says 6.
    names.append(QStringLiteral("<b>bold<b>.txt"));
    f.park(names);
    f.views->settle(500);
    EXPECT_FALSE(f.shown(QStringLiteral("basketEmpty")));
    EXPECT_EQ(f.item(QStringLiteral("basketCount"))->property("text").toString(), QStringLiteral("6"));
    EXPECT_EQ(f.count(QStringLiteral("pebble_f01.txt")), 0);
    EXPECT_EQ(f.count(QStringLiteral("pebble_f03.txt")), 1);
    EXPECT_EQ(f.count(QStringLiteral("pebble_<b>bold<b>.txt")), 1);
    EXPECT_TRUE(f.pebblesFit());
    const test::PlainTextReport report = test::checkPlainText(f.views->window()->contentItem(), QStringLiteral("<b>"));
    EXPECT_TRUE(report.faults.isEmpty()) << report.faults.join(QLatin1Char('\n')).toStdString();

    // Files dragged: the compact wells, and room for three pebbles.
    f.store->setDragPayload(DragPayload::files);
    f.views->settle(500);
    EXPECT_TRUE(f.shown(QStringLiteral("dropWellsView")));
    EXPECT_TRUE(f.item(QStringLiteral("dropWellsView"))->property("compact").toBool());
    EXPECT_GT(f.count(QStringLiteral("well_zip")), 0);
    // Room for three leaves f04, f05 and the markup name, so f03 is the one that drops out.
    EXPECT_EQ(f.count(QStringLiteral("pebble_f03.txt")), 0);
    EXPECT_EQ(f.count(QStringLiteral("pebble_f04.txt")), 1);
    EXPECT_TRUE(f.pebblesFit());
}

TEST(BasketView, CloseButtonCallsCloseAndHiddenCardFades) {
    CardFixture f;
    f.state.setVisible(true);
    ASSERT_TRUE(f.load()) << f.views->errors().toStdString();
    QQuickItem* close = f.item(QStringLiteral("basketClose"));
    ASSERT_NE(close, nullptr);
    // The click is sent to the window, so the button's centre is mapped out of its own coordinates
    // first.
    const QPointF centre = close->mapToScene(QPointF(close->width() / 2, close->height() / 2));
    QTest::mouseClick(f.views->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    EXPECT_EQ(f.closes, 1);

    // The close callback only counted, so the test hides the card itself. The wait outlasts the
    // fade, which must end at exactly 0 with the item still in the tree.
    f.state.setVisible(false);
    f.views->settle(800);
    EXPECT_EQ(f.item(QStringLiteral("basketCard"))->opacity(), 0);
}

// The controller with a view: the card goes into its panel, which is cut to the card's
// rounded outline when no compositing manager runs.
TEST(BasketView, PanelHostsCardCutToItsOutline) {
    registerShellQmlTypes();
    registerShelfQmlTypes();
    test::TabFixture shelf;
    QQmlEngine engine;
    corvana::prepareEngine(engine);
    MemorySettingsStore settings;
    platform::FakePanelWindowSystem system;
    // Without compositing the panel needs a cut outline, which is what this test reads back from
    // the fake system.
    system.setCompositing(false);
    CaptureShield shield{settings, system};
    platform::FakeScreenService screens;
    platform::ScreenInfo display;
    display.frame = {0, 0, 1920, 1080};
    display.visibleFrame = {0, 0, 1920, 1052};
    screens.setScreens({display}, platform::ScreenCoordinates{0, 1080});
    testing::ManualScheduler timeline;

    AppBasketController::Environment environment;
    environment.screens = &screens;
    environment.panels = &system;
    environment.shield = &shield;
    environment.engine = &engine;
    environment.scheduler = timeline.scheduler();
    // The surface stays owned by `shelf`, whatever owner is passed in. `shelf`, the engine, the
    // screens and the shield are declared before the controller, so they outlive the pointers it
    // is given.
    environment.makeSurface = [&shelf](QObject*) { return shelf.tab.get(); };
    AppBasketController basket(std::move(environment));
    basket.show({400, 500});
    ASSERT_NE(basket.view(), nullptr);
    // The card grows and fades in; the outline is taken at the frames, so once it is at
    // rest the next frame cuts the panel to its final outline.
    auto* card = basket.view()->findChild<QQuickItem*>(QStringLiteral("basketCard"));
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->scale() == 1 && card->opacity() == 1; }, 20000));
    // The spy starts only once the card is at rest, so a frame from the animation cannot satisfy
    // the wait. A card at rest may draw nothing by itself, hence the explicit `update()`.
    QSignalSpy frames(basket.panel(), &QQuickWindow::afterAnimating);
    basket.panel()->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frames.isEmpty(); }, 20000));
    EXPECT_EQ(basket.view()->size(), QSizeF(268, 150));
    const std::optional<QRegion> shape = system.shape(basket.panel());
    ASSERT_TRUE(shape.has_value());
    // The 4-point inset and the rounded corners are cut away; the card's middle stays.
    EXPECT_FALSE(shape->contains(QPoint(1, 75)));
    // This point is 2 points inside the inset on both axes, so only the corner's rounding can
    // exclude it. The point at (134, 6) has the same height but lies mid-edge, and stays.
    EXPECT_FALSE(shape->contains(QPoint(6, 6)));
    EXPECT_TRUE(shape->contains(QPoint(134, 75)));
    EXPECT_TRUE(shape->contains(QPoint(134, 6)));

    // The card's close button hides the basket.
    basket.card()->close();
    EXPECT_FALSE(basket.isShown());
}

// In the app: the basket fills the notch's slot, and its card shows the app's one shelf.
TEST(BasketInstall, TheAppsBasketShowsTheAppsShelf) {
    // The shelf keeps its file under the data home: a folder of the test's own, so another
    // test's parked files are not read.
    QTemporaryDir dataHome;
    ASSERT_TRUE(dataHome.isValid());
    // Set before the app is built, so the store starts from the empty folder.
    testing::ScopedVariable data("XDG_DATA_HOME", dataHome.path().toStdString());
    auto platform = platform::Platform::createFake();
    OrblyApp::prepare(platform->settings(), {}, std::nullopt);
    static_cast<platform::FakeScreenService&>(platform->screens())
        .setScreens({test::screen(QStringLiteral("one"), 0)}, {0, 1080});
    ManualClock clock(10, 1'800'000'000);
    OrblyRoot::Options options;
    options.clock = &clock;
    options.views = true;
    OrblyRoot root(*platform, std::move(options));
    root.delegate().applicationDidFinishLaunching();
    NotchController* notch = root.delegate().notch();
    ASSERT_NE(notch, nullptr);
    // The notch holds its services through general interfaces. The casts give null, and the
    // asserts stop the test, if another implementation fills either slot.
    auto* basket = dynamic_cast<AppBasketController*>(notch->services().basket.get());
    ASSERT_NE(basket, nullptr);
    auto* store = dynamic_cast<AppShelfStore*>(notch->services().shelf.get());
    ASSERT_NE(store, nullptr);

    basket->show({300, 500});
    EXPECT_TRUE(basket->isShown());
    ASSERT_NE(basket->card(), nullptr);
    EXPECT_NE(basket->view(), nullptr);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("parked.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    // Closed before it is added, so the byte is on disk when the store sees the path.
    file.close();
    store->add({path});
    EXPECT_EQ(basket->card()->count(), 1);
    EXPECT_EQ(basket->card()->pebbles().rowCount(), 1);
    // Hides through the notch's slot rather than the cast pointer; both lead to the same object.
    notch->services().basket->hide();
    EXPECT_FALSE(basket->isShown());
}

}  // namespace
}  // namespace orbly
