/*
 * Starts whole apps on fake platforms and checks how their parts are wired together: launch, quit,
 * the tray's entries, URL commands, the making of services and the separation of two apps in one
 * process. Each app test prepares the settings, builds an OrblyRoot with a hand-driven clock and
 * works through its delegate. The notch controller and its services exist only after
 * applicationDidFinishLaunching. A root refers to its platform and clock, so both are declared
 * before it and outlive it.
 */
#include "app/compose/orbly_root.h"

#include "app/activities/activity_actions.h"
#include "app/activities/app_live_activity_center.h"
#include "app/clipboard/clipboard_install.h"
#include "app/dictation/dictation_hot_key.h"
#include "app/dictation/dictation_live_state.h"
#include "app/home/keep_awake_service.h"
#include "app/settings/jars_settings_model.h"
#include "app/settings/settings_window_presenter.h"
#include "app/shell/activity_hit_zones.h"
#include "app/shell/app_delegate.h"
#include "app/shell/feature_bus.h"
#include "app/shell/feature_hub.h"
#include "app/shell/menu_bar_item.h"
#include "app/shell/notch_controller.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_services.h"
#include "app/shell/palette_extension_registry.h"
#include "kit/foundation/clock.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/feedback/haptic_performer.h"
#include "platform/input/fake_global_hot_keys.h"
#include "platform/platform.h"
#include "platform/screens/screen_service.h"
#include "tests/app/shell/shell_fixture.h"

#include <QAction>
#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

// A gate that does nothing. The slot order test only needs some object that makes the activityGate
// pointer non-null.
struct Gate : ActivityGate {
    ActivityGateState state() const override { return {}; }
    void update(const std::function<void(ActivityGateState&)>&) override {}
    void start() override {}
    void stop() override {}
};

TEST(OrblyRootApp, QuitRunsTheTeardownExactlyOnce) {
    auto platform = platform::Platform::createFake();
    OrblyApp::prepare(platform->settings(), {}, std::nullopt);
    ManualClock clock(10);
    OrblyRoot::Options options;
    options.clock = &clock;
    // Stands in for the app's own way of quitting, so that the tray's quit action ends the loop
    // below with code 0.
    options.quit = [] { QCoreApplication::exit(0); };
    OrblyRoot root(*platform, std::move(options));
    AppDelegate& delegate = root.delegate();
    // Quitting before launch finished runs nothing.
    delegate.applicationWillTerminate();
    // The early terminate call above must not use up the one teardown: the app still launches
    // normally and is torn down later.
    delegate.applicationDidFinishLaunching();
    ASSERT_NE(delegate.notch(), nullptr);
    EXPECT_TRUE(delegate.notch()->model().tabs().visible.size() == 6);

    // Qt emits aboutToQuit when the event loop ends, so the teardown is reached by the same route
    // as in a normal quit.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    // Deferred with a zero timer because an exit requested before exec is running has no effect.
    QTimer::singleShot(0, delegate.menuBarItem().quitAction(), &QAction::trigger);
    // Keeps a broken quit action from hanging the run: after ten seconds the loop ends with 7, and
    // the comparison with 0 fails.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QApplication::exec(), 0);
    // The loop's end ran the teardown; later calls do not run it again.
    EXPECT_EQ(delegate.notch()->teardownCount(), 1);
    delegate.applicationWillTerminate();
    EXPECT_EQ(delegate.notch()->teardownCount(), 1);
}

