/*
 * Loads the panel, the ear peek and the settings section into a QML engine and checks that they
 * and the C++ models behind them agree in both directions. A test changes a view model, a fake
 * battery or player, or a settings store, lets the views settle, and reads properties from items
 * found by object name. Mouse and key events go the other way and must come back as a new tab, a
 * player command or a stored value. The picture tests render a fresh component instead and compare
 * it with a stored image. Locale, environment and snapshot date belong to the whole process, so
 * the fixture puts them back after each test.
 */
#include "app/home/ear_peek_model.h"
#include "app/compose/app_qml_types.h"
#include "app/home/expanded_panel_model.h"
#include "app/home/now_playing_settings_model.h"
#include "app/home/now_playing_setup.h"
#include "app/shell/morph_shape_item.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_view_model.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_snapshot.h"
#include "kit/foundation/settings_store.h"
#include "tests/app/home/card_fixture.h"
#include "tests/app/home/panel_home_fixture.h"
#include "tests/support/qml_test_helper.h"
#include "tests/support/reference_image.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace panelhome;

// The root's properties are the way in: loadPanel fills them by name, so a renamed property must
// be renamed there as well. The pictures pass no leftSpace and get the default of 230.
// AKeptPanelTakesTheKeyboardWhenShownAgain edits this text by exact match on the leftSpace and
// objectName lines; if their wording changes, its replacements silently do nothing.
const QByteArray panelWrapper = R"(
import QtQuick
import Orbly.App
Rectangle {
    width: 640
    height: 190
    color: "black"
    property QtObject viewModel
    property QtObject actions
    property QtObject overlay
    property QtObject cardModel
    property real leftSpace: 230
    ExpandedPanelView {
        objectName: "panel"
        anchors.fill: parent
        viewModel: parent.viewModel
        actions: parent.actions
        overlay: parent.overlay
        cardModel: parent.cardModel
        notchWidth: 180
        notchHeight: 32
        leftSpace: parent.leftSpace
        rightSpace: parent.leftSpace
    }
})";

// Takes the view model alone. The item is 420 points wide and the notch 180, which leaves 240
// points for what is drawn beside it.
const QByteArray earPeekWrapper = R"(
import QtQuick
import Orbly.App
Rectangle {
    width: 420
    height: 64
    color: "black"
    property QtObject viewModel
    EarPeekView { objectName: "peek"; anchors.fill: parent; viewModel: parent.viewModel; notchWidth: 180; notchHeight: 32 }
})";

