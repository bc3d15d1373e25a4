/*
 * Checks the keep-awake service and what shows it: its menu, the header button with its tooltip,
 * and the glyph beside the notch. The service runs over a fake inhibitor and a manual clock, so
 * tests move time themselves and count the inhibitions taken and released. Choices enter through
 * the menu entries, the controls or real mouse clicks and all end in the service, whose state the
 * menu and views then show. The view tests have to hand the service to the QML engine before they
 * load anything.
 */
#include "app/home/keep_awake_controls.h"
#include "app/compose/app_qml_types.h"
#include "app/home/keep_awake_service.h"
#include "app/shell/morph_shape_item.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_view_model.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/foundation/clock.h"
#include "platform/observers/app_identity.h"
#include "platform/power/idle_inhibitor.h"
#include "tests/app/home/panel_home_fixture.h"
#include "tests/app/shell/shell_fixture.h"
#include "tests/support/desktop_entry_fixture.h"
#include "tests/support/qml_test_helper.h"
#include "tests/support/temp_dir.h"

#include <QAccessible>
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QQuickItem>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace orbly {
namespace {

using Entry = KeepAwakeMenuItems::Entry;
using Kind = KeepAwakeMenuItems::Entry::Kind;

// The wall clock's starting time in seconds. Expected end times are written as offsets from it.
constexpr double kStart = 1'800'000'000;

// Lines written to the log while it lives.
class LogCapture {
public:
    // Qt takes a plain function as its message handler, so the lambda can capture nothing and
    // writes to a static list. Lines left by an earlier capture are cleared first.
    LogCapture() {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            lines().append(message);
        });
    }
    // Until this runs, messages go to the list only and do not reach the earlier handler.
    ~LogCapture() { qInstallMessageHandler(previous_); }
    // One list serves every capture, so two captures must not overlap. It can still be read after
    // the capture has ended.
    static QStringList& lines() {
        static QStringList captured;
        return captured;
    }

private:
    QtMessageHandler previous_ = nullptr;
};

// The service over a fake inhibitor, a manual clock and the installed apps given.
struct KeepAwakeFixture {
    // The service is built from the inhibitor and the clock, which therefore have to stay declared
    // above it. Without apps the menu has no app to offer.
    explicit KeepAwakeFixture(platform::InstalledApps* apps = nullptr)
        : service({inhibitor, clock, apps}) {
        service.onStateChanged = [this] { ++published; };
    }
    // The menu as the user sees it: "title[*]" for a toggle (* when on), "-" for the divider.
    QStringList menu() const {
        QStringList shown;
        // The entries are asked for on each call, so the result reflects the state and the
        // installed apps of that moment.
        for (const Entry& entry : KeepAwakeMenuItems::entries(service)) {
            shown << (entry.kind == Kind::divider ? QStringLiteral("-")
                                                  : entry.title + (entry.checked ? QStringLiteral("*") : QString()));
        }
        return shown;
    }

    platform::FakeIdleInhibitor inhibitor;
    // Shared with the service, so advancing it here moves the service's time as well.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(50, kStart);
    AppKeepAwakeService service;
    int published = 0;
};

// MARK: the service and its menu