TEST(OrblyRootApp, TheTraysSettingsEntryShowsTheSettingsWindow) {
    auto platform = platform::Platform::createFake();
    OrblyApp::prepare(platform->settings(), {}, std::nullopt);
    ManualClock clock(10);
    OrblyRoot::Options options;
    options.clock = &clock;
    OrblyRoot root(*platform, std::move(options));
    AppDelegate& delegate = root.delegate();
    // Looks the presenter up afresh on each call. The cast gives null when no settings window was
    // installed or when it is of another type, which the assertion below catches.
    const auto presenter = [&root] { return qobject_cast<SettingsWindowPresenter*>(root.context().settingsWindow()); };
    QAction* settings = delegate.menuBarItem().settingsAction();
    ASSERT_TRUE(settings->isEnabled());
    ASSERT_NE(presenter(), nullptr);
    // The window is not created at startup but on the first request to show it.
    ASSERT_EQ(presenter()->window(), nullptr);

    settings->trigger();
    QQuickWindow* window = presenter()->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // Each area handed the window its sections' models; none is left without one.
    EXPECT_NE(presenter()->activities(), nullptr);
    EXPECT_NE(presenter()->nowPlaying(), nullptr);
    EXPECT_NE(presenter()->agents(), nullptr);
    EXPECT_NE(presenter()->jars()->focusSettings(), nullptr);
    EXPECT_NE(presenter()->updates(), nullptr);
    const std::vector<SettingsPane> panes = presenter()->panes();
    EXPECT_NE(std::find(panes.begin(), panes.end(), SettingsPane::updates), panes.end());
    EXPECT_NE(std::find(panes.begin(), panes.end(), SettingsPane::dictation), panes.end());

    // Closed and chosen again: the same window comes back.
    window->close();
    // Closing only hides the window. The pointer comparison below relies on that, since a
    // destroyed window could not come back as the same object.
    EXPECT_FALSE(window->isVisible());
    settings->trigger();
    EXPECT_EQ(presenter()->window(), window);
    EXPECT_TRUE(window->isVisible());
}

// The app's Dictation tab holds the per-app rules editor, with its model.
TEST(OrblyRootApp, TheDictationTabHoldsTheAppRulesEditor) {
    auto platform = platform::Platform::createFake();
    OrblyApp::prepare(platform->settings(), {}, std::nullopt);
    ManualClock clock(10);
    OrblyRoot::Options options;
    options.clock = &clock;
    // The test looks for an item in the visual tree, so the app has to be built with its QML
    // views.
    options.views = true;
    OrblyRoot root(*platform, std::move(options));
    auto* presenter = qobject_cast<SettingsWindowPresenter*>(root.context().settingsWindow());
    ASSERT_NE(presenter, nullptr);
    presenter->show();
    presenter->setSelection(SettingsPane::dictation);
    // Loading errors are collected as text by the presenter. Checking them first gives the reason,
    // where the search below would only report a missing item.
    ASSERT_TRUE(presenter->viewErrors().isEmpty()) << presenter->viewErrors().toStdString();
    // Loaders' items are found through the visual tree.
    std::function<QQuickItem*(QQuickItem*)> find = [&find](QQuickItem* item) -> QQuickItem* {
        if (item->objectName() == QStringLiteral("appRulesSection")) {
            return item;
        }
        // Searches depth first and stops at the first match. The function is a std::function
        // captured by reference so that it can call itself, which means it must not be used after
        // this test returns.
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = find(child)) {
                return found;
            }
        }
        return nullptr;
    };
    ASSERT_NE(presenter->window(), nullptr);
    QQuickItem* rules = find(presenter->window()->contentItem());
    ASSERT_NE(rules, nullptr);
    // The section could load and still have nothing to show. A non-null object in this property
    // means that its model was handed in too.
    EXPECT_NE(rules->property("section").value<QObject*>(), nullptr);
}

TEST(OrblyRootApp, TheTraysAboutEntryShowsTheAboutWindow) {
    auto platform = platform::Platform::createFake();
    OrblyApp::prepare(platform->settings(), {}, std::nullopt);
    ManualClock clock(10);
    OrblyRoot::Options options;
    options.clock = &clock;
    options.views = true;
    OrblyRoot root(*platform, std::move(options));
    QAction* about = root.delegate().menuBarItem().aboutAction();
    ASSERT_TRUE(about->isEnabled());
    about->trigger();
    QWindow* window = nullptr;
    // The About window is found by its title among all top-level windows of the process. Asking
    // for visibility as well passes over a hidden one with the same title.
    for (QWindow* candidate : QGuiApplication::topLevelWindows()) {
        if (candidate->title() == QStringLiteral("About Orbly") && candidate->isVisible()) {
            window = candidate;
        }
    }
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->width(), 340);
    window->close();
}

