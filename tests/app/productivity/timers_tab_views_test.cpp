/*
 * Loads the timers tab's QML offscreen and checks what is drawn, clicked, typed and offered to
 * assistive technologies. The TimersTabViews fixture puts the tab's model under "timers" in a
 * property map and hands that map to the view. A test usually prepares the service or the
 * settings, calls load(), sends mouse or key events to the window, and compares the items'
 * properties with the service's state. The clock is manual, so shown times move when a test
 * advances it and the timeline ticks. Two tests place the tab inside the surrounding panel, and
 * two compare a rendered image with a stored picture.
 */
#include "app/productivity/countdown_row_model.h"
#include "app/compose/app_qml_types.h"
#include "app/productivity/focus_panel_model.h"
#include "app/productivity/timers_items.h"
#include "app/productivity/timers_setup.h"
#include "app/productivity/timers_timeline.h"
#include "app/shell/morph_shape_item.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_services.h"
#include "app/shell/notch_view_model.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_snapshot.h"
#include "kit/notch/tab_preferences.h"
#include "kit/timers/timer_settings.h"
#include "tests/app/productivity/timers_tab_fixture.h"
#include "tests/support/qml_test_helper.h"
#include "tests/support/reference_image.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QQmlComponent>
#include <QPointer>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly::testing {
namespace {

// The models enter as a property of the root, because load() and the snapshot rendering both set
// their initial properties there.
const QByteArray tabWrapper = R"(
import QtQuick
import Orbly.App
Rectangle {
    width: 640
    height: 170
    color: "black"
    property QtObject panelModels
    TimersView { objectName: "tab"; anchors.fill: parent; panelModels: parent.panelModels }
})";

// The warnings QML prints while a test runs.
class QmlWarnings {
public:
    // Qt takes a plain function pointer here, so the lambda cannot capture and its state lives in
    // the two static functions below. The list is shared by all objects of this class, so it is
    // emptied first. Use one object at a time, as there is a single place for the previous
    // handler.
    QmlWarnings() {
        seen().clear();
        previous() = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            // A message counts when it is a warning that names a .qml file or comes from the "qml"
            // logging category.
            if (type == QtWarningMsg && (message.contains(QStringLiteral(".qml")) || QByteArray(context.category) == "qml")) {
                seen().append(message);
            }
            // Passed on whether it was counted or not, so the test log still shows the message.
            previous()(type, context, message);
        });
    }
    // Puts the earlier handler back, so that warnings of later tests no longer land in this list.
    ~QmlWarnings() { qInstallMessageHandler(previous()); }
    static QStringList& seen() {
        static QStringList messages;
        return messages;
    }

private:
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
};