TEST(KeepAwakeService, MenuChoicesAsATable) {
    // Each step chooses a menu entry (a toggle's new state), ten seconds after the last.
    struct Step {
        const char* id;
        bool checked;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool on;
        // Seconds after kStart. No value means that no end is set, either because it is on
        // indefinitely or because it is off.
        std::optional<double> endsAfterStart;
        QStringList menu;
        // Counts the inhibitions taken over all steps. Changing the duration while on keeps the
        // one already held, and only off followed by on takes a second.
        int inhibits;
        std::size_t released;
    } cases[] = {
        {"an hour, then indefinitely: one inhibition, no end, no timer",
         {{"oneHour", true}, {"indefinitely", true}},
         true, std::nullopt, {"Indefinitely*", "For 1 Hour", "Turn Off"}, 1, 0},
        {"indefinitely, then an hour: the hour starts then",
         {{"indefinitely", true}, {"oneHour", true}},
         true, 10 + 3600, {"Indefinitely", "For 1 Hour*", "Turn Off"}, 1, 0},
        {"a second hour starts from now",
         {{"oneHour", true}, {"oneHour", true}},
         true, 10 + 3600, {"Indefinitely", "For 1 Hour*", "Turn Off"}, 1, 0},
        {"switching the checked toggle off turns off and hides Turn Off",
         {{"indefinitely", true}, {"indefinitely", false}},
         false, std::nullopt, {"Indefinitely", "For 1 Hour"}, 1, 1},
        {"Turn Off releases",
         {{"oneHour", true}, {"turnOff", false}},
         false, std::nullopt, {"Indefinitely", "For 1 Hour"}, 1, 1},
        {"on again after off takes a new inhibition",
         {{"oneHour", true}, {"turnOff", false}, {"indefinitely", true}},
         true, std::nullopt, {"Indefinitely*", "For 1 Hour", "Turn Off"}, 2, 1},
    };
    for (const auto& c : cases) {
        KeepAwakeFixture f;
        EXPECT_EQ(f.menu(), (QStringList{"Indefinitely", "For 1 Hour"})) << c.name;
        for (const Step& step : c.steps) {
            KeepAwakeMenuItems::choose(f.service, QString::fromLatin1(step.id), step.checked);
            // Time moves after each choice, so the steps fall at 0, 10 and 20 seconds. An hour
            // chosen second thus ends at 10 + 3600 = 3610 seconds after the start, not at 3600.
            f.clock->advance(10);
        }
        EXPECT_EQ(f.service.isOn(), c.on) << c.name;
        const std::optional<double> endsAt = c.endsAfterStart ? std::optional(kStart + *c.endsAfterStart) : std::nullopt;
        // Exact comparison works because these are whole seconds, which a double holds exactly at
        // this size.
        EXPECT_EQ(f.service.state().endsAt, endsAt) << c.name;
        // The timer belongs to the end: it must not run while on indefinitely or after turning
        // off.
        EXPECT_EQ(f.service.expiryTimer().isActive(), endsAt.has_value()) << c.name;
        EXPECT_EQ(f.menu(), c.menu) << c.name;
        EXPECT_EQ(f.inhibitor.inhibitCalls, c.inhibits) << c.name;
        EXPECT_EQ(f.inhibitor.released.size(), c.released) << c.name;
        EXPECT_EQ(f.service.holdsAssertion(), c.on) << c.name;
        // What the service believes it holds has to agree with what the inhibitor actually holds.
        EXPECT_EQ(f.inhibitor.held.size(), c.on ? 1u : 0u) << c.name;
        // The fake keeps the last reason after a release, so this holds for the cases that end
        // switched off too.
        EXPECT_EQ(f.inhibitor.lastReason, QStringLiteral("Orbly Keep Awake")) << c.name;
    }
}

