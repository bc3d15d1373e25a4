/*
 * Drives the QML timer alert, expanded panel, focus panel and focus settings offscreen, with a
 * hand-moved clock behind the timer service. A test starts a timer, advances the clock until it
 * finishes and puts the finished timer on the notch model; the views read it through models in a
 * shared property map. Clicks and keys then go in at the window, and results are checked in the
 * items' text, the service's state and a dismissal counter. The last test renders the same
 * wrappers to images and compares them with stored pictures.
 */
#include "app/productivity/focus_panel_model.h"
#include "app/compose/app_qml_types.h"
#include "app/productivity/focus_settings_model.h"
#include "app/productivity/timer_alert_model.h"
#include "app/productivity/timers_items.h"
#include "app/productivity/timers_tab_model.h"
#include "app/shell/morph_shape_item.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_overlay.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_view_model.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_snapshot.h"
#include "kit/timers/timer_settings.h"
#include "tests/app/productivity/timer_fixture.h"
#include "tests/support/qml_test_helper.h"
#include "tests/support/reference_image.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace orbly {
namespace {

using testing::TimerFixture;

// The root declares `panelModels` so that the tests can set it as an initial property, and the
// alert reads it from its parent. The 600 by 110 size is the one the reference pictures are
// rendered at.
const QByteArray alertWrapper = R"(
import QtQuick
import Orbly.App
Rectangle {
    width: 600
    height: 110
    color: "black"
    property QtObject panelModels
    TimerAlertView { objectName: "alert"; anchors.fill: parent; panelModels: parent.panelModels }
})";

// The widths add up: 230 left of the notch, 180 for the notch and 230 right of it make the root's
// 640. Change one and the others have to follow.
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
    property QtObject panelModels
    ExpandedPanelView {
        anchors.fill: parent
        viewModel: parent.viewModel
        actions: parent.actions
        overlay: parent.overlay
        panelModels: parent.panelModels
        notchWidth: 180
        notchHeight: 32
        leftSpace: 230
        rightSpace: 230
    }
})";

// `now` comes from outside, so the test decides what time the panel shows. The panel sits centred:
// 12 + 176 + 12 = 200 across and 10 + 100 + 10 = 120 down.
const QByteArray focusWrapper = R"(
import QtQuick
import Orbly.App
Rectangle {
    width: 200
    height: 120
    color: "black"
    property QtObject panelModels
    property real now
    FocusPanel { objectName: "focus"; x: 12; y: 10; width: 176; height: 100; panelModels: parent.panelModels; now: parent.now }
})";

// The section gets its model directly rather than through the map, and no height, so it takes its
// own implicit one.
const QByteArray settingsWrapper = R"(
import QtQuick
import Orbly.App
Item {
    width: 540
    height: 420
    property QtObject model
    FocusSettingsSection { x: 10; width: 520; model: parent.model }
})";

// Counts the key presses that reach a window past the filters installed after it, as the
// panel's keyboard sees them.
class KeysSeenLater : public QObject {
public:
    // Qt runs the application's event filters latest first. A filter installed after this object
    // sees a key before it does, and can swallow it; that is why the tests create this object
    // before they load the view.
    KeysSeenLater() { QCoreApplication::instance()->installEventFilter(this); }
    ~KeysSeenLater() override { QCoreApplication::instance()->removeEventFilter(this); }
    QList<int> keys;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // An application filter sees an event once for every object it is delivered to. Counting
        // window deliveries alone keeps a press that is passed on to an item from being listed
        // twice.
        if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
            keys << static_cast<QKeyEvent*>(event)->key();
        }
        // Returning false lets the event go on, so watching does not change what the window
        // receives.
        return false;
    }
};