// A missing item gives a text of its own, so a comparison fails with a readable message instead of
// crashing on a null pointer. That is why text(inside(...)) can be chained without checks.
QString text(QObject* item) {
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// The timers tab offscreen over the real timer service on a manual clock, handed in as
// the panel hands it: the "timers" entry of the panel models.
class TimersTabViews : public ::testing::Test {
protected:
    // The locale is fixed so that formatted texts do not follow the machine's settings. The types
    // are registered before any QML is loaded, as the wrapper's import needs them.
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        registerAppQmlTypes();
        registerTimersQmlTypes();
        corvana::prepareEngine(fixture.engine());
        models.insert(QStringLiteral("timers"), QVariant::fromValue<QObject*>(f.tab.get()));
    }
    // The shared look outlives the fixture, so a date left set would freeze the tabs of later
    // tests.
    void TearDown() override { NotchLook::shared().setSnapshotDate({}); }

    // Settles only after a successful load, which gives bindings and layout time to come to rest.
    // On failure the caller's ASSERT prints fixture.errors().
    bool load() {
        const bool loaded = fixture.loadData(tabWrapper, {{QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(&models)}});
        if (loaded) {
            fixture.settle(20);
        }
        return loaded;
    }
    QQuickItem* item(const char* name) { return fixture.findItem(QString::fromLatin1(name)); }
    // An item that does not exist counts as not shown, so an EXPECT_FALSE on this passes for a
    // hidden item and for an unloaded one. isVisible() is also false when a parent is hidden.
    bool shown(const char* name) {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    // The rows' items in the order drawn.
    std::vector<QQuickItem*> rows() {
        std::vector<QQuickItem*> found;
        collect(fixture.window()->contentItem(), QStringLiteral("countdownRow"), found);
        // Child order need not be the order on screen, so the rows are sorted from top to bottom.
        // y() is relative to the parent, which makes this right for rows that share one.
        std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        return found;
    }
    // Walks the visual children depth first. Items a view creates from its delegate hang in this
    // tree even when no QObject parent leads to them, so findChild() could miss them.
    static void collect(QQuickItem* under, const QString& name, std::vector<QQuickItem*>& found) {
        for (QQuickItem* child : under->childItems()) {
            if (child->objectName() == name) {
                found.push_back(child);
            }
            collect(child, name, found);
        }
    }
    // Searches the QObject children, which is enough for the parts declared within one row. A null
    // item gives null, which text() accepts.
    static QObject* inside(QQuickItem* under, const char* name) {
        return under ? under->findChild<QObject*>(QString::fromLatin1(name)) : nullptr;
    }
    void keyClicks(const QString& typed) {
        // The window passes keys to the item with active focus, so the field has to be focused
        // first. toLatin1() limits the text to Latin-1 characters.
        for (const QChar c : typed) {
            QTest::keyClick(fixture.window(), c.toLatin1());
        }
    }
    void setSnapshot(double at) {
        // Rounds to the nearest millisecond: a sum of doubles may land just under a whole one, and
        // cutting it off could change the tenth the stopwatch shows.
        NotchLook::shared().setSnapshotDate(
            QDateTime::fromMSecsSinceEpoch(qint64(std::llround(secondsSince1970(at) * 1000)), Qt::UTC));
    }

    // The tab drawn for a snapshot against its picture in references/: empty when alike.
    QString snapshotMismatch(const QString& reference) {
        // Uses a component of its own in the same engine, so load() is not needed first. The
        // models have to be in the map by now, as the tab receives them when it is created.
        QQmlComponent component(&fixture.engine());
        component.setData(tabWrapper, QUrl(QStringLiteral("qrc:/orbly-test/Snapshot.qml")));
        if (!component.isReady()) {
            // A QML error is returned as the mismatch, so the caller's one check for an empty text
            // reports it too.
            return component.errorString();
        }
        const QImage fresh = corvana::CorvanaSnapshot::renderToImage(
            component, {{QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(&models)}}, true, 640, 170, 0.4);
        // ORBLY_REFERENCE_DIR has to be a string literal supplied by the build, as QStringLiteral
        // takes nothing else.
        return test::compareWithReference(fresh, QStringLiteral(ORBLY_REFERENCE_DIR), reference, "ORBLY_UPDATE_REFERENCES");
    }

    // The focus panel's model under "focus", as the app hands it in beside the tab's.
    FocusPanelModel& addFocusModel() {
        // Works on the same service and settings as the tab, so a session started in the panel is
        // the one the tab's timeline sees. The tests call this before the QML is created, so the
        // panel finds its model from the start.
        focusModel = std::make_unique<FocusPanelModel>(*f.service, f.settings, [] { return Calendar(); });
        models.insert(QStringLiteral("focus"), QVariant::fromValue<QObject*>(focusModel.get()));
        return *focusModel;
    }

    // The order of these members matters. They are destroyed from the last to the first: the QML
    // engine and window go before the map and the models the QML is bound to, and the focus model
    // goes before the service and settings it refers to.
    TimersTabFixture f;
    std::unique_ptr<FocusPanelModel> focusModel;
    QQmlPropertyMap models;
    test::QmlFixture fixture;
};

TEST_F(TimersTabViews, EmptyTabShowsTheHintTheRulerAndAFreshStopwatch) {
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    EXPECT_TRUE(shown("timerControls"));
    EXPECT_TRUE(shown("timersEmpty"));
    EXPECT_FALSE(shown("timerRows"));
    EXPECT_EQ(text(fixture.find(QStringLiteral("timersEmptyText"))), QStringLiteral("Scroll the ruler or pick a preset."));
    EXPECT_EQ(text(fixture.find(QStringLiteral("rulerValue"))), QStringLiteral("25"));
    EXPECT_EQ(text(fixture.find(QStringLiteral("stopwatchElapsed"))), QStringLiteral("0:00.0"));
    EXPECT_EQ(item("stopwatchPrimary")->property("title").toString(), QStringLiteral("Start"));
    EXPECT_FALSE(item("stopwatchSecondary")->isEnabled());
    EXPECT_FALSE(shown("stopwatchLap"));
    EXPECT_EQ(item("timersLeftColumn")->width(), 160);
    EXPECT_EQ(item("stopwatchPanel")->width(), 130);
    // The view is on screen, but nothing counts, so the timeline has no reason to tick.
    EXPECT_FALSE(f.tab->timeline().isRunning());
    // The field's placeholder and the start button's name.
    EXPECT_EQ(text(fixture.find(QStringLiteral("customPlaceholder"))), QStringLiteral("or type 3:30, 1h"));
    QAccessibleInterface* start = QAccessible::queryAccessibleInterface(item("startButton"));
    ASSERT_NE(start, nullptr);
    // The button's accessible name is the tooltip's text, so it names the ruler's minutes while
    // the field is blank.
    EXPECT_EQ(start->text(QAccessible::Name), QStringLiteral("Start a 25 min timer"));
}

TEST_F(TimersTabViews, PresetsAndTheFieldStartTimersThatShowAsRows) {
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    // The presets are numbered from 0, so this is the fourth, 25 minutes or 1500 s.
    QQuickItem* preset = item("preset_3");
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(text(inside(preset, "presetFace")), QStringLiteral("25m"));
    // mapToScene() turns the middle of the button into window coordinates, which mouseClick()
    // expects for a window.
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, preset->mapToScene(QPointF(preset->width() / 2, preset->height() / 2)).toPoint());
    fixture.settle(20);
    ASSERT_EQ(f.timers().size(), 1u);
    EXPECT_EQ(f.timers()[0].duration, 1500);
    // The row: the time, the label and Pause; the timeline runs.
    auto drawn = rows();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(text(inside(drawn[0], "countdownTime")), QStringLiteral("25:00"));
    EXPECT_EQ(text(inside(drawn[0], "countdownLabel")), QStringLiteral("25 min"));
    EXPECT_EQ(inside(drawn[0], "countdownPrimary")->property("symbol").toString(), QStringLiteral("pause.fill"));
    // The manual clock has not moved since the click, so the whole 25 minutes are left and the
    // ring is full.
    EXPECT_DOUBLE_EQ(inside(drawn[0], "countdownRing")->property("fraction").toDouble(), 1);
    EXPECT_TRUE(f.tab->timeline().isRunning());
    EXPECT_FALSE(shown("timersEmpty"));

    // Typed "3:30" and Return: a second row, the field emptied.
    QQuickItem* field = item("customField");
    // Without active focus the key events below would not reach the field.
    field->forceActiveFocus();
    keyClicks(QStringLiteral("3:30"));
    EXPECT_EQ(f.tab->customText(), QStringLiteral("3:30"));
    EXPECT_EQ(f.tab->startTooltip(), QStringLiteral("Start Timer"));
    QTest::keyClick(fixture.window(), Qt::Key_Return);
    fixture.settle(20);
    ASSERT_EQ(f.timers().size(), 2u);
    EXPECT_EQ(f.timers()[1].label, QStringLiteral("3:30"));
    // Typing went from the field to the model; this checks the way back, as the model's cleared
    // text has to empty the field.
    EXPECT_EQ(field->property("text").toString(), QString());
    drawn = rows();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(text(inside(drawn[1], "countdownTime")), QStringLiteral("3:30"));

    // A rejected text draws the red outline and stays; the next key takes it away.
    keyClicks(QStringLiteral("abc"));
    QTest::keyClick(fixture.window(), Qt::Key_Return);
    fixture.settle(20);
    EXPECT_EQ(f.timers().size(), 2u);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("abc"));
    // border is a grouped property, an object of its own, so its colour is read in two steps.
    EXPECT_EQ(item("customInvalidOutline")->property("border").value<QObject*>()->property("color").value<QColor>(),
              QColor::fromRgbF(1, 0, 0, 0.8f));
    keyClicks(QStringLiteral("d"));
    fixture.settle(20);
    // The outline item remains and its colour turns transparent, hence the check for alpha 0 and
    // not for visibility.
    EXPECT_EQ(item("customInvalidOutline")->property("border").value<QObject*>()->property("color").value<QColor>().alpha(), 0);
}