TEST(OrblyRootApp, AUrlFromTheLaunchIsPerformedOnceTheControllerStarted) {
    auto platform = platform::Platform::createFake();
    OrblyApp::prepare(platform->settings(), {}, std::nullopt);
    // The cast holds because createFake fills the platform with fakes; on a real platform it would
    // not be valid.
    auto& screens = static_cast<platform::FakeScreenService&>(platform->screens());
    screens.setScreens({screen(QStringLiteral("one"), 0)}, {0, 1080});
    ManualClock clock(10);
    int beeps = 0;
    OrblyRoot::Options options;
    options.clock = &clock;
    options.beep = [&] { ++beeps; };
    OrblyRoot root(*platform, std::move(options));
    AppDelegate& delegate = root.delegate();
    delegate.openURLs({QStringLiteral("orbly://open/clipboard"), QStringLiteral("orbly://nonsense"),
                       QStringLiteral("orbly://close")});
    // The URL that means nothing is refused on arrival, before launch, while the other two are
    // kept for the controller.
    EXPECT_EQ(beeps, 1);
    delegate.applicationDidFinishLaunching();
    // The kept commands are let through by running the event loop once, so the results can only be
    // checked after this.
    QCoreApplication::processEvents();
    // Opened on the clipboard tab, then closed again: both commands ran, in order.
    EXPECT_EQ(delegate.notch()->model().tab(), NotchTab::clipboard);
    // Closed, yet on the clipboard tab: opening chose the tab and closing left it selected. In the
    // opposite order the notch would still be open.
    EXPECT_FALSE(delegate.notch()->isOpen());
    // The refused URL is not tried again after launch, so the count stays at 1.
    EXPECT_EQ(beeps, 1);
}

TEST(OrblyRootServices, TheAreasMakeTheNotchsServicesInTheirFixedOrder) {
    auto platform = platform::Platform::createFake();
    OrblyApp::prepare(platform->settings(), {}, std::nullopt);
    ManualClock clock(10);
    OrblyRoot::Options options;
    options.clock = &clock;
    OrblyRoot root(*platform, std::move(options));
    // Each slot's maker notes its slot, then makes the real service.
    std::vector<ServiceSlot> made;
    // The makers are replaced after the root has installed them and before launch calls them.
    for (auto& [slot, make] : root.context().services) {
        // The old maker is copied into the lambda before the assignment replaces it. Capturing the
        // map entry by reference instead would make the wrapper call itself without end.
        make = [slot, real = make, &made](NotchServices& services) {
            made.push_back(slot);
            real(services);
        };
    }
    root.delegate().applicationDidFinishLaunching();
    using S = ServiceSlot;
    // Comparing the whole list checks three things at once: the order, that no slot is missing,
    // and that no maker ran twice.
    EXPECT_EQ(made, (std::vector<ServiceSlot>{S::shelf, S::center, S::activityGate, S::battery, S::nowPlaying,
                                              S::calendar, S::clipboard, S::timers, S::mirror, S::keepAwake,
                                              S::scratchpad, S::coach}));
    NotchServices& services = root.delegate().notch()->services();
    // The wrappers pass the call on, so each of the twelve slots must still hold a real service.
    EXPECT_TRUE(services.shelf && services.center && services.activityGate && services.battery &&
                services.nowPlaying && services.calendar && services.clipboard && services.timers && services.mirror &&
                services.keepAwake && services.scratchpad && services.coach);
    root.delegate().applicationWillTerminate();
}