// The alert, the focus panel and the focus settings offscreen over the real timer service.
class FocusAlertViews : public ::testing::Test {
protected:
    // The order matters: the QML types are registered before a wrapper imports them, and the
    // service exists before the two models that take a reference to it. The map gets plain
    // pointers; the fixture's members keep owning the models.
    void SetUp() override {
        registerAppQmlTypes();
        corvana::prepareEngine(fixture.engine());
        service = f.make();
        notch.onDismissAlert = [this] { ++dismissals; };
        focusModel = std::make_unique<FocusPanelModel>(*service, f.settings, [] { return Calendar(); });
        alertModel = std::make_unique<TimerAlertModel>(notch, *service);
        models.insert(QStringLiteral("focus"), QVariant::fromValue<QObject*>(focusModel.get()));
        models.insert(QStringLiteral("timerAlert"), QVariant::fromValue<QObject*>(alertModel.get()));
    }
    // Moves the clock on by `after` seconds, counted from the present and not from the start, and
    // lets one tick find the timer that ran out. The alert gets its own constant copy of that
    // timer, so later changes to the board do not reach it.
    void ring(double after) {
        f.clock->advance(after);
        // Without the clear, a timer from an earlier ring could satisfy the check below and be
        // shown again. The picture test rings twice in one run.
        f.finished.clear();
        service->tick();
        ASSERT_FALSE(f.finished.empty());
        notch.setTimerAlert(std::make_shared<const CountdownTimer>(f.finished.back()));
    }
    QString text(const char* name) {
        QQuickItem* item = fixture.findItem(QString::fromLatin1(name));
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    QQuickItem* item(const QString& name) { return fixture.findItem(name); }

    // Clicks through the window at the item's centre in scene coordinates, so hit testing and
    // stacking are exercised too, then settles so that bindings have caught up before the caller
    // checks.
    void click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(fixture.window(), Qt::LeftButton, Qt::NoModifier, centre);
        fixture.settle();
    }
    // Renders the wrapper apart from the fixture's window but on its engine. The comparison
    // returns an empty string on a match and otherwise the reason, which becomes the failure
    // message.
    void snapshot(const QByteArray& qml, const QString& name, double width, double height,
                  const QVariantMap& extra = {}) {
        QQmlComponent component(&fixture.engine());
        component.setData(qml, QUrl(QStringLiteral("qrc:/orbly-test/Snapshot.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        QVariantMap properties{{QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(&models)}};
        // `extra` goes in last, so on a shared key it replaces the default.
        properties.insert(extra);
        const QImage fresh = corvana::CorvanaSnapshot::renderToImage(component, properties, true, width, height, 1.0);
        const QString failure = test::compareWithReference(fresh, QStringLiteral(ORBLY_REFERENCE_DIR),
                                                           name + QStringLiteral(".png"), "ORBLY_UPDATE_REFERENCES");
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    // Members are destroyed from the bottom up: the QML fixture goes first, while the models it
    // shows still exist, then the map, the models, the service and finally the clock and settings
    // in `f`. Keep that order when adding a member.
    TimerFixture f;
    std::unique_ptr<AppTimerService> service;
    NotchViewModel notch{NotchViewModel::Services{}};
    std::unique_ptr<FocusPanelModel> focusModel;
    std::unique_ptr<TimerAlertModel> alertModel;
    // Stays null except in the expanded panel's test, which shows the timers tab.
    std::unique_ptr<TimersTabModel> tabModel;
    QQmlPropertyMap models;
    int dismissals = 0;
    test::QmlFixture fixture;
};

TEST_F(FocusAlertViews, ACountdownsAlertShowsTimesUpAndEscapePressesDismiss) {
    // An unnamed timer of 1500 s: the body is built from the length, 1500 / 60 = 25 min.
    service->add(std::nullopt, 1500);
    ring(1500);
    KeysSeenLater panelKeyboard;  // installed before the view, as the panel's keyboard is
    ASSERT_TRUE(fixture.loadData(alertWrapper, {{QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(&models)}}))
        << fixture.errors().toStdString();
    fixture.settle(50);
    EXPECT_EQ(text("alertTitle"), QStringLiteral("Time's up"));
    EXPECT_EQ(text("alertBody"), QStringLiteral("25 min timer finished"));
    EXPECT_EQ(fixture.findItem(QStringLiteral("alertSymbol"))->property("name"), QStringLiteral("alarm.fill"));
    ASSERT_NE(item(QStringLiteral("alertButton_restart")), nullptr);
    ASSERT_NE(item(QStringLiteral("alertButton_dismiss")), nullptr);
    // Comparing `rgb()` leaves the alpha out, so just the hue's three channels have to match.
    EXPECT_EQ(item(QStringLiteral("alertButton_dismiss"))->property("color").value<QColor>().rgb(), NotchLook::amber().rgb());
    // The dismiss button sits right of Restart, both after the texts.
    EXPECT_LT(item(QStringLiteral("alertTitle"))->mapToScene({}).x(),
              item(QStringLiteral("alertButton_restart"))->mapToScene({}).x());
    EXPECT_LT(item(QStringLiteral("alertButton_restart"))->mapToScene({}).x(),
              item(QStringLiteral("alertButton_dismiss"))->mapToScene({}).x());

    // Another window is key: the panel's keys go past.
    QWindow other;
    other.resize(10, 10);
    other.show();
    other.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // The press is aimed at the alert's window although `other` is the active one. The alert must
    // leave it alone, and so it turns up in the panel's list.
    QTest::keyClick(fixture.window(), Qt::Key_Escape);
    EXPECT_EQ(dismissals, 0);
    EXPECT_EQ(panelKeyboard.keys, QList<int>{Qt::Key_Escape});

    fixture.window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fixture.window()));
    panelKeyboard.keys.clear();
    QTest::keyClick(fixture.window(), Qt::Key_Return);  // no default button on a countdown
    EXPECT_EQ(dismissals, 0);
    QTest::keyClick(fixture.window(), Qt::Key_Escape);
    EXPECT_EQ(dismissals, 1);
    // Dismissing takes the alert off the notch but leaves the timer on the board, still finished,
    // as the check at the end confirms.
    EXPECT_EQ(notch.timerAlert(), nullptr);
    EXPECT_EQ(panelKeyboard.keys, QList<int>{Qt::Key_Return});  // Escape never reached it
    EXPECT_TRUE(service->board().timers()[0].isFinished());
}

// The open panel shows the alert in place of the tab, and the tab again once it closes.
TEST_F(FocusAlertViews, TheExpandedPanelShowsTheAlertInPlaceOfTheTab) {
    NotchActions actions{[] {}};
    ScreenMetrics metrics;
    metrics.frame = {0, 0, 1920, 1080};
    // `build` gives a result that may be empty, and the dereference relies on this 1920 by 1080
    // screen producing a geometry.
    notch.setGeometry(*NotchGeometry::build(metrics, NotchStyle::notch));
    notch.setPresentation(NotchPresentation::expanded);
    notch.setTab(NotchTab::timers);
    // The tab itself, as the app hands it in beside the alert's model.
    registerTimersQmlTypes();
    tabModel = std::make_unique<TimersTabModel>(*service, f.settings, *f.clock);
    models.insert(QStringLiteral("timers"), QVariant::fromValue<QObject*>(tabModel.get()));
    ASSERT_TRUE(fixture.loadData(panelWrapper, {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&notch)},
                                                {QStringLiteral("actions"), QVariant::fromValue<QObject*>(&actions)},
                                                {QStringLiteral("overlay"), QVariant::fromValue<QObject*>(&actions.overlay())},
                                                {QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(&models)}}))
        << fixture.errors().toStdString();
    fixture.settle(50);
    EXPECT_EQ(item(QStringLiteral("timerAlertView")), nullptr);
    ASSERT_NE(item(QStringLiteral("timersView")), nullptr);
    EXPECT_TRUE(item(QStringLiteral("timersView"))->isVisible());