// Tea is left to finish, Bread is paused and later removed. That Tea remains at the end shows that
// the remove button acts on its own row and not on the finished one.
TEST_F(TimersTabViews, RowButtonsPauseAndRemoveAndClearFinishedShowsWithAFinishedTimer) {
    f.service->add(QStringLiteral("Tea"), 60);
    f.service->add(QStringLiteral("Bread"), 600);
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    EXPECT_FALSE(shown("clearFinishedButton"));
    auto drawn = rows();
    ASSERT_EQ(drawn.size(), 2u);
    QQuickItem* pause = qobject_cast<QQuickItem*>(inside(drawn[1], "countdownPrimary"));
    // The point (11, 11) is counted from the button's own top left corner and then mapped to the
    // window.
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, pause->mapToScene(QPointF(11, 11)).toPoint());
    fixture.settle(20);
    EXPECT_TRUE(f.timers()[1].isPaused());
    EXPECT_EQ(pause->property("symbol").toString(), QStringLiteral("play.fill"));
    EXPECT_EQ(pause->property("tooltip").toString(), QStringLiteral("Resume"));

    // 61 s are more than Tea's 60. Bread is paused, so the time does not touch it.
    f.clock->advance(61);
    f.service->tick();
    fixture.settle(20);
    // The rows are looked up again, as the list may have made new items since drawn was filled.
    EXPECT_EQ(text(inside(rows()[0], "countdownTime")), QStringLiteral("Done"));
    // name() leaves out alpha, so this compares red, green and blue.
    EXPECT_EQ(inside(rows()[0], "countdownTime")->property("color").value<QColor>().name(), NotchLook::amber().name());
    EXPECT_TRUE(shown("clearFinishedButton"));
    QQuickItem* remove = qobject_cast<QQuickItem*>(inside(rows()[1], "countdownRemove"));
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, remove->mapToScene(QPointF(11, 11)).toPoint());
    fixture.settle(20);
    ASSERT_EQ(f.timers().size(), 1u);
    EXPECT_EQ(f.timers()[0].label, QStringLiteral("Tea"));
    EXPECT_EQ(rows().size(), 1u);
}