// The panel, the home tab, the ear peek and the settings section offscreen: what they
// show and what a click or key does, and pictures at one fixed moment in references/. The
// card fixture's real now-playing service feeds the home tab's card where one is made.
class PanelHomeViews : public testing::CardFixture {
protected:
    // Locale and environment come first, so that no view can format a time or a percentage under
    // the machine's own settings.
    void SetUp() override {
        // The clock reads LC_TIME; the battery the default locale.
        savedLocale = QLocale();
        // An unset variable and an empty one both read as an empty array here, so the flag on the
        // next line is what tells TearDown which of the two to restore.
        savedLcAll = qgetenv("LC_ALL");
        hadLcAll = qEnvironmentVariableIsSet("LC_ALL");
        // LC_ALL outranks LC_TIME, so setting it settles the clock's format whatever the machine
        // has in the narrower variable.
        qputenv("LC_ALL", "en_US.UTF-8");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        registerAppQmlTypes();
        // The engine has to be prepared before a test loads its first component into it.
        corvana::prepareEngine(fixture.engine());
        model.setGeometry(geometry(NotchStyle::notch));
        // Tests depend on this order: the first three tabs are the ones left of the notch when
        // space is short, and the right arrow goes from shelf to clipboard.
        model.setTabs(TabPreferences::ordered({NotchTab::home, NotchTab::shelf, NotchTab::clipboard,
                                               NotchTab::calendar, NotchTab::timers},
                                              NotchTab::home));
        monitor.setSnapshot(battery(20, false, false));
    }
    void TearDown() override {
        // The look is a shared object, so a date left in it would freeze the clock for later
        // tests. Clearing it here also covers a test that stopped at a failed assertion.
        NotchLook::shared().setSnapshotDate({});
        if (hadLcAll) {
            qputenv("LC_ALL", savedLcAll);
        } else {
            qunsetenv("LC_ALL");
        }
        QLocale::setDefault(savedLocale);
    }
    // Hands back the loader's result so that the caller can assert on it and print the QML errors.
    // A null cardModel still travels as a QObject pointer and leaves the property null. The same
    // leftSpace is used on both sides of the notch: 124 splits the five tabs around it, while the
    // tests that click or type pass 400.
    bool loadPanel(double leftSpace, QObject* cardModel = nullptr) {
        return fixture.loadData(panelWrapper, {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&model)},
                                               {QStringLiteral("actions"), QVariant::fromValue<QObject*>(&actions)},
                                               {QStringLiteral("overlay"), QVariant::fromValue<QObject*>(&actions.overlay())},
                                               {QStringLiteral("cardModel"), QVariant::fromValue(cardModel)},
                                               {QStringLiteral("leftSpace"), leftSpace}});
    }
    // The app's card over the fixture's service, as the app makes it.
    std::unique_ptr<NowPlayingCardModel> makeCard() {
        return makeNowPlayingCardModel(service.get(), outputs, settings, apps, clock, model);
    }
    // Scene coordinates are what QTest expects for events sent to the window, so the item's own
    // middle is mapped through all its parents first.
    QPoint centre(QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // Renders a new instance of the wrapper, not the one a test may have loaded, so the picture
    // shows the models as they stand at the call. The assertion inside leaves only this helper; a
    // calling test goes on to its next picture.
    void snapshot(const QByteArray& qml, const QString& name, double width, double height,
                  QObject* cardModel = nullptr) {
        QQmlComponent component(&fixture.engine());
        component.setData(qml, QUrl(QStringLiteral("qrc:/orbly-test/Snapshot.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        QVariantMap properties{{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&model)}};
        // Added only when there is a card, because earPeekWrapper declares no property of this
        // name.
        if (cardModel) {
            properties.insert(QStringLiteral("cardModel"), QVariant::fromValue(cardModel));
        }
        const QImage fresh =
            corvana::CorvanaSnapshot::renderToImage(component, properties, true, width, height, 0.4);
        // The comparison returns an empty string for a match and otherwise a text that says what
        // differs.
        const QString failure = test::compareWithReference(fresh, QStringLiteral(ORBLY_REFERENCE_DIR),
                                                           name + QStringLiteral(".png"), "ORBLY_UPDATE_REFERENCES");
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    QLocale savedLocale;
    QByteArray savedLcAll;
    bool hadLcAll = false;
    // The members from here on are destroyed in reverse order, and the order counts: the model is
    // given the addresses of both fakes, so they must outlive it.
    FakeBattery monitor;
    // Feeds the view model, and through it the ear peek. The home tab's card reads the card
    // fixture's service instead, so a track set here does not appear on the card.
    FakePlayer player;
    NotchViewModel model{NotchViewModel::Services{.battery = &monitor, .nowPlaying = &player}};
    // The callback does nothing, since no test here depends on it being called.
    NotchActions actions{[] {}};
    // Declared last so that it goes first: the views are bound to the model and the actions and
    // must not outlive them.
    test::QmlFixture fixture;
};

TEST_F(PanelHomeViews, TabBarAroundTheNotchAndHomeWithClockAndBattery) {
    ASSERT_TRUE(loadPanel(124)) << fixture.errors().toStdString();
    fixture.settle(50);
    QQuickItem* left = fixture.findItem(QStringLiteral("leftGroup"));
    QQuickItem* right = fixture.findItem(QStringLiteral("rightGroup"));
    ASSERT_TRUE(left && right);
    // Three tabs before the notch (92 points wide), two after it.
    EXPECT_EQ(left->width(), 92);
    EXPECT_EQ(left->childItems().size(), 4);  // three buttons and the repeater
    // Two buttons and the repeater. With the three on the left that accounts for all five tabs
    // from SetUp, so none is lost or shown twice.
    EXPECT_EQ(right->childItems().size(), 3);
    EXPECT_TRUE(right->isVisible());
    EXPECT_FALSE(fixture.findItem(QStringLiteral("tabTitle"))->isVisible());

    // Home: the clock and "20%" with a red 4-point fill, the column 132 points wide.
    ASSERT_NE(fixture.findItem(QStringLiteral("homeView")), nullptr);
    // No snapshot date is set in this test, so the text depends on when it runs and only its
    // presence can be checked.
    EXPECT_FALSE(fixture.find(QStringLiteral("clockTime"))->property("text").toString().isEmpty());
    EXPECT_EQ(fixture.find(QStringLiteral("batteryPercent"))->property("text").toString(), QStringLiteral("20%"));
    QQuickItem* fill = fixture.findItem(QStringLiteral("batteryFill"));
    EXPECT_EQ(fill->width(), 4);
    EXPECT_EQ(fill->property("color").value<QColor>(), QColor::fromRgbF(1.0f, 0.32f, 0.3f));
    EXPECT_EQ(fixture.findItem(QStringLiteral("homeRightColumn"))->width(), 132);
    // Given no card, the slot stays empty.
    EXPECT_NE(fixture.findItem(QStringLiteral("cardSlot")), nullptr);
    EXPECT_EQ(fixture.findItem(QStringLiteral("nowPlayingCard")), nullptr);

    // No battery: nothing drawn, the column keeps its width.
    monitor.setSnapshot(std::nullopt);
    fixture.settle();
    EXPECT_FALSE(fixture.findItem(QStringLiteral("batteryView"))->isVisible());
    EXPECT_EQ(fixture.findItem(QStringLiteral("homeRightColumn"))->width(), 132);
}

TEST_F(PanelHomeViews, HomeShowsTheCardBesideTheClockWhenOneIsMade) {
    // Only the app's own service has what the card reads.
    EXPECT_EQ(makeNowPlayingCardModel(&player, outputs, settings, apps, clock, model), nullptr);
    // The card is bound to the fixture's service and to this test's view model, which is why a
    // report from the provider and a swipe on the model both have to reach it.
    auto card = makeCard();
    ASSERT_NE(card, nullptr);
    // Reported before the view loads, so the first title check covers a card that starts with a
    // track. The second report below covers a change while the card is on screen.
    provider->report({testing::track(QStringLiteral("Hoppípolla"), true, 42, 268)});
    ASSERT_TRUE(loadPanel(124, card.get())) << fixture.errors().toStdString();
    fixture.settle(50);

    QQuickItem* slot = fixture.findItem(QStringLiteral("cardSlot"));
    QQuickItem* shown = fixture.findItem(QStringLiteral("nowPlayingCard"));
    ASSERT_TRUE(slot && shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->size(), slot->size());
    EXPECT_EQ(fixture.find(QStringLiteral("title"))->property("text").toString(), QStringLiteral("Hoppípolla"));
    EXPECT_EQ(fixture.find(QStringLiteral("batteryPercent"))->property("text").toString(), QStringLiteral("20%"));
    // The card's right edge stays left of the rule before the clock's column.
    const QRectF rule = fixture.findItem(QStringLiteral("homeRule"))->mapRectToScene(QRectF(0, 0, 1, 1));
    // Only the rule's left edge is compared, so a unit rectangle is enough to map it. The card's
    // right edge needs the full width.
    EXPECT_LE(shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height())).right(), rule.left());

    // A new track reaches the card on screen.
    provider->report({testing::track(QStringLiteral("Svefn-g-englar"), false, 0, 600)});
    fixture.settle();
    EXPECT_EQ(fixture.find(QStringLiteral("title"))->property("text").toString(), QStringLiteral("Svefn-g-englar"));

    // A swipe on the notch shows on the card through the view model it follows.
    model.showSwipeFeedback(NowPlayingCommand::nextTrack());
    fixture.settle();
    EXPECT_EQ(card->glintMap().value(QStringLiteral("kind")).toString(), QStringLiteral("swipe"));
}

TEST_F(PanelHomeViews, AClickSelectsWithoutTheRingAndAnArrowDrawsIt) {
    // Starts on the home tab, so the click on shelf is a real change of selection.
    ASSERT_TRUE(loadPanel(400)) << fixture.errors().toStdString();
    fixture.settle(50);
    QQuickItem* shelf = fixture.findItem(QStringLiteral("tab_shelf"));
    ASSERT_NE(shelf, nullptr);
    QTest::mouseClick(fixture.window(), Qt::LeftButton, Qt::NoModifier, centre(shelf));
    fixture.settle();
    EXPECT_EQ(model.tab(), NotchTab::shelf);
    QQuickItem* bar = fixture.findItem(QStringLiteral("tabBar"));
    EXPECT_TRUE(bar->hasActiveFocus());
    // Other tabs have no view yet: the area stays empty.
    EXPECT_EQ(fixture.findItem(QStringLiteral("homeView")), nullptr);
    // Every tab looked at here has a child named focusRing, so the search starts from the tab's
    // own item; a search from the root could find another tab's ring.
    QQuickItem* shelfRing = fixture.findItem(QStringLiteral("tab_shelf"))->findChild<QQuickItem*>(QStringLiteral("focusRing"));
    EXPECT_FALSE(shelfRing->isVisible());

    // The key goes to whichever item has the focus. That is the bar, thanks to the click above, so
    // this step also shows that a click leaves the bar ready for the keyboard.
    QTest::keyClick(fixture.window(), Qt::Key_Right);
    fixture.settle();
    EXPECT_EQ(model.tab(), NotchTab::clipboard);
    QQuickItem* ring = fixture.findItem(QStringLiteral("tab_clipboard"))->findChild<QQuickItem*>(QStringLiteral("focusRing"));
    EXPECT_TRUE(ring->isVisible());
}

TEST_F(PanelHomeViews, OpenedFromTheKeyboardTheBarTakesFocusWithTheRing) {
    actions.attach(&model, nullptr, nullptr);
    // Must be set before loading: the bar does not exist yet and has to find the request waiting
    // when it is made.
    actions.overlay().setFocusPending(true);
    ASSERT_TRUE(loadPanel(400)) << fixture.errors().toStdString();
    fixture.settle(50);
    EXPECT_TRUE(fixture.findItem(QStringLiteral("tabBar"))->hasActiveFocus());
    QQuickItem* ring = fixture.findItem(QStringLiteral("tab_home"))->findChild<QQuickItem*>(QStringLiteral("focusRing"));
    EXPECT_TRUE(ring->isVisible());
}

// A closed panel keeps its view a while: an opening from the keyboard meanwhile waits for
// the view to show, and the bar then takes the focus as on a view made for it.
TEST_F(PanelHomeViews, AKeptPanelTakesTheKeyboardWhenShownAgain) {
    actions.attach(&model, nullptr, nullptr);
    // Builds a panel that can be hidden without being destroyed: the first replacement adds a
    // property named open to the root, the second ties the panel's visibility to it.
    const QByteArray hidable = QByteArray(panelWrapper)
                                   .replace("property real leftSpace: 230", "property real leftSpace: 230\n    property bool open: true")
                                   .replace("objectName: \"panel\"", "objectName: \"panel\"\n        visible: parent.open");
    ASSERT_TRUE(fixture.loadData(hidable, {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&model)},
                                           {QStringLiteral("actions"), QVariant::fromValue<QObject*>(&actions)},
                                           {QStringLiteral("overlay"), QVariant::fromValue<QObject*>(&actions.overlay())},
                                           {QStringLiteral("leftSpace"), 400}}))
        << fixture.errors().toStdString();
    fixture.settle(50);
    QQuickItem* bar = fixture.findItem(QStringLiteral("tabBar"));
    ASSERT_NE(bar, nullptr);
    // Without a pending request the bar leaves the focus alone, so the focus seen at the end can
    // only come from the request.
    EXPECT_FALSE(bar->hasActiveFocus());
    // Hidden before the request is made; on a visible panel the request could be met at once and
    // the waiting would go untested.
    fixture.root()->setProperty("open", false);
    actions.overlay().requestFocus();
    fixture.settle(20);
    EXPECT_TRUE(actions.overlay().focusPending());
    fixture.root()->setProperty("open", true);
    fixture.settle(20);
    EXPECT_TRUE(bar->hasActiveFocus());
    // The request is used up when the focus is taken, so showing the panel another time does not
    // take the keyboard again for the same request.
    EXPECT_FALSE(actions.overlay().focusPending());
}