TEST(OrblyRootServices, SlotsAreMadeInSlotOrderWhateverTheInstallOrder) {
    auto platform = platform::Platform::createFake();
    ManualClock clock(10);
    // A bare context without a root is enough, because makeServices is static and works on the
    // makers it finds there.
    FeatureContext context(*platform, clock);
    std::vector<QString> made;
    // The clipboard's maker reads the gate made before it.
    context.services[ServiceSlot::clipboard] = [&made](NotchServices& services) {
        made.push_back(services.activityGate ? QStringLiteral("clipboard after gate") : QStringLiteral("clipboard"));
    };
    // The makers are put in as clipboard, center, gate and have to run as center, gate, clipboard.
    // The order therefore comes from the slots and not from the installation.
    context.services[ServiceSlot::center] = [&made](NotchServices&) { made.push_back(QStringLiteral("center")); };
    context.services[ServiceSlot::activityGate] = [&made](NotchServices& services) {
        // Setting the pointer here is what lets the clipboard's maker report "clipboard after
        // gate". Run earlier, it would find null and note plain "clipboard".
        services.activityGate = std::make_unique<Gate>();
        made.push_back(QStringLiteral("gate"));
    };
    OrblyRoot::makeServices(context);
    EXPECT_EQ(made, (std::vector<QString>{QStringLiteral("center"), QStringLiteral("gate"),
                                          QStringLiteral("clipboard after gate")}));
}

TEST(OrblyRootServices, AnAreaLeftOutLeavesItsSlotEmptyAndTheAppRuns) {
    auto platform = platform::Platform::createFake();
    OrblyApp::prepare(platform->settings(), {}, std::nullopt);
    auto& screens = static_cast<platform::FakeScreenService&>(platform->screens());
    screens.setScreens({screen(QStringLiteral("one"), 0)}, {0, 1080});
    ManualClock clock(10);
    int beeps = 0;
    OrblyRoot::Options options;
    options.clock = &clock;
    options.beep = [&] { ++beeps; };
    std::vector<OrblyRoot::Install> areas = OrblyRoot::features();
    // The areas are plain function pointers, so one is taken out by comparing it with its install
    // function.
    std::erase(areas, &clipboard::install);
    // The shortened list is handed over as the third argument in place of the full set of
    // features.
    OrblyRoot root(*platform, std::move(options), areas);
    AppDelegate& delegate = root.delegate();
    delegate.applicationDidFinishLaunching();
    ASSERT_NE(delegate.notch(), nullptr);
    NotchServices& services = delegate.notch()->services();
    // A slot without a maker stays null, so code that reads services has to expect that for any
    // area left out.
    EXPECT_EQ(services.clipboard, nullptr);
    EXPECT_NE(services.timers, nullptr);
    EXPECT_NE(services.center, nullptr);
    // The other tabs still open; the app runs to its teardown.
    delegate.openURLs({QStringLiteral("orbly://open/timers")});
    // Commands are performed from the event loop here as well, so the tab and the open state are
    // checked only after it has run.
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.notch()->model().tab(), NotchTab::timers);
    EXPECT_TRUE(delegate.notch()->isOpen());
    EXPECT_EQ(beeps, 0);
    delegate.applicationWillTerminate();
    EXPECT_EQ(delegate.notch()->teardownCount(), 1);
}