// The mode is stored before loading, so the tab opens in focus mode. No focus model is handed in
// here, so the test looks at the slot's active flag and source and not at the panel's contents.
TEST_F(TimersTabViews, FocusModeLoadsTheFocusPanelSlotInsteadOfTheControls) {
    f.settings.setValue(TimerSettingsKeys::timersMode, QStringLiteral("focus"));
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    EXPECT_FALSE(shown("timerControls"));
    EXPECT_TRUE(item("focusPanelSlot")->property("active").toBool());
    EXPECT_EQ(item("focusPanelSlot")->property("source").toUrl(),
              QUrl(QStringLiteral("qrc:/Orbly/App/productivity/qml/FocusPanel.qml")));
    // The stopwatch stays as it is in either mode.
    EXPECT_TRUE(shown("stopwatchPanel"));
    // A click on "Timer" switches back and stores it.
    QQuickItem* timer = item("modeSegment_timer");
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, timer->mapToScene(QPointF(10, 10)).toPoint());
    fixture.settle(20);
    EXPECT_EQ(f.settings.storedValue(TimerSettingsKeys::timersMode), QVariant(QStringLiteral("timer")));
    EXPECT_TRUE(shown("timerControls"));
    EXPECT_FALSE(item("focusPanelSlot")->property("active").toBool());
}

