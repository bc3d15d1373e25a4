// The Call Notes jar in the app: its install adds the feature to each app's hub, the notch
// actions run its commands through that app's palette registry, and each app's controller
// publishes on its own bus.
#include "app/calls/call_notes_controller.h"
#include "app/calls/call_notes_panel_view_model.h"
#include "app/calls/call_notes_window.h"
#include <QQuickItem>
#include "app/calls/calls_install.h"
#include "app/productivity/productivity_install.h"
#include "app/shell/feature_hub.h"
#include "app/shell/notch_services.h"
#include "app/compose/orbly_root.h"
#include "app/shell/app_delegate.h"
#include "app/shell/feature_bus.h"
#include "app/shell/notch_controller.h"
#include "kit/foundation/clock.h"
#include "kit/notch/jar_layout.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/platform.h"
#include "platform/screens/screen_service.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

// Two roots are built in one process with the same clock and install list, and only the first has
// the call notes jar on. Each check is made on both sides: what the first app runs or publishes
// must leave the second one's registry, beep count and bus untouched.
TEST(CallNotesApp, EachAppsJarAnswersItsOwnCommands) {
    QTemporaryDir data;
    // The variable belongs to the whole process and is set before either root is built, so both
    // apps work in this one temporary folder instead of the user's data. QTemporaryDir removes the
    // folder at the end of the test.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    ManualClock clock(10, 1.75e9);
    std::unique_ptr<platform::Platform> platforms[2] = {platform::Platform::createFake(),
                                                        platform::Platform::createFake()};
    std::unique_ptr<OrblyRoot> roots[2];
    int beeps[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        SettingsStore& settings = platforms[i]->settings();
        OrblyApp::prepare(settings, {}, std::nullopt);
        JarLayout jars = JarLayout::load(settings);
        // This is the only difference between the two apps: index 0 gets the jar on, index 1 gets
        // it off. The options below carry no jar choice, so the layout has to be in the settings
        // before the root is made.
        jars.setEnabled(i == 0, Jar::callNotes);
        settings.setValue(QString(OrblyDefaults::jarLayout), jars.storageString());
        platform::ScreenInfo display;
        display.id = QStringLiteral("one");
        display.frame = {0, 0, 1920, 1080};
        display.visibleFrame = display.frame;
        static_cast<platform::FakeScreenService&>(platforms[i]->screens()).setScreens({display}, {0, 1080});
        OrblyRoot::Options options;
        options.clock = &clock;
        // The index is captured by value because the callback is called long after this turn of
        // the loop, when `i` is gone. The array is captured by reference so the test sees the
        // counts.
        options.beep = [&beeps, i] { ++beeps[i]; };
        roots[i] = std::make_unique<OrblyRoot>(*platforms[i], std::move(options),
                                               std::vector<OrblyRoot::Install>{calls::install});
        roots[i]->delegate().applicationDidFinishLaunching();
        ASSERT_NE(roots[i]->delegate().notch(), nullptr);
        // The defaults are there for the settings to read.
        EXPECT_EQ(settings.value(QStringLiteral("callNotes.height")), QVariant(300.0));
    }
    NotchActions& first = roots[0]->delegate().notch()->actions();
    NotchActions& second = roots[1]->delegate().notch()->actions();

    // The panel header's teleprompter button and the palette of the app whose jar is on.
    EXPECT_TRUE(first.perform(NotchCommand::runExtension(QStringLiteral("callnotes.prompter"))));
    // A command that was handled makes no sound, so the count is still at its starting zero.
    EXPECT_EQ(beeps[0], 0);
    QStringList ids;
    for (const PaletteItem& item : first.paletteContent().extensions) {
        ids.append(item.id);
    }
    EXPECT_TRUE(ids.contains(QStringLiteral("callnotes.show")));
    // The other app's jar is off: nothing to run, a beep.
    EXPECT_FALSE(second.perform(NotchCommand::runExtension(QStringLiteral("callnotes.prompter"))));
    // The count started at zero, so the refused command beeped exactly once, and nothing the first
    // app did beeped here.
    EXPECT_EQ(beeps[1], 1);
    EXPECT_TRUE(second.paletteContent().extensions.isEmpty());

    // A call started by hand goes on its own app's bus.
    EXPECT_TRUE(first.perform(NotchCommand::runExtension(QStringLiteral("callnotes.start"))));
    EXPECT_TRUE(roots[0]->context().bus->callModeActive());
    EXPECT_FALSE(roots[1]->context().bus->callModeActive());

    // Terminating does not destroy the roots. They live until the end of the test, so the bus can
    // still be read below to see that the call started by hand has ended.
    for (auto& root : roots) {
        root->delegate().applicationWillTerminate();
    }
    EXPECT_FALSE(roots[0]->context().bus->callModeActive());
}