TEST(KeepAwakeService, AFailingInhibitionLogsAndPublishesNothing) {
    KeepAwakeFixture f;
    KeepAwakeControls controls;
    controls.setServiceObject(&f.service);
    // Created after the service is handed over, so a signal from that step is not counted.
    QSignalSpy changed(&controls, &KeepAwakeControls::changed);
    f.inhibitor.failing = true;
    {
        // The block ends the capture right after the press, which gives later messages back to the
        // usual handler.
        LogCapture log;
        controls.press();
        EXPECT_TRUE(LogCapture::lines().contains(QStringLiteral("Orbly: Keep Awake assertion failed (-1)")))
            << LogCapture::lines().join(QLatin1Char('\n')).toStdString();
    }
    // A refused inhibition must leave no trace: no callback, no signal, no filled cup and no
    // running timer. Otherwise the user would see it as on while the machine could still go to
    // sleep.
    EXPECT_EQ(f.published, 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(controls.isOn());
    EXPECT_EQ(controls.symbol(), QStringLiteral("cup.and.saucer"));
    EXPECT_FALSE(f.service.holdsAssertion());
    EXPECT_FALSE(f.service.expiryTimer().isActive());
    // A later turn-on tries again.
    f.inhibitor.failing = false;
    controls.press();
    EXPECT_TRUE(controls.isOn());
    // The refused attempt counts as a call too, so this is one failure and one success. Only the
    // success was published.
    EXPECT_EQ(f.inhibitor.inhibitCalls, 2);
    EXPECT_EQ(f.published, 1);
}

TEST(KeepAwakeService, TheHourEndsAtItsEndAndNotBefore) {
    KeepAwakeFixture f;
    f.service.turnOn(KeepAwakeDuration::oneHour);
    ASSERT_TRUE(f.service.expiryTimer().isActive());
    // The timer counts in milliseconds, so the hour is 3,600,000.
    EXPECT_EQ(f.service.expiryTimer().interval(), 3600 * 1000);
    // Qt's coarse timers may be off by 5 percent, which over an hour would be 3 minutes.
    EXPECT_EQ(f.service.expiryTimer().timerType(), Qt::PreciseTimer);

    // Fired a second early (the wall clock moved back meanwhile): armed for the rest.
    f.clock->advance(3599);
    // Called by hand in place of the timer. At 3599 seconds one second is still left, so it has to
    // arm itself for 1000 ms instead of turning off.
    f.service.expire();
    EXPECT_TRUE(f.service.isOn());
    EXPECT_TRUE(f.service.expiryTimer().isActive());
    EXPECT_EQ(f.service.expiryTimer().interval(), 1000);
    EXPECT_TRUE(f.service.holdsAssertion());

    f.clock->advance(1);
    // Now exactly 3600 seconds have passed, and reaching the end counts as over.
    f.service.expire();
    EXPECT_FALSE(f.service.isOn());
    EXPECT_FALSE(f.service.expiryTimer().isActive());
    // A single inhibition lasted through the early firing and was released once.
    EXPECT_EQ(f.inhibitor.released, std::vector<std::uint32_t>{1});
    // Turning on and turning off were published. Arming the timer again was not, since the state
    // did not change.
    EXPECT_EQ(f.published, 2);

    // The clock set back by a day: never more than the hour is waited at once.
    f.service.turnOn(KeepAwakeDuration::oneHour);
    // This hour began at kStart + 3600 and ends at kStart + 7200. Seen from a day before kStart,
    // 86400 + 7200 = 93600 seconds remain, and the wait is cut to 3600.
    f.clock->setNow(kStart - 86400);
    f.service.expire();
    EXPECT_TRUE(f.service.isOn());
    EXPECT_EQ(f.service.expiryTimer().interval(), 3600 * 1000);
}

// The expiry timer plays no part here: the time passes on the clock during sleep, and the wake
// event makes the service look at it.
TEST(KeepAwakeService, AnHourPassedInSleepEndsAtTheWakeCheck) {
    test::ShellFixture shell;
    platform::FakeIdleInhibitor inhibitor;
    NotchServices services;
    // The clock belongs to the shell fixture, so the shared pointer gets a deleter that does
    // nothing. Without it the fixture's member would be deleted.
    auto owned = std::make_unique<AppKeepAwakeService>(AppKeepAwakeService::Environment{
        inhibitor, std::shared_ptr<const Clock>(&shell.clock, [](const Clock*) {}), nullptr});
    // Taken before ownership moves on. Moving the unique_ptr leaves the object where it is, so the
    // reference stays valid.
    AppKeepAwakeService& service = *owned;
    services.keepAwake = std::move(owned);
    NotchController& controller = shell.start(std::move(services));
    service.turnOn(KeepAwakeDuration::oneHour);
    // The ears follow through the event loop, so they are waited for instead of being read at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.model().earsVisible(); }, 5000));

    Q_EMIT shell.systemEvents.willSleep();
    // 3700 seconds are 100 more than the hour, so the end has passed by the time the machine
    // wakes.
    shell.clock.sleep(3700);
    Q_EMIT shell.systemEvents.didWake();
    // Read straight after the signal without waiting, so the wake check has to finish within the
    // signal itself.
    EXPECT_FALSE(service.isOn());
    EXPECT_TRUE(inhibitor.held.empty());
    EXPECT_FALSE(service.expiryTimer().isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller.model().earsVisible(); }, 5000));

    // Quitting while on releases too.
    service.turnOn(KeepAwakeDuration::indefinitely);
    // The service is read afterwards, so teardown has to turn it off while the object still
    // exists.
    controller.teardown();
    EXPECT_FALSE(service.isOn());
    EXPECT_TRUE(inhibitor.held.empty());
}