// In focus mode the tab hosts the focus panel over the app's focus model and hands it
// the timeline's time: a started session counts down as the clock moves and the
// timeline ticks, and switching modes leaves no warning behind.
TEST_F(TimersTabViews, FocusModeShowsTheFocusPanelOnTheTimelinesTime) {
    FocusPanelModel& focus = addFocusModel();
    f.settings.setValue(TimerSettingsKeys::timersMode, QStringLiteral("focus"));
    // Installed before loading, so that warnings from creating the panel are caught too.
    QmlWarnings warnings;
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    EXPECT_TRUE(shown("focusPanel"));
    // Under the mode switch, not over it.
    QQuickItem* picker = item("modePicker");
    // Both edges are mapped to the scene, since the y values of items with different parents
    // cannot be compared directly.
    EXPECT_GE(item("focusHeader")->mapToScene(QPointF()).y(), picker->mapToScene(QPointF(0, picker->height())).y());
    EXPECT_EQ(text(fixture.find(QStringLiteral("focusHeader"))), QStringLiteral("25 min focus \u00b7 5 min break"));
    EXPECT_EQ(text(fixture.find(QStringLiteral("focusTime"))), QStringLiteral("25:00"));
    EXPECT_FALSE(f.tab->timeline().isRunning());

    QQuickItem* start = item("focusButton_start");
    ASSERT_NE(start, nullptr);
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, start->mapToScene(QPointF(start->width() / 2, start->height() / 2)).toPoint());
    fixture.settle(20);
    ASSERT_TRUE(f.service->focus().isRunning());
    EXPECT_EQ(text(fixture.find(QStringLiteral("focusHeader"))), QStringLiteral("Focus 1 of 4"));
    EXPECT_TRUE(f.tab->timeline().isRunning());
    EXPECT_EQ(text(fixture.find(QStringLiteral("focusTime"))), QStringLiteral("25:00"));

    // The clock moves; the panel follows only once the timeline has ticked.
    f.clock->advance(61);
    fixture.settle(20);
    f.tab->timeline().advance();
    fixture.settle(20);
    EXPECT_DOUBLE_EQ(focus.now(), f.now());
    // 1500 - 61 = 1439 s, which is 23:59. Half a second later 1438.5 s round up to the same text,
    // and after one more second 1437.5 s give 23:58.
    EXPECT_EQ(text(fixture.find(QStringLiteral("focusTime"))), QStringLiteral("23:59"));
    f.clock->advance(0.5);
    f.tab->timeline().advance();
    fixture.settle(20);
    EXPECT_EQ(text(fixture.find(QStringLiteral("focusTime"))), QStringLiteral("23:59"));
    f.clock->advance(1);
    f.tab->timeline().advance();
    fixture.settle(20);
    EXPECT_EQ(text(fixture.find(QStringLiteral("focusTime"))), QStringLiteral("23:58"));

    // To the timer controls and back: the panel comes back on the current time.
    f.tab->setMode(QStringLiteral("timer"));
    fixture.settle(20);
    EXPECT_FALSE(shown("focusPanel"));
    f.clock->advance(60);
    // The timeline ticks while the panel is unloaded, because the session still runs. When the
    // panel returns, 1437.5 - 60 = 1377.5 s are left, shown as 22:58.
    f.tab->timeline().advance();
    f.tab->setMode(QStringLiteral("focus"));
    fixture.settle(20);
    // The panel unloaded before goes only with the deferred deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_DOUBLE_EQ(focus.now(), f.now());
    // The focus model, the panel item and the tab have to agree on the time. A panel that came
    // back with an old value would show the moment of its last visit.
    EXPECT_DOUBLE_EQ(fixture.findItem(QStringLiteral("focusPanel"))->property("now").toDouble(), f.now());
    EXPECT_DOUBLE_EQ(f.tab->now(), f.now());
    EXPECT_EQ(focus.time(), QStringLiteral("22:58"));
    EXPECT_EQ(text(inside(item("focusPanel"), "focusTime")), QStringLiteral("22:58"));
    EXPECT_EQ(text(fixture.find(QStringLiteral("focusTime"))), QStringLiteral("22:58"));
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join(QLatin1Char('\n')).toStdString();
}