TEST_F(PanelHomeViews, MirrorButtonHidesTheSelection) {
    ASSERT_TRUE(loadPanel(400)) << fixture.errors().toStdString();
    fixture.settle(50);
    QQuickItem* button = fixture.findItem(QStringLiteral("headerButton_mirror"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(fixture.window(), Qt::LeftButton, Qt::NoModifier, centre(button));
    fixture.settle();
    EXPECT_TRUE(model.mirrorOn());
    // Looked up again by name instead of through the earlier pointer, so the check holds even if
    // the view replaced the button when its state changed.
    EXPECT_EQ(fixture.find(QStringLiteral("headerButton_mirror"))->property("text").toString(),
              QStringLiteral("Hide Mirror"));
    EXPECT_FALSE(fixture.findItem(QStringLiteral("tab_home"))->findChild<QQuickItem*>(QStringLiteral("underline"))->isVisible());
    model.setShowMirrorButton(false);
    fixture.settle();
    // Switching the option off takes the item out of the scene altogether; a merely hidden button
    // would still be found.
    EXPECT_EQ(fixture.findItem(QStringLiteral("headerButton_mirror")), nullptr);
}

TEST_F(PanelHomeViews, EarPeekControlsSendToThePlayer) {
    ASSERT_TRUE(fixture.loadData(earPeekWrapper, {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&model)}}))
        << fixture.errors().toStdString();
    fixture.settle();
    // Nothing playing: the ears only, the placeholder, bars at rest.
    EXPECT_FALSE(fixture.findItem(QStringLiteral("earPeekControls"))->isVisible());
    EXPECT_TRUE(fixture.findItem(QStringLiteral("earArtworkPlaceholder"))->isVisible());
    // At rest a bar stands at 0.18 of 12 points, which is 2.16. The tolerance only absorbs
    // rounding.
    EXPECT_NEAR(fixture.findItem(QStringLiteral("earPeekBar0"))->height(), 12 * 0.18, 0.01);

    // The markup in the title is deliberate: the label's format must be plain text, or the tags
    // would turn into bold type instead of being shown as they are.
    player.setInfo(track(QStringLiteral("<b>Song</b>"), QStringLiteral("Band"), true));
    fixture.settle();
    EXPECT_TRUE(fixture.findItem(QStringLiteral("earPeekControls"))->isVisible());
    QQuickItem* playPause = fixture.findItem(QStringLiteral("playPauseButton"));
    EXPECT_EQ(playPause->property("text").toString(), QStringLiteral("Pause"));
    EXPECT_EQ(playPause->property("symbol").toString(), QStringLiteral("pause.fill"));
    EXPECT_EQ(playPause->property("pointSize").toDouble(), 12);
    // Titles are plain text.
    EXPECT_EQ(fixture.find(QStringLiteral("marqueeStill"))->property("textFormat").toInt(), int(Qt::PlainText));
    QTest::mouseClick(fixture.window(), Qt::LeftButton, Qt::NoModifier, centre(playPause));
    fixture.settle();
    // Exactly one command per click: a click handled by both the button and something beneath it
    // would leave two here.
    ASSERT_EQ(player.commands.size(), 1u);
    EXPECT_EQ(player.commands.front(), NowPlayingCommand::togglePlayPause());
}