    service->add(QStringLiteral("Tea"), 60);
    // The view is already loaded here, so this checks a live swap and not just the first state.
    ring(60);
    fixture.settle(50);
    ASSERT_NE(item(QStringLiteral("timerAlertView")), nullptr);
    // Items released with `deleteLater` can still be found until their deferred deletion runs, so
    // it is forced here. The check accepts a tab that is gone as well as one that is merely
    // hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QQuickItem* tab = item(QStringLiteral("timersView"));
    EXPECT_TRUE(tab == nullptr || !tab->isVisible());
    EXPECT_EQ(text("alertTitle"), QStringLiteral("Time's up"));
    EXPECT_EQ(text("alertBody"), QStringLiteral("Tea timer finished"));

    click(item(QStringLiteral("alertButton_dismiss")));
    fixture.settle(300);
    EXPECT_EQ(dismissals, 1);
    // The views the loader let go leave with the deferred deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(item(QStringLiteral("timerAlertView")), nullptr);
    ASSERT_NE(item(QStringLiteral("timersView")), nullptr);
    EXPECT_TRUE(item(QStringLiteral("timersView"))->isVisible());
    // The tab back with its models: the finished timer's row.
    ASSERT_NE(item(QStringLiteral("timerRows")), nullptr);
    EXPECT_TRUE(item(QStringLiteral("timerRows"))->isVisible());
    EXPECT_EQ(text("countdownTime"), QStringLiteral("Done"));
}