TEST_F(TimersTabViews, TheRulerScrollsDragsAndIsOneAdjustableElement) {
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    QQuickItem* input = item("rulerInput");
    ASSERT_NE(input, nullptr);
    // 30 points of drag to the left: five minutes more.
    const QPoint start = input->mapToScene(QPointF(input->width() / 2, input->height() / 2)).toPoint();
    // Press, two moves and release give the drag in steps. 30 points are 30 / 6 = 5 minutes, so 25
    // becomes 30 with nothing carried into the wheel step below.
    QTest::mousePress(fixture.window(), Qt::LeftButton, {}, start);
    QTest::mouseMove(fixture.window(), start - QPoint(15, 0));
    QTest::mouseMove(fixture.window(), start - QPoint(30, 0));
    QTest::mouseRelease(fixture.window(), Qt::LeftButton, {}, start - QPoint(30, 0));
    fixture.settle(20);
    EXPECT_EQ(f.tab->rulerMinutes(), 30);
    EXPECT_EQ(text(fixture.find(QStringLiteral("rulerValue"))), QStringLiteral("30"));

    // One wheel line away from the user: 8 points, one minute back.
    QWheelEvent wheel(QPointF(start), fixture.window()->mapToGlobal(start), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent() delivers at once, so the result can be read without settling. An angle of -120
    // is 8 points back: one minute, 30 to 29, with 2 points carried.
    QCoreApplication::sendEvent(fixture.window(), &wheel);
    EXPECT_EQ(f.tab->rulerMinutes(), 29);

    QAccessibleInterface* ruler = QAccessible::queryAccessibleInterface(input);
    ASSERT_NE(ruler, nullptr);
    EXPECT_EQ(ruler->role(), QAccessible::Slider);
    EXPECT_EQ(ruler->text(QAccessible::Name), QStringLiteral("Duration"));
    EXPECT_EQ(ruler->text(QAccessible::Value), QStringLiteral("29 min"));
    ASSERT_NE(ruler->valueInterface(), nullptr);
    EXPECT_EQ(ruler->valueInterface()->currentValue().toLongLong(), 29);
    ASSERT_NE(ruler->actionInterface(), nullptr);
    // Assistive technologies adjust the ruler through these actions, one minute at a time: 29 to
    // 30, then twice down to 28.
    ruler->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(f.tab->rulerMinutes(), 30);
    ruler->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    ruler->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(f.tab->rulerMinutes(), 28);
    // The tab's parts above it find it among their children.
    QAccessibleInterface* parent = ruler->parent();
    ASSERT_NE(parent, nullptr);
    // Navigation from the parent downwards needs the ruler in its list; an index of -1 would mean
    // it is not there.
    EXPECT_GE(parent->indexOfChild(ruler), 0);
}

TEST_F(TimersTabViews, ASnapshotDateFreezesRowsAndStopwatch) {
    f.service->add(std::nullopt, 300);
    f.service->toggleStopwatch();
    // 300 - 75.35 = 224.65 s round up to 3:45, while the stopwatch cuts 75.35 s down to 1:15.3.
    setSnapshot(f.now() + 75.35);
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    EXPECT_FALSE(f.tab->timeline().isRunning());
    EXPECT_EQ(text(inside(rows()[0], "countdownTime")), QStringLiteral("3:45"));
    EXPECT_EQ(text(fixture.find(QStringLiteral("stopwatchElapsed"))), QStringLiteral("1:15.3"));
    // The clock moves and a frame is asked for by hand, yet the text has to stay that of the
    // snapshot date.
    f.clock->advance(20);
    f.tab->timeline().advance();
    fixture.settle(20);
    EXPECT_EQ(text(fixture.find(QStringLiteral("stopwatchElapsed"))), QStringLiteral("1:15.3"));
}

// The panel shows the tab under its name with the model the app hands in.
TEST_F(TimersTabViews, ThePanelShowsTheTabFromTheAppsModels) {
    NotchServices services;
    // Without a timer service there is no model to make, and the result is null. It succeeds once
    // services.timers is set.
    EXPECT_EQ(makeTimersTabModel(services, f.settings, *f.clock), nullptr);
    services.timers = f.make();
    auto made = makeTimersTabModel(services, f.settings, *f.clock);
    ASSERT_NE(made, nullptr);
    QQmlPropertyMap panelModels;
    panelModels.insert(QStringLiteral("timers"), QVariant::fromValue<QObject*>(made.get()));
    NotchViewModel model{NotchViewModel::Services{.timers = services.timers.get()}};
    // The timers tab has to be in the list and assigned for the panel to show it.
    model.setTabs(TabPreferences::ordered({NotchTab::home, NotchTab::timers}, NotchTab::timers));
    model.assignTab(NotchTab::timers);
    NotchActions actions{[] {}};
    // TimersView is not named here: the panel picks the view for the assigned tab by itself.
    const QByteArray panel = R"(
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
    ASSERT_TRUE(fixture.loadData(panel, {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&model)},
                                         {QStringLiteral("actions"), QVariant::fromValue<QObject*>(&actions)},
                                         {QStringLiteral("overlay"), QVariant::fromValue<QObject*>(&actions.overlay())},
                                         {QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(&panelModels)}}))
        << fixture.errors().toStdString();
    fixture.settle(100);
    ASSERT_TRUE(shown("timersView"));
    EXPECT_TRUE(shown("timersEmpty"));
    // Exactly one viewer: the view has reported itself as shown once, not again for each layer
    // around it.
    EXPECT_EQ(made->timeline().viewers(), 1);
}