TEST_F(PanelHomeViews, SettingsSectionFollowsMinimalMode) {
    // Declared before the section that refers to it, so that it is destroyed after it.
    MemorySettingsStore store;
    NowPlayingSettingsModel section(store);
    ASSERT_TRUE(fixture.loadData(R"(
import QtQuick
import Orbly.App
Item {
    width: 460
    height: 240
    property QtObject section
    NowPlayingSettingsSection { model: parent.section }
})",
                                 {{QStringLiteral("section"), QVariant::fromValue<QObject*>(&section)}}))
        << fixture.errors().toStdString();
    fixture.settle();
    // The store is still empty, so these are the defaults: all four toggles start switched on.
    for (const char* name : {"anyAppToggle", "earPeekToggle", "trackFlashToggle", "artworkTintToggle"}) {
        EXPECT_TRUE(fixture.find(QString::fromLatin1(name))->property("checked").toBool()) << name;
    }
    EXPECT_TRUE(fixture.findItem(QStringLiteral("trackFlashToggle"))->isEnabled());
    // Written straight to the store and not through the section, so the view can only follow if
    // the section notices changes made elsewhere.
    store.setValue(QStringLiteral("minimalMode"), true);
    fixture.settle();
    EXPECT_FALSE(fixture.findItem(QStringLiteral("trackFlashToggle"))->isEnabled());
    // Minimal mode disables the toggle but leaves its value, so the user's choice is still there
    // when the mode ends.
    EXPECT_TRUE(fixture.find(QStringLiteral("trackFlashToggle"))->property("checked").toBool());
    QTest::mouseClick(fixture.window(), Qt::LeftButton, Qt::NoModifier,
                      centre(fixture.findItem(QStringLiteral("anyAppToggle"))));
    fixture.settle();
    // The store must hold an explicit false. A value that was never written would not compare
    // equal, so this also proves that the click was saved.
    EXPECT_EQ(store.storedValue(QStringLiteral("nowPlayingAnyApp")), QVariant(false));
}