TEST(KeepAwakeService, TamblinIsOfferedWhenItsEntryIsInstalledAndChoosingItRunsIt) {
    testing::TempDir dir;
    const QString root = QString::fromStdString(dir.path().string());
    platform::AppIdentityResolver apps({root + QStringLiteral("/applications")}, QStringLiteral("/proc"),
                                       QStringLiteral("en_US"), {});
    // The resolver exists before the entry is written. The entry still has to turn up in a later
    // menu, so an early miss must not be remembered for good.
    KeepAwakeFixture f(&apps);
    EXPECT_EQ(f.menu(), (QStringList{"Indefinitely", "For 1 Hour"})) << "no entry, no divider";

    testing::MarkerDesktopEntry entry(root, QStringLiteral("app.corvana.tamblin"), QStringLiteral("Tamblin"));
    EXPECT_EQ(f.menu(), (QStringList{"Indefinitely", "For 1 Hour", "-", "Open in Tamblin…"}));
    // The entry is an action and not a toggle, so the state passed along has no meaning for it.
    // The service itself stays off.
    KeepAwakeMenuItems::choose(f.service, QStringLiteral("tamblin"), false);
    const QStringList lines = entry.waitForMarker();
    // Stops the test here, because taking the front of an empty list is not allowed.
    ASSERT_FALSE(lines.isEmpty()) << "the entry's Exec did not run";
    EXPECT_EQ(lines.front(), entry.marker());
    EXPECT_FALSE(f.service.isOn());

    // Removed after the menu was built: choosing it does nothing.
    QFile::remove(entry.applications() + QStringLiteral("/app.corvana.tamblin.desktop"));
    // The marker from the first run has to go as well, or it would look like a second launch.
    QFile::remove(entry.marker());
    KeepAwakeMenuItems::choose(f.service, QStringLiteral("tamblin"), false);
    // A launched program writes its marker some time later, so its absence can only be shown by
    // waiting a while. The wait ends early if the marker does appear.
    EXPECT_FALSE(QTest::qWaitFor([&] { return QFile::exists(entry.marker()); }, 300));
}

TEST(KeepAwakeMenu, FilledMenusAreCheckableAndAct) {
    // This fake records what would be launched, so no program is run.
    platform::FakeInstalledApps apps;
    apps.apps.push_back({QStringLiteral("app.corvana.tamblin"), QStringLiteral("app.corvana.tamblin"),
                         QStringLiteral("Tamblin"), {}});
    KeepAwakeFixture f(&apps);
    f.service.turnOn(KeepAwakeDuration::oneHour);
    QMenu menu;
    KeepAwakeMenuItems::fill(menu, f.service);
    QStringList shown;
    for (QAction* action : menu.actions()) {
        // Only the durations carry a box. "Turn Off" and the app entry are plain actions and show
        // just their text.
        shown << (action->isSeparator() ? QStringLiteral("-")
                                        : action->text() + (action->isCheckable() ? (action->isChecked() ? "[x]" : "[ ]")
                                                                                  : ""));
    }
    EXPECT_EQ(shown, (QStringList{"Indefinitely[ ]", "For 1 Hour[x]", "Turn Off", "-", "Open in Tamblin…"}));
    // Triggering a checkable action flips it first, so the unchecked "Indefinitely" arrives as
    // switched on and replaces the hour.
    menu.actions().at(0)->trigger();
    EXPECT_TRUE(f.service.isSelected(KeepAwakeDuration::indefinitely));
    EXPECT_FALSE(f.service.state().endsAt.has_value());
    // The divider counts as an action too: "Turn Off" is at 2, the divider at 3 and the app at 4.
    // The menu is not filled again in between, so these positions hold.
    menu.actions().at(4)->trigger();
    EXPECT_EQ(apps.launched, std::vector<QString>{QStringLiteral("app.corvana.tamblin")});
    menu.actions().at(2)->trigger();
    EXPECT_FALSE(f.service.isOn());
}