// Each app's views and haptics follow that app's settings and performer, also once
// another app in the process has gone.
TEST(OrblyRootApp, TwoAppsKeepTheirOwnLook) {
    ManualClock clock(10);
    // Declared before the roots, so when the test ends the roots go first and never outlive the
    // platform they refer to.
    std::unique_ptr<platform::Platform> platforms[2] = {platform::Platform::createFake(),
                                                        platform::Platform::createFake()};
    std::unique_ptr<OrblyRoot> roots[2];
    const QString finishes[2] = {QStringLiteral("glass"), QStringLiteral("black")};
    for (int i = 0; i < 2; ++i) {
        OrblyApp::prepare(platforms[i]->settings(), {}, std::nullopt);
        // Stored after prepare and before the root is built, so the app finds the value at its
        // very first read.
        platforms[i]->settings().setValue(QString(OrblyDefaults::panelFinish), finishes[i]);
        auto& screens = static_cast<platform::FakeScreenService&>(platforms[i]->screens());
        screens.setScreens({screen(QStringLiteral("one"), 0)}, {0, 1080});
        OrblyRoot::Options options;
        options.clock = &clock;
        options.views = true;
        roots[i] = std::make_unique<OrblyRoot>(*platforms[i], std::move(options));
        roots[i]->delegate().applicationDidFinishLaunching();
        ASSERT_NE(roots[i]->delegate().notch(), nullptr);
    }
    // Builds a tiny QML object in one app's engine and reads the finish as a view would. Each call
    // makes a new object, so the present value is read. If it cannot be built the error text is
    // returned, and the failed comparison then prints the reason.
    const auto viewFinish = [&roots](int app) {
        QQmlComponent component(roots[app]->engine());
        component.setData("import QtQml\nimport Orbly.Shell\nQtObject { property string finish: NotchLook.panelFinish }",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        return object ? object->property("finish").toString() : component.errorString();
    };
    // Counts the haptics recorded by one app's fake performer, which never reset during the test.
    const auto played = [&platforms](int app) {
        return static_cast<platform::FakeHapticPerformer&>(platforms[app]->haptics()).played.size();
    };
    for (int i = 0; i < 2; ++i) {
        // Three ways lead to the look: the notch's model, the context and the engine. All have to
        // end at the same object, or views and controller would follow different settings.
        EXPECT_EQ(&roots[i]->delegate().notch()->model().look(), &NotchLook::of(*roots[i]->engine()));
        EXPECT_EQ(roots[i]->context().look, &NotchLook::of(*roots[i]->engine()));
        EXPECT_EQ(viewFinish(i), finishes[i]);
    }
    roots[1]->delegate().notch()->model().look().performHaptic(platform::HapticPattern::generic);
    // A performer shared between the apps, or replaced by the app started last, would show up as a
    // wrong count in one of these two lines.
    EXPECT_EQ(played(0), 0u);
    EXPECT_EQ(played(1), 1u);

    // Only the second app goes; its platform stays. The first app's look must not have depended on
    // anything the second one owned.
    roots[1].reset();
    EXPECT_EQ(viewFinish(0), QStringLiteral("glass"));
    roots[0]->delegate().notch()->model().look().performHaptic(platform::HapticPattern::generic);
    // Exactly one: the pattern played in the second app was never counted here, and the first app
    // still reaches its own performer.
    EXPECT_EQ(played(0), 1u);
}

// Each app's views read and write the theme of that app's settings; a change in one app's
// appearance pane reaches neither the other app's views nor its settings, and one app's
// teardown leaves the other's theme in place.
TEST(OrblyRootApp, TwoAppsKeepTheirOwnTheme) {
    ManualClock clock(10);
    std::unique_ptr<platform::Platform> platforms[2] = {platform::Platform::createFake(),
                                                        platform::Platform::createFake()};
    std::unique_ptr<OrblyRoot> roots[2];
    const QString themes[2] = {QStringLiteral("nord"), QStringLiteral("paper")};
    for (int i = 0; i < 2; ++i) {
        OrblyApp::prepare(platforms[i]->settings(), {}, std::nullopt);
        // Written before the root exists, so each app starts with its own theme instead of
        // switching to it later.
        platforms[i]->settings().setValue(QStringLiteral("corvana.theme"), themes[i]);
        auto& screens = static_cast<platform::FakeScreenService&>(platforms[i]->screens());
        screens.setScreens({screen(QStringLiteral("one"), 0)}, {0, 1080});
        OrblyRoot::Options options;
        options.clock = &clock;
        options.views = true;
        roots[i] = std::make_unique<OrblyRoot>(*platforms[i], std::move(options));
        roots[i]->delegate().applicationDidFinishLaunching();
        ASSERT_NE(roots[i]->delegate().notch(), nullptr);
    }
    // A themed view of the app: what the store says and what its subtree resolves to.
    std::unique_ptr<QObject> views[2];
    // The views are declared after the roots and are therefore destroyed before the engines that
    // created them.
    for (int i = 0; i < 2; ++i) {
        QQmlComponent component(roots[i]->engine());
        // The store's value and the theme resolved for the item are read separately, since one
        // could be right while the other still follows another app. The choose function writes
        // through the store, as an appearance control in a view would.
        component.setData("import QtQuick\nimport Corvana.UI\n"
                          "Item { Corvana.themed: true\n"
                          "  property string stored: CorvanaThemeStore.themeID\n"
                          "  property string resolved: Corvana.themeID\n"
                          "  function choose(id) { CorvanaThemeStore.themeID = id } }",
                          QUrl());
        views[i].reset(component.create());
        ASSERT_TRUE(views[i]) << component.errorString().toStdString();
    }
    // Checked in a loop of its own, when both apps and both views exist. A second app that
    // overwrote the first one's theme would go unnoticed if each were checked right after its
    // creation.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(views[i]->property("stored").toString(), themes[i]) << i;
        EXPECT_EQ(views[i]->property("resolved").toString(), themes[i]) << i;
    }

    // A function written in QML takes its untyped arguments as QVariant, so the string has to be
    // wrapped or the call would find no matching method.
    QMetaObject::invokeMethod(views[1].get(), "choose", Q_ARG(QVariant, QStringLiteral("midnight")));
    EXPECT_EQ(views[1]->property("resolved").toString(), QStringLiteral("midnight"));
    EXPECT_EQ(platforms[1]->settings().storedValue(QStringLiteral("corvana.theme")),
              QVariant(QStringLiteral("midnight")));
    // The first app still reads "nord" in its store, its view and its settings. The three are
    // checked one by one because a leak could reach any of them alone.
    EXPECT_EQ(views[0]->property("stored").toString(), QStringLiteral("nord"));
    EXPECT_EQ(views[0]->property("resolved").toString(), QStringLiteral("nord"));
    EXPECT_EQ(platforms[0]->settings().storedValue(QStringLiteral("corvana.theme")),
              QVariant(QStringLiteral("nord")));

    // The view goes before its root because it belongs to that root's engine.
    views[1].reset();
    roots[1].reset();
    // The first app must still be able to change its theme, not just show the old one, and store
    // the change in its own settings.
    QMetaObject::invokeMethod(views[0].get(), "choose", Q_ARG(QVariant, QStringLiteral("graphite")));
    EXPECT_EQ(views[0]->property("resolved").toString(), QStringLiteral("graphite"));
    EXPECT_EQ(platforms[0]->settings().storedValue(QStringLiteral("corvana.theme")),
              QVariant(QStringLiteral("graphite")));
}