TEST_F(PanelHomeViews, Snapshots) {
    // Pins the clock in the pictures, which would otherwise differ from one minute to the next.
    NotchLook::shared().setSnapshotDate(QDateTime(QDate(2025, 12, 16), QTime(15, 7)));
    monitor.setSnapshot(battery(20, false, false));
    model.setGeometry(geometry(NotchStyle::notch));
    // No card is passed, so the first two pictures show the home tab with its card slot empty.
    snapshot(panelWrapper, QStringLiteral("panel-home-notch"), 640, 190);
    model.setGeometry(geometry(NotchStyle::pill));
    snapshot(panelWrapper, QStringLiteral("panel-home-pill"), 640, 190);

    // Home with a playing service: the card beside the clock and the battery.
    auto card = makeCard();
    ASSERT_NE(card, nullptr);
    provider->report({testing::track(QStringLiteral("Hoppípolla"), true, 42, 268)});
    // Makes sure the report has reached the card before anything is rendered; otherwise a picture
    // mismatch would hide the real cause.
    ASSERT_EQ(card->title(), QStringLiteral("Hoppípolla"));
    snapshot(panelWrapper, QStringLiteral("panel-home-playing-pill"), 640, 190, card.get());
    model.setGeometry(geometry(NotchStyle::notch));
    snapshot(panelWrapper, QStringLiteral("panel-home-playing-notch"), 640, 190, card.get());

    // Set before the track is announced, so that whatever reacts to the new track already finds
    // its colour.
    player.colour = RGBColor(0.9, 0.4, 0.2);
    player.setInfo(track(QStringLiteral("Blå Kjole — a very long title that has to scroll"), QStringLiteral("Ørjan"), true));
    snapshot(earPeekWrapper, QStringLiteral("ear-peek"), 420, 64);
}