TEST(KeepAwakeControls, ButtonGlyphAndHelpFollowTheState) {
    KeepAwakeFixture f;
    KeepAwakeControls controls;
    EXPECT_FALSE(controls.available()) << "no service handed";
    // Pressing without a service has to do nothing at all.
    controls.press();
    controls.setServiceObject(&f.service);
    ASSERT_TRUE(controls.available());
    const struct {
        bool on;
        const char* symbol;
        const char* help;
        const char* value;
    } states[] = {{false, "cup.and.saucer", "Keep Awake", "Off"}, {true, "cup.and.saucer.fill", "Turn Off Keep Awake", "On"}};
    for (const auto& s : states) {
        // The first round finds the controls already off and presses nothing, and the second
        // presses once. The controls are therefore on when the loop ends.
        if (controls.isOn() != s.on) {
            controls.press();
        }
        EXPECT_EQ(controls.isOn(), s.on);
        EXPECT_EQ(controls.symbol(), QString::fromLatin1(s.symbol));
        EXPECT_EQ(controls.helpText(), QString::fromLatin1(s.help));
        EXPECT_EQ(controls.accessibilityValue(), QString::fromLatin1(s.value));
        // The suffix is added to a label that already exists, so a screen reader hears both, and
        // the label stays unchanged while off.
        EXPECT_EQ(controls.withGlyphLabel(QStringLiteral("Timer")),
                  s.on ? QStringLiteral("Timer, Keep Awake on") : QStringLiteral("Timer"));
    }
    // The button turns on indefinitely.
    EXPECT_TRUE(f.service.isSelected(KeepAwakeDuration::indefinitely));
    EXPECT_EQ(controls.accessibilityLabel(), QStringLiteral("Keep Awake"));
    // The look is shared by the whole process, so the contrast has to be set back or later tests
    // would see 0.8 instead of 0.56.
    NotchLook::shared().setIncreaseContrast(true);
    EXPECT_DOUBLE_EQ(controls.dimOpacity(), 0.8);
    NotchLook::shared().setIncreaseContrast(false);
    EXPECT_DOUBLE_EQ(controls.dimOpacity(), 0.56);
}

// MARK: the views offscreen, with the service handed to their engine