// The panel lists the Notes jar's notes from the productivity feature's store, follows its
// changes and writes an edited note back to it.
TEST(CallNotesApp, ThePanelShowsAndEditsTheNotesJarsNotes) {
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    ManualClock clock(10, 1.75e9);
    auto platform = platform::Platform::createFake();
    OrblyApp::prepare(platform->settings(), {}, std::nullopt);
    JarLayout jars = JarLayout::load(platform->settings());
    jars.setEnabled(true, Jar::callNotes);
    platform->settings().setValue(QString(OrblyDefaults::jarLayout), jars.storageString());
    platform::ScreenInfo display;
    display.id = QStringLiteral("one");
    display.frame = {0, 0, 1920, 1080};
    display.visibleFrame = display.frame;
    static_cast<platform::FakeScreenService&>(platform->screens()).setScreens({display}, {0, 1080});
    OrblyRoot::Options options;
    options.clock = &clock;
    // Both installs are needed here: the panel comes from the calls feature and the notes it lists
    // come from the productivity feature.
    OrblyRoot root(*platform, std::move(options),
                   std::vector<OrblyRoot::Install>{calls::install, productivity::install});
    root.delegate().applicationDidFinishLaunching();
    NotchController* notch = root.delegate().notch();
    ASSERT_NE(notch, nullptr);
    ScratchpadStore* store = notch->services().scratchpad.get();
    ASSERT_NE(store, nullptr);
    // The first line of a note is its title, so this one is listed as "Groceries". It is added
    // before the panel is shown, which tests the panel's first reading of the store and not its
    // following of changes.
    store->addNote(QStringLiteral("Groceries\nmilk"));

    ASSERT_TRUE(notch->actions().perform(NotchCommand::runExtension(QStringLiteral("callnotes.show"))));
    CallNotesController* controller = nullptr;
    // The hub holds wrappers, and `made()` gives the feature inside one. The cast yields null for
    // another kind of feature, so the loop passes over it and keeps the first controller it meets.
    for (const auto& feature : notch->features().features()) {
        if (auto* deferred = dynamic_cast<DeferredFeature*>(feature.get())) {
            controller = controller ? controller : dynamic_cast<CallNotesController*>(deferred->made());
        }
    }
    ASSERT_NE(controller, nullptr);
    auto* window = dynamic_cast<CallNotesWindow*>(controller->panel());
    ASSERT_NE(window, nullptr);
    CallNotesPanelViewModel& view = window->view();
    // The list is read from the view again on each call, so the same helper serves before and
    // after the store changes.
    const auto titles = [&view] {
        QStringList list;
        for (const QVariant& entry : view.jarNotes()) {
            list.append(entry.toMap().value(QStringLiteral("title")).toString());
        }
        return list;
    };
    EXPECT_TRUE(titles().contains(QStringLiteral("Groceries")));

    int changes = 0;
    // Connected only after "Groceries" is listed, so the counter sees just the change made next.
    // The check asks for more than zero because one added note may signal more than once. No event
    // loop runs in between, so the signal has to come during `addNote`.
    QObject::connect(&view, &CallNotesPanelViewModel::changed, [&changes] { ++changes; });
    store->addNote(QStringLiteral("Agenda"));
    EXPECT_GT(changes, 0);
    EXPECT_TRUE(titles().contains(QStringLiteral("Agenda")));

    // The id is looked up by title, as the test has no other hold on the note it added. The view
    // gives it as a string.
    QString id;
    for (const QVariant& entry : view.jarNotes()) {
        if (entry.toMap().value(QStringLiteral("title")) == QStringLiteral("Groceries")) {
            id = entry.toMap().value(QStringLiteral("id")).toString();
        }
    }
    view.showJarNote(id);
    EXPECT_EQ(view.content(), QStringLiteral("notesNote"));
    EXPECT_EQ(view.jarNoteText(), QStringLiteral("Groceries\nmilk"));
    view.setJarNoteText(QStringLiteral("Groceries\nmilk\neggs"));
    // The text is read from the store and not from the view, which proves that the edit was
    // written back. The view's string id has to parse to the store's own id for the note to be
    // found.
    const auto book = store->notes();
    ASSERT_TRUE(book);
    const auto note = book->note(*Uuid::parse(id.toStdString()));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text, QStringLiteral("Groceries\nmilk\neggs"));

    root.delegate().applicationWillTerminate();
}

}  // namespace
}  // namespace orbly::test