TEST_F(FocusAlertViews, AFocusAlertsButtonsAndReturn) {
    service->startFocus();
    // 1500 s is the default 25 min focus phase. The service has not moved on by itself: the alert
    // offers the break, and a button or key starts it.
    ring(1500);
    KeysSeenLater panelKeyboard;
    ASSERT_TRUE(fixture.loadData(alertWrapper, {{QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(&models)}}))
        << fixture.errors().toStdString();
    fixture.settle(50);
    EXPECT_EQ(text("alertTitle"), QStringLiteral("Break time"));
    EXPECT_EQ(text("alertBody"), QStringLiteral("Focus 1 done \u00b7 5 min break"));
    EXPECT_EQ(fixture.findItem(QStringLiteral("alertSymbol"))->property("name"), QStringLiteral("cup.and.saucer.fill"));
    EXPECT_EQ(fixture.findItem(QStringLiteral("alertSymbol"))->property("color").value<QColor>().rgb(), NotchLook::lightAmber().rgb());
    ASSERT_NE(item(QStringLiteral("alertButton_extend")), nullptr);
    ASSERT_NE(item(QStringLiteral("alertButton_start")), nullptr);

    fixture.window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fixture.window()));
    QTest::keyClick(fixture.window(), Qt::Key_Escape);  // "+5 Min" has no key: the panel's own Escape
    EXPECT_EQ(dismissals, 0);
    EXPECT_EQ(panelKeyboard.keys, QList<int>{Qt::Key_Escape});
    // Five seconds pass between ring and key press, to show that the break is measured from the
    // press: with focus started at 0, Return comes at 1505 and the break ends at 1805, not at
    // 1800.
    f.clock->advance(5);
    QTest::keyClick(fixture.window(), Qt::Key_Return);
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(service->focus().phase, FocusPhase::shortBreak);
    EXPECT_EQ(service->focus().endsAt(), f.now() + 300);
}

TEST_F(FocusAlertViews, PlusFiveByClick) {
    service->startFocus();
    ring(1500);
    ASSERT_TRUE(fixture.loadData(alertWrapper, {{QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(&models)}}))
        << fixture.errors().toStdString();
    fixture.settle(50);
    // Extending also closes the alert, but it stays in the work phase, and the session that rang
    // does not count as completed.
    click(item(QStringLiteral("alertButton_extend")));
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(service->focus().phase, FocusPhase::work);
    EXPECT_EQ(service->focus().completedOnDay, 0);
}