TEST_F(PanelHomeViews, SettingsSectionSnapshot) {
    MemorySettingsStore store;
    // Stored before the section exists, so the picture shows minimal mode as the starting state
    // and not as a later change.
    store.setValue(QStringLiteral("minimalMode"), true);
    NowPlayingSettingsModel section(store);
    // Built by hand because the snapshot helper passes a view model, whereas this view needs the
    // section.
    QQmlComponent component(&fixture.engine());
    // At the rendered width of 480 the section gets 480 - 32 = 448 points, a margin of 16 on
    // either side.
    component.setData(R"(
import QtQuick
import Orbly.App
Rectangle {
    color: "#1e1e1e"
    property QtObject viewModel
    property QtObject section
    NowPlayingSettingsSection { x: 16; y: 12; width: parent.width - 32; model: parent.section }
})",
                      QUrl(QStringLiteral("qrc:/orbly-test/Settings.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    const QImage fresh = corvana::CorvanaSnapshot::renderToImage(
        component, {{QStringLiteral("section"), QVariant::fromValue<QObject*>(&section)}}, true, 480, 230, 0.3);
    const QString failure = test::compareWithReference(fresh, QStringLiteral(ORBLY_REFERENCE_DIR),
                                                       QStringLiteral("settings-now-playing.png"), "ORBLY_UPDATE_REFERENCES");
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

}  // namespace
}  // namespace orbly