// The panel keeps the tab's view a while after closing: the timeline stops as the panel
// closes, not when the view goes; the view made after the release shows the rows scrolled
// as they were.
TEST_F(TimersTabViews, AClosedPanelStopsTheTimelineAndTheRowsComeBackScrolled) {
    // Enough rows to make the list taller than its own height, so that there is something to
    // scroll.
    for (int i = 0; i < 9; ++i) {
        f.service->add(QStringLiteral("Timer %1").arg(i), 60 * (i + 1));
    }
    TimersTabModel* made = f.tab.get();
    NotchViewModel model{NotchViewModel::Services{.timers = f.service.get()}};
    model.setTabs(TabPreferences::ordered({NotchTab::home, NotchTab::timers}, NotchTab::timers));
    model.assignTab(NotchTab::timers);
    NotchActions actions{[] {}};
    // keepFor is large here so that the view outlives the first closing. Further down it is set to
    // 1 to let the view go.
    const QByteArray panel = R"(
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
    property bool open: true
    NotchContentSlot {
        objectName: "slot"
        anchors.fill: parent
        shown: parent.open
        keepFor: 30000
        view: "qrc:/Orbly/App/home/qml/ExpandedPanelView.qml"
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
    ASSERT_TRUE(fixture.loadData(panel, {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&model)},
                                         {QStringLiteral("actions"), QVariant::fromValue<QObject*>(&actions)},
                                         {QStringLiteral("overlay"), QVariant::fromValue<QObject*>(&actions.overlay())},
                                         {QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(&models)}}))
        << fixture.errors().toStdString();
    fixture.settle(100);
    QQuickItem* slot = fixture.findItem(QStringLiteral("slot"));
    ASSERT_NE(slot, nullptr);
    // Waits up to 5 s for the slot to follow, as opening and closing may take time. A timeout
    // gives false, which ends the test through the caller's ASSERT.
    const auto setOpen = [&](bool open) {
        fixture.root()->setProperty("open", open);
        return QTest::qWaitFor([&] { return slot->isVisible() == open; }, 5000);
    };
    // A QPointer turns null when its object is deleted, which tells a kept view from a released
    // one.
    QPointer<QQuickItem> view = fixture.findItem(QStringLiteral("timersView"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(made->timeline().viewers(), 1);
    QQuickItem* rows = fixture.findItem(QStringLiteral("timerRows"));
    ASSERT_NE(rows, nullptr);
    // This is the furthest the list can scroll. With more than 60, the position 50 set below lies
    // within the range.
    const double room = rows->property("contentHeight").toDouble() - rows->height();
    ASSERT_GT(room, 60);
    rows->setProperty("contentY", 50);

    ASSERT_TRUE(setOpen(false));
    EXPECT_NE(view, nullptr);
    // The view still exists but no longer counts as a viewer, so closing alone is enough to stop
    // the timeline.
    EXPECT_EQ(made->timeline().viewers(), 0);
    ASSERT_TRUE(setOpen(true));
    // Compares the object itself: the kept view is shown again, and no second one has been made.
    EXPECT_EQ(fixture.findItem(QStringLiteral("timersView")), view.data());
    EXPECT_EQ(made->timeline().viewers(), 1);

    ASSERT_TRUE(setOpen(false));
    slot->setProperty("keepFor", 1);
    // qWaitFor() processes events while it waits, which both the timer and the deferred deletion
    // need.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.isNull(); }, 5000));
    EXPECT_EQ(made->timeline().viewers(), 0);
    ASSERT_TRUE(setOpen(true));
    fixture.settle(100);
    ASSERT_NE(fixture.findItem(QStringLiteral("timersView")), nullptr);
    // The list found earlier went with its view, so it has to be looked up again before use.
    rows = fixture.findItem(QStringLiteral("timerRows"));
    ASSERT_NE(rows, nullptr);
    // The test has not scrolled the new list, so the position was kept somewhere that outlives the
    // released view.
    EXPECT_NEAR(rows->property("contentY").toDouble(), 50, 0.5);
    EXPECT_EQ(made->timeline().viewers(), 1);
}

TEST_F(TimersTabViews, TimerModeSnapshot) {
    f.service->add(QStringLiteral("Tea"), 180);
    f.service->add(std::nullopt, 1500);
    f.service->add(QStringLiteral("Pasta"), 600);
    // Pasta is paused at once, so it keeps its full 10:00 in the picture.
    f.service->toggle(f.timers()[2].id);
    f.service->toggleStopwatch();
    // This is past Tea's 180 s, so the tick marks it finished, and the lap that follows is taken
    // at 3:10.
    f.clock->advance(190);
    f.service->tick();
    f.service->lapStopwatch();
    // 12.4 s later the 25 min timer has 1500 - 202.4 = 1297.6 s left, drawn as 21:38, and the
    // stopwatch stands past 3:22.
    setSnapshot(f.now() + 12.4);
    const QString failure = snapshotMismatch(QStringLiteral("timers-tab-timer-mode.png"));
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

// The tab in focus mode against references/: a running focus session beside a countdown
// and the stopwatch.
TEST_F(TimersTabViews, FocusModeSnapshot) {
    addFocusModel();
    f.settings.setValue(TimerSettingsKeys::timersMode, QStringLiteral("focus"));
    f.service->add(QStringLiteral("Tea"), 300);
    f.service->startFocus();
    f.service->toggleStopwatch();
    // 1500 - 95.3 = 1404.7 s of the session are left, so it reads 23:25, and the stopwatch stands
    // past 1:35. The fixed moment keeps the picture independent of when the test runs.
    setSnapshot(f.now() + 95.3);
    const QString failure = snapshotMismatch(QStringLiteral("timers-tab-focus-mode.png"));
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

}  // namespace
}  // namespace orbly::testing