class KeepAwakeViews : public ::testing::Test {
protected:
    // The types, the engine and the service have to be in place before a test loads its QML, which
    // looks for all three.
    void SetUp() override {
        registerAppQmlTypes();
        corvana::prepareEngine(fixture.engine());
        AppKeepAwakeService::useIn(fixture.engine(), &f.service);
        // Stands in for opening a real menu and notes the titles instead. It holds this fixture's
        // pointer, which is why TearDown has to remove it.
        KeepAwakeControls::setMenuPresenter([this](QMenu& menu, QPointF) {
            shownMenu.clear();
            for (QAction* action : menu.actions()) {
                shownMenu << (action->isSeparator() ? QStringLiteral("-") : action->text());
            }
        });
        model.setGeometry(panelhome::geometry(NotchStyle::notch));
    }
    void TearDown() override {
        AppKeepAwakeService::useIn(fixture.engine(), nullptr);
        KeepAwakeControls::setMenuPresenter(nullptr);
    }
    QPoint centre(QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // A name that is not found counts as not shown. Width is not considered, so tests check that
    // separately.
    bool shows(const QString& name) {
        QQuickItem* item = fixture.findItem(name);
        for (QQuickItem* p = item; p; p = p->parentItem()) {
            if (!p->isVisible()) return false;
        }
        return item != nullptr;
    }

    KeepAwakeFixture f;
    QStringList shownMenu;
    panelhome::FakePlayer player;
    NotchViewModel model{NotchViewModel::Services{.nowPlaying = &player}};
    NotchActions actions{[] {}};
    // Declared last so that it is destroyed first: the loaded views go while the service, model
    // and actions they use still exist.
    test::QmlFixture fixture;
};

TEST_F(KeepAwakeViews, TheHeaderButtonComesFirstAndTogglesWithItsMenu) {
    ASSERT_TRUE(fixture.loadData(R"(
import QtQuick
import Orbly.App
Rectangle {
    width: 640
    height: 190
    color: "black"
    property QtObject viewModel
    property QtObject actions
    ExpandedPanelView {
        anchors.fill: parent
        viewModel: parent.viewModel
        actions: parent.actions
        notchWidth: 180
        notchHeight: 32
        leftSpace: 230
        rightSpace: 230
    }
})",
                                 {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&model)},
                                  {QStringLiteral("actions"), QVariant::fromValue<QObject*>(&actions)}}))
        << fixture.errors().toStdString();
    fixture.settle(50);
    QQuickItem* button = fixture.findItem(QStringLiteral("headerButton_keepAwake"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(shows(QStringLiteral("headerButton_keepAwake")));
    QQuickItem* settings = fixture.findItem(QStringLiteral("headerButton_settings"));
    ASSERT_NE(settings, nullptr);
    // The positions are compared in scene coordinates, since x alone is relative to each item's
    // own parent.
    EXPECT_LT(button->mapToScene({0, 0}).x(), settings->mapToScene({0, 0}).x());
    EXPECT_EQ(button->width(), 22);
    EXPECT_EQ(button->height(), 20);
    EXPECT_EQ(button->property("helpText").toString(), QStringLiteral("Keep Awake"));
    EXPECT_EQ(button->property("symbol").toString(), QStringLiteral("cup.and.saucer"));

    // A left click turns on without an end, the same as the first menu entry.
    QTest::mouseClick(fixture.window(), Qt::LeftButton, Qt::NoModifier, centre(button));
    fixture.settle();
    EXPECT_TRUE(f.service.isSelected(KeepAwakeDuration::indefinitely));
    EXPECT_EQ(button->property("helpText").toString(), QStringLiteral("Turn Off Keep Awake"));
    EXPECT_EQ(button->property("symbol").toString(), QStringLiteral("cup.and.saucer.fill"));
    EXPECT_TRUE(button->property("highlighted").toBool());

    // "Turn Off" is listed because the service is on at this point. There is no divider, as this
    // fixture was given no apps.
    QTest::mouseClick(fixture.window(), Qt::RightButton, Qt::NoModifier, centre(button));
    fixture.settle();
    EXPECT_EQ(shownMenu, (QStringList{"Indefinitely", "For 1 Hour", "Turn Off"}));
    EXPECT_TRUE(f.service.isOn()) << "the menu does not click the button";

    QTest::mouseClick(fixture.window(), Qt::LeftButton, Qt::NoModifier, centre(button));
    fixture.settle();
    EXPECT_FALSE(f.service.isOn());
    EXPECT_EQ(button->property("helpText").toString(), QStringLiteral("Keep Awake"));
}

// The tooltip a person sees names what a click on the button would do next, whether the
// click came before the tooltip appeared or while it showed.
TEST_F(KeepAwakeViews, TheHeaderButtonTooltipFollowsTheState) {
    // The visible texts other than the button's own, as a person reads them: in the window
    // and in any tooltip window over it.
    const auto shownTexts = [](QQuickWindow*) {
        QStringList texts;
        // A named std::function is needed because the lambda calls itself for the children.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            // A hidden item ends the walk for everything inside it.
            if (!item->isVisible()) {
                return;
            }
            // An item without such a property gives an invalid value and is passed over, but its
            // children are still visited.
            if (const QVariant text = item->property("text");
                text.isValid() && item->objectName() != QLatin1String("headerButton_keepAwake")) {
                // Only the two help texts are collected, so other text on screen cannot disturb
                // the comparisons.
                if (const QString value = text.toString();
                    value == QLatin1String("Keep Awake") || value == QLatin1String("Turn Off Keep Awake")) {
                    texts << value;
                }
            }
            for (QQuickItem* child : item->childItems()) {
                walk(child);
            }
        };
        // A tooltip may live in a window of its own, so looking through the loaded window alone
        // could miss it.
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && quick->isVisible()) {
                walk(quick->contentItem());
            }
        }
        return texts;
    };
    struct Case {
        const char* name;
        bool clickBeforeTooltip;
    };
    for (const Case c : {Case{"click while it shows", false}, Case{"click before the tooltip shows", true}}) {
        SCOPED_TRACE(c.name);
        // The service is shared by both rounds, and the first leaves it on. Without this the
        // second click would turn it off.
        f.service.turnOff();
        // Each round gets its own window, so no tooltip or hover from the round before is carried
        // over.
        test::QmlFixture qml;
        corvana::prepareEngine(qml.engine());
        AppKeepAwakeService::useIn(qml.engine(), &f.service);
        ASSERT_TRUE(qml.loadData(R"(
import QtQuick
import Orbly.App
Rectangle {
    width: 300
    height: 200
    color: "black"
    KeepAwakeHeaderButton { objectName: "headerButton_keepAwake"; x: 140; y: 90 }
})"))
            << qml.errors().toStdString();
        qml.settle(20);
        QQuickItem* button = qml.findItem(QStringLiteral("headerButton_keepAwake"));
        ASSERT_NE(button, nullptr);
        const QPoint at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        // The tooltip asks the display where the pointer is, as a real pointer resting there.
        QCursor::setPos(qml.window()->mapToGlobal(at));
        // The move event gives the button its hover, which a click alone is not relied upon to do.
        QTest::mouseMove(qml.window(), at);
        if (!c.clickBeforeTooltip) {
            // In this round the tooltip has to be up, with the old wording, before the click
            // changes the state.
            ASSERT_TRUE(QTest::qWaitFor([&] { return shownTexts(qml.window()) == QStringList{"Keep Awake"}; }, 10000));
        }
        QTest::mouseClick(qml.window(), Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_TRUE(f.service.isOn());
        // In the second round the tooltip has yet to appear. In the first it is normally still
        // there, and this returns at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shownTexts(qml.window()).isEmpty(); }, 10000));
        qml.settle(20);
        // Exactly one text is expected, so the old wording left standing beside the new one fails
        // as well.
        EXPECT_EQ(shownTexts(qml.window()), QStringList{"Turn Off Keep Awake"});
    }
}

TEST_F(KeepAwakeViews, TheEarGlyphShowsOnlyWhileOn) {
    ASSERT_TRUE(fixture.load(QUrl(QStringLiteral("qrc:/Orbly/App/activities/qml/EarsView.qml")),
                             {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&model)},
                              {QStringLiteral("notchWidth"), 180},
                              {QStringLiteral("notchHeight"), 32},
                              {QStringLiteral("leftSpace"), 60},
                              {QStringLiteral("rightSpace"), 60}}))
        << fixture.errors().toStdString();
    // 300 is the notch of 180 with 60 on either side. The window and the root item are sized
    // separately, so both are set.
    fixture.window()->resize(300, 32);
    qobject_cast<QQuickItem*>(fixture.root())->setSize({300, 32});
    fixture.settle();
    QQuickItem* glyph = fixture.findItem(QStringLiteral("keepAwakeGlyph"));
    ASSERT_NE(glyph, nullptr);
    EXPECT_FALSE(shows(QStringLiteral("keepAwakeGlyph")));
    // While off the glyph must take up no room either, or it would leave a gap beside the notch.
    EXPECT_EQ(glyph->width(), 0);

    f.service.turnOn(KeepAwakeDuration::oneHour);
    fixture.settle();
    EXPECT_TRUE(shows(QStringLiteral("keepAwakeGlyph")));
    EXPECT_GT(glyph->width(), 0);
    QObject* symbol = fixture.find(QStringLiteral("keepAwakeSymbol"));
    EXPECT_EQ(symbol->property("name").toString(), QStringLiteral("cup.and.saucer.fill"));
    EXPECT_EQ(symbol->property("pointSize").toDouble(), 9);
    // This is the dim opacity at normal contrast, and the tolerance allows for rounding of the
    // stored alpha.
    EXPECT_NEAR(symbol->property("color").value<QColor>().alphaF(), 0.56, 0.01);
    QAccessibleInterface* ears = QAccessible::queryAccessibleInterface(fixture.root());
    ASSERT_NE(ears, nullptr);
    // Only the end of the name is compared, since the ears may announce other things before it.
    EXPECT_TRUE(ears->text(QAccessible::Name).endsWith(QStringLiteral("Keep Awake on")))
        << ears->text(QAccessible::Name).toStdString();

    // Turning off has to take the glyph away again in the same view, without loading it anew.
    f.service.turnOff();
    fixture.settle();
    EXPECT_FALSE(shows(QStringLiteral("keepAwakeGlyph")));
}

}  // namespace
}  // namespace orbly