TEST_F(FocusAlertViews, TheFocusPanelShowsTheCycleAndStartsIt) {
    ASSERT_TRUE(fixture.loadData(focusWrapper, {{QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(&models)},
                                                {QStringLiteral("now"), f.now()}}))
        << fixture.errors().toStdString();
    fixture.settle(20);
    EXPECT_EQ(text("focusHeader"), QStringLiteral("25 min focus \u00b7 5 min break"));
    EXPECT_EQ(text("focusTime"), QStringLiteral("25:00"));
    // A row's children can include more than the dots, since a Repeater is an item as well, so the
    // count goes by object name. Four dots match the default of four sessions before a long break.
    const QList<QQuickItem*> dotsRow = fixture.findItem(QStringLiteral("focusDots"))->childItems();
    EXPECT_EQ(std::count_if(dotsRow.begin(), dotsRow.end(),
                            [](QQuickItem* i) { return i->objectName() == QLatin1String("focusDot"); }),
              4);

    click(item(QStringLiteral("focusButton_start")));
    ASSERT_TRUE(service->focus().isRunning());
    EXPECT_EQ(text("focusHeader"), QStringLiteral("Focus 1 of 4"));
    EXPECT_EQ(fixture.findItem(QStringLiteral("focusTime"))->property("color").value<QColor>().rgb(), NotchLook::accent().rgb());
    EXPECT_NE(item(QStringLiteral("focusButton_skip")), nullptr);
    EXPECT_NE(item(QStringLiteral("focusButton_stop")), nullptr);

    // The tab's time moves the panel's.
    fixture.root()->setProperty("now", f.now() + 61);
    fixture.settle();
    // 1500 - 61 = 1439 s, which reads 23:59. The service's clock has not moved; the panel worked
    // this out from `now` alone.
    EXPECT_EQ(text("focusTime"), QStringLiteral("23:59"));
    click(item(QStringLiteral("focusButton_stop")));
    EXPECT_FALSE(service->focus().isRunning());
    // Stopping goes back to the full length, even though `now` is still 61 s ahead.
    EXPECT_EQ(text("focusTime"), QStringLiteral("25:00"));
}

TEST_F(FocusAlertViews, TheSettingsSectionWritesAtOnce) {
    FocusSettingsModel model(f.settings);
    ASSERT_TRUE(fixture.loadData(settingsWrapper, {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}}))
        << fixture.errors().toStdString();
    fixture.settle(20);
    QStringList titles;
    for (const char* id : {"stepper_work", "stepper_shortBreak", "stepper_longBreak", "stepper_sessions"}) {
        QQuickItem* row = item(QString::fromLatin1(id));
        ASSERT_NE(row, nullptr) << id;
        titles << row->property("text").toString() + QStringLiteral(" ") + row->property("valueText").toString();
    }
    EXPECT_EQ(titles, (QStringList{"Focus 25 min", "Short break 5 min", "Long break 15 min", "Long break after 4 sessions"}));
    EXPECT_NE(item(QStringLiteral("focusSection")), nullptr);
    QQuickItem* footer = item(QStringLiteral("sectionFooter"));  // the first section's
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->property("text").toString(), QStringLiteral("Changes apply from the next phase."));

    QQuickItem* work = item(QStringLiteral("stepper_work"));
    click(item(QStringLiteral("stepper_work_plus")));
    // One press goes from 25 to 30, a step of five minutes. The store is read straight after the
    // click, with no save in between.
    EXPECT_EQ(f.settings.integerValue(TimerSettingsKeys::focusWorkMinutes), 30);
    EXPECT_EQ(work->property("valueText").toString(), QStringLiteral("30 min"));

    click(item(QStringLiteral("meetingUntilEndToggle")));
    // The switch starts on, so a single click has to leave an explicit false in the store.
    EXPECT_EQ(f.settings.storedValue(TimerSettingsKeys::meetingEarUntilEnd), QVariant(false));
}

// Both alert variants and the focus panel against the pictures in references/.
TEST_F(FocusAlertViews, MatchTheReferencePictures) {
    service->add(std::nullopt, 1500);
    ring(1500);
    snapshot(alertWrapper, QStringLiteral("timer-alert-countdown"), 600, 110);

    // The countdown's alert is cleared first so that the second picture starts from a notch
    // without one.
    notch.setTimerAlert(nullptr);
    // Set before the focus starts, because a changed length applies from the next phase. One
    // minute makes the 60 s ring below enough.
    f.settings.setValue(TimerSettingsKeys::focusWorkMinutes, qint64(1));
    service->startFocus();
    ring(60);
    snapshot(alertWrapper, QStringLiteral("timer-alert-focus"), 600, 110);

    service->startNextPhase();
    // The break has just started at the clock's present, so the picture is fixed at 42.5 s into
    // its 300 s, with 257.5 s left. Using the manual clock gives the same picture on each run.
    snapshot(focusWrapper, QStringLiteral("focus-panel"), 200, 120, {{QStringLiteral("now"), f.now() + 42.5}});
}

}  // namespace
}  // namespace orbly