// Two apps in one process, each on its own fake platform with its views: what one
// registers or publishes the other never sees.
TEST(OrblyRootApp, TwoAppsSideBySideKeepTheirOwnState) {
    ManualClock clock(10);
    std::unique_ptr<platform::Platform> platforms[2] = {platform::Platform::createFake(),
                                                        platform::Platform::createFake()};
    std::unique_ptr<OrblyRoot> roots[2];
    for (int i = 0; i < 2; ++i) {
        OrblyApp::prepare(platforms[i]->settings(), {}, std::nullopt);
        auto& screens = static_cast<platform::FakeScreenService&>(platforms[i]->screens());
        screens.setScreens({screen(QStringLiteral("one"), 0)}, {0, 1080});
        OrblyRoot::Options options;
        options.clock = &clock;
        options.views = true;
        roots[i] = std::make_unique<OrblyRoot>(*platforms[i], std::move(options));
        roots[i]->delegate().applicationDidFinishLaunching();
        ASSERT_NE(roots[i]->delegate().notch(), nullptr);
    }
    // Both references are used until the end of the test, which is why neither root is reset here
    // and the teardown comes last.
    NotchController& first = *roots[0]->delegate().notch();
    NotchController& second = *roots[1]->delegate().notch();

    // The buttons' zones live with each app's engine.
    EXPECT_EQ(&first.hitZones(), &ActivityHitZones::of(*roots[0]->engine()));
    // The zone is registered in the first app only. The id must then be found once there and not
    // at all in the second.
    first.hitZones().registerZone(QStringLiteral("test.button"), {310, 10, 20, 20}, NotchPresentation::collapsed,
                                  true);
    EXPECT_EQ(first.hitZones().zones().count(QStringLiteral("test.button")), 1u);
    EXPECT_EQ(second.hitZones().zones().count(QStringLiteral("test.button")), 0u);

    // The areas publish on their app's bus, which is the one its notch's features read.
    ASSERT_NE(roots[0]->context().bus, nullptr);
    // Compares addresses, not contents: two separate buses would look alike until one of them is
    // written to.
    EXPECT_EQ(roots[0]->context().bus, &first.services().features->bus());
    EXPECT_EQ(roots[1]->context().bus, &second.services().features->bus());
    // Written through the context and read through the notch's features, so the check follows the
    // way a publishing area's change reaches its readers.
    roots[0]->context().bus->setCallModeActive(true);
    EXPECT_TRUE(first.services().features->bus().callModeActive());
    EXPECT_FALSE(second.services().features->bus().callModeActive());

    // Each app's dictation card, ears and peek read that app's live text.
    DictationLiveText heard;
    heard.final = QStringLiteral("Grüße aus Köln");
    // The state is looked up by engine. The second app's text has to stay empty, although both
    // states live in the same process.
    DictationLiveState::of(*roots[0]->engine()).setLiveText(heard);
    EXPECT_EQ(DictationLiveState::of(*roots[0]->engine()).finalText(), QStringLiteral("Grüße aus Köln"));
    EXPECT_TRUE(DictationLiveState::of(*roots[1]->engine()).finalText().isEmpty());

    // Each app's call-notes panel has tabs of its own.
    ASSERT_TRUE(roots[0]->context().callNotesTabs.setTab);
    // The tab functions are stored as callables in the context, so setTab was checked above before
    // it is called here.
    roots[0]->context().callNotesTabs.setTab(
        {QStringLiteral("test.tab"), QStringLiteral("Test"), QStringLiteral("star"), QUrl(), {}});
    EXPECT_TRUE(roots[0]->context().callNotesTabs.tab(QStringLiteral("test.tab")));
    EXPECT_FALSE(roots[1]->context().callNotesTabs.tab(QStringLiteral("test.tab")));

    // The keep-awake controls in each app's views show that app's service, and the ears'
    // and peeks' buttons reach that app's live-activity centre.
    for (int i = 0; i < 2; ++i) {
        // Services are compared by address with what the engine hands out to the views, for each
        // app in turn.
        NotchController& notch = *roots[i]->delegate().notch();
        ASSERT_NE(notch.services().keepAwake, nullptr);
        EXPECT_EQ(AppKeepAwakeService::of(*roots[i]->engine()), notch.services().keepAwake.get());
        // The slot holds the center through its interface, while actions() belongs to the concrete
        // class, hence the cast. It gives null if another type was installed.
        auto* center = dynamic_cast<AppLiveActivityCenter*>(notch.services().center.get());
        ASSERT_NE(center, nullptr);
        EXPECT_EQ(&center->actions(), &ActivityActions::of(*roots[i]->engine()));
    }
    // Each app has its own settings window.
    EXPECT_NE(roots[0]->context().settingsWindow(), nullptr);
    EXPECT_NE(roots[0]->context().settingsWindow(), roots[1]->context().settingsWindow());
    std::vector<ActivityActions::Action> performed[2];
    for (int i = 0; i < 2; ++i) {
        // The handler is replaced so that actions are recorded instead of carried out. The index
        // is captured by value, as each handler has to keep its own app's number after the loop
        // has moved on.
        ActivityActions::of(*roots[i]->engine()).handler = [&performed, i](const ActivityActions::Action& action) {
            performed[i].push_back(action);
        };
    }
    ActivityActions::of(*roots[1]->engine()).perform(QStringLiteral("reveal"), QStringLiteral("/tmp/a.txt"));
    // The path was performed through the second engine, so the first list must be empty and the
    // second must hold just that one action.
    EXPECT_TRUE(performed[0].empty());
    EXPECT_EQ(performed[1], std::vector{ActivityActions::Action::reveal(QStringLiteral("/tmp/a.txt"))});

    // Each app's hub makes its dictation, call-notes and extras features from that app's
    // own types, and each reaches only its own app.
    const auto featureOf = [&roots](int app, std::optional<Jar> jar) -> DeferredFeature* {
        // Returns the first feature whose jar equals the one asked for. An empty optional matches
        // a feature that belongs to no jar. The result is null when nothing matches or when the
        // match is not a DeferredFeature.
        for (const auto& feature : roots[app]->delegate().notch()->services().features->features()) {
            if (feature->jar() == jar) {
                return dynamic_cast<DeferredFeature*>(feature.get());
            }
        }
        return nullptr;
    };
    for (int i = 0; i < 2; ++i) {
        QStringList names;
        for (const FeatureType& type : roots[i]->context().featureTypes) {
            names.append(type.name);
        }
        // The names are compared as a list, so their order and number count as well, and the hub
        // below must hold the same four.
        EXPECT_EQ(names, (QStringList{"dictation", "callNotes", "callTranscripts", "extras"}));
        EXPECT_EQ(roots[i]->delegate().notch()->services().features->features().size(), 4u);
        for (const std::optional<Jar> jar : {std::optional<Jar>(Jar::dictation), std::optional<Jar>(Jar::callNotes),
                                              std::optional<Jar>()}) {
            DeferredFeature* feature = featureOf(i, jar);
            ASSERT_NE(feature, nullptr) << i;
            // A deferred feature stands for one that is made later. After launch it must already
            // have been made, without anyone switching it on here.
            EXPECT_NE(feature->made(), nullptr) << "made when the hub attached it";
            // 1 - i is the other app's index: 0 gives 1 and 1 gives 0. Both apps use the same
            // kinds of feature but must never share an instance.
            EXPECT_NE(feature->made(), featureOf(1 - i, jar)->made());
        }
        // Extras is always on: its commands sit in its own app's palette.
        const auto& extensions = PaletteExtensionRegistry::of(roots[i]->delegate().notch()->actions()).extensions();
        // Counting, where a plain search would only find it, also catches extras being registered
        // twice in one palette.
        EXPECT_EQ(std::count_if(extensions.begin(), extensions.end(),
                                [](const auto& extension) { return extension.id == QStringLiteral("extras"); }),
                  1)
            << i;
    }
    // Dictation switched on in the second app takes that app's shortcut only.
    auto& firstKeys = static_cast<platform::FakeGlobalHotKeys&>(platforms[0]->hotKeys());
    auto& secondKeys = static_cast<platform::FakeGlobalHotKeys&>(platforms[1]->hotKeys());
    // Switched on in the second app alone, so a shortcut that appears in the first app's fake keys
    // can only have leaked across.
    featureOf(1, Jar::dictation)->setEnabled(true);
    EXPECT_TRUE(secondKeys.registered().contains(DictationHotKey::triggerID));
    EXPECT_FALSE(firstKeys.registered().contains(DictationHotKey::triggerID));
    // Switched off again, so both apps enter the teardown with dictation in the same state.
    featureOf(1, Jar::dictation)->setEnabled(false);

    // Both apps are torn down while both roots still exist, so neither teardown runs against a
    // half-destroyed neighbour.
    for (auto& root : roots) {
        root->delegate().applicationWillTerminate();
    }
}

}  // namespace
}  // namespace orbly::test
