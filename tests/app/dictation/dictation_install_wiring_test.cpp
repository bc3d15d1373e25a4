/*
 * Runs the installed dictation feature in a shell over fakes and checks that links, palette
 * commands, a correction request and Insert Again end in the right window, sheet or beep. Each
 * test builds an InstalledDictation: it fills a FeatureContext, installs into it, runs the hooks
 * the install left there, then makes, attaches and enables the feature. Tests act through the
 * shell's actions, the palette registry or the live state, call settle(), and find windows by
 * title among the application's own. XDG_DATA_HOME belongs to the whole process, so the fixture
 * redirects it first and puts it back last.
 */
#include "app/dictation/dictation_commands.h"
#include "app/dictation/dictation_install.h"
#include "app/dictation/dictation_live_state.h"
#include "app/shell/feature_bus.h"
#include "app/shell/feature_context.h"
#include "app/shell/feature_hub.h"
#include "app/shell/palette_extension_registry.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/dictation/dictation_library_files.h"
#include "kit/dictation/dictation_settings.h"
#include "platform/platform.h"
#include "tests/app/shell/shell_fixture.h"
#include "tests/support/temp_dir.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QUuid>
#include <QWindow>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace testing;

// A hidden window with the same title is passed over, so a closed window does not count as shown.
// The pointer is borrowed, and null means that no visible window has the title.
QWindow* shownWindow(const QString& title) {
    const QList<QWindow*> windows = QGuiApplication::allWindows();
    const auto found = std::find_if(windows.begin(), windows.end(), [&title](const QWindow* window) {
        return window->isVisible() && window->title() == title;
    });
    return found == windows.end() ? nullptr : *found;
}
bool showsWindow(const QString& title) { return shownWindow(title) != nullptr; }

// The installed dictation in a shell over fakes, switched on, its library in a data home
// of the test's own; with views, its windows load theirs.
struct InstalledDictation {
    // Members are built in this order and destroyed in reverse, so the folder outlives everything
    // below that may still use it.
    TempDir dataHome;
    // Read here, before the constructor body changes the variable. A null array means it was
    // unset, which is not the same as set to an empty value.
    QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    // Stays null without views. Declared above the shell and the features, so it is destroyed
    // after them.
    std::unique_ptr<QQmlEngine> engine;
    test::ShellFixture shell;
    NotchController& notch = shell.start();
    std::unique_ptr<platform::Platform> platform = platform::Platform::createFake();
    ManualClock clock{10, 1.7e9};
    FeatureBus bus;
    // Built from references to the platform and the clock, so it has to stay below both.
    FeatureContext context{*platform, clock};
    std::vector<std::unique_ptr<NotchFeature>> features;

    explicit InstalledDictation(bool withViews = false) {
        // Comes before install(), so a data home looked up from here on is the temporary one.
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome.path().string()));
        if (withViews) {
            engine = std::make_unique<QQmlEngine>();
            corvana::prepareEngine(*engine);
            context.engine = engine.get();
        }
        context.bus = &bus;
        context.beep = [this] { ++shell.beeps; };
        context.shield = &shell.shield;
        // The engine, bus, beep and shield are in the context by now; the controller hooks and
        // feature types read from it further down are taken after this call.
        dictation::install(context);
        platform->settings().setValue(DictationSettings::Keys::setupCompleted, true);
        // The notch is already running, started by the member initialiser, so the hooks get a live
        // controller.
        for (const auto& made : context.controllerMade) {
            made(notch);
        }
        features = FeatureHub::makeFeatures(context.featureTypes);
        FeatureEnvironment environment;
        environment.bus = &bus;
        // Attached before it is enabled; the destructor goes the other way, disabling before it
        // detaches.
        feature().attach(environment);
        feature().setEnabled(true);
    }
    // All of this runs while the notch, bus, platform and engine still exist, since members are
    // destroyed only after the body ends.
    ~InstalledDictation() {
        feature().setEnabled(false);
        feature().detach();
        for (const auto& goes : context.beforeNotchGoes) {
            goes();
        }
        // Unsetting and restoring are kept apart: putting back a null value with qputenv would
        // leave the variable set but empty.
        if (savedDataHome.isNull()) {
            qunsetenv("XDG_DATA_HOME");
        } else {
            qputenv("XDG_DATA_HOME", savedDataHome);
        }
    }
    NotchFeature& feature() { return *features.front(); }
    // One dictation in the history file, with history on, before the library reads it.
    DictationHistoryEntry seedHistory(const QString& text, const QString& heard = {}) {
        // The switch has to be on before the library starts, because a library that starts with
        // history off deletes the file unread.
        platform->settings().setValue(DictationSettings::Keys::history, true);
        // Dated a minute before the fixture's wall clock of 1.7e9. Without a heard text, the raw
        // and the final text are the same.
        const DictationHistoryEntry entry(Uuid::random(), 1.7e9 - 60, heard.isEmpty() ? text : heard, text,
                                          std::nullopt, std::nullopt,
                                          std::nullopt, 1.0, std::nullopt);
        // The folder has to be the one the library uses under the data home, or the seeded entry
        // would never be found.
        EXPECT_TRUE(DictationLibraryFiles(dataHome.path() / "Orbly" / "Dictation")
                        .saveHistory(DictationHistory(QList<DictationHistoryEntry>{entry})));
        return entry;
    }
    // The shown history window's view model.
    QObject* historyModel() {
        // The cast passes a null window through as null, and a window without a loaded view has no
        // root object, so both cases return null here.
        auto* view = qobject_cast<QQuickView*>(shownWindow(QStringLiteral("Dictation History")));
        return view && view->rootObject() ? view->rootObject()->property("model").value<QObject*>() : nullptr;
    }
    PaletteExtensionRegistry& registry() { return PaletteExtensionRegistry::of(shell.actions); }
};

// A link asks on the dictation card: its question shows under the notch, and nothing beeps.
TEST(DictationInstallWiringTest, ALinkAsksOnTheCard) {
    InstalledDictation app;
    app.shell.actions.handleURLs({QStringLiteral("orbly://dictate")});
    settle();
    EXPECT_EQ(app.shell.beeps, 0) << "a link without a card is refused with a beep";
    EXPECT_TRUE(showsWindow(QStringLiteral("Dictation")));

    app.shell.actions.handleURLs({QStringLiteral("orbly://dictate")});
    settle();
    EXPECT_EQ(app.shell.beeps, 0) << "a second link while it asks is absorbed";
}

// The palette opens the library's windows and the set-up window; a link opens none.
TEST(DictationInstallWiringTest, ThePaletteOpensTheLibrarysWindows) {
    const struct {
        QString id;
        std::optional<QString> argument;
        bool handled;
        QString window;
    } cases[] = {
        {DictationCommands::historyID, FeatureCommandID::urlSource, false, QStringLiteral("Dictation History")},
        {DictationCommands::dictionaryID, FeatureCommandID::urlSource, false, QStringLiteral("Personal Dictionary")},
        {DictationCommands::historyID, std::nullopt, true, QStringLiteral("Dictation History")},
        {DictationCommands::dictionaryID, std::nullopt, true, QStringLiteral("Personal Dictionary")},
        {DictationCommands::setupID, FeatureCommandID::urlSource, false, QStringLiteral("Set Up Dictation")},
        {DictationCommands::setupID, std::nullopt, true, QStringLiteral("Set Up Dictation")},
    };
    for (const auto& c : cases) {
        // The trace names the command and whether it came from a link, as the cases share the same
        // assertions.
        SCOPED_TRACE((c.id + (c.argument ? QStringLiteral(" from a link") : QString())).toStdString());
        // A fresh app for each case, so a window opened by an earlier one cannot satisfy or spoil
        // the check.
        InstalledDictation app;
        EXPECT_EQ(app.registry().run(c.id, c.argument), c.handled);
        settle();
        // One flag serves both checks: a refused command has to return false and also leave its
        // window closed.
        EXPECT_EQ(showsWindow(c.window), c.handled);
    }
}

// The peek's correction opens the history window with that entry's correction.
TEST(DictationInstallWiringTest, TheCorrectionOpensTheEntryInTheHistoryWindow) {
    InstalledDictation app(true);
    const DictationHistoryEntry entry = app.seedHistory(QStringLiteral("Deploy on Kubernetes."),
                                                             QStringLiteral("deploy on cuber nets"));
    EXPECT_FALSE(showsWindow(QStringLiteral("Dictation History")));
    // The two id types meet through their text form, which is also how the view model takes ids.
    DictationLiveState::of(*app.engine).addCorrection(QUuid(QString::fromStdString(entry.id.toString())));
    settle();
    QObject* model = app.historyModel();
    ASSERT_NE(model, nullptr);
    QObject* sheet = model->property("sheet").value<QObject*>();
    ASSERT_NE(sheet, nullptr) << "the correction is open";
    // Of "deploy on cuber nets" and "Deploy on Kubernetes." only the tail differs: the capital D
    // and the full stop are not taken as part of the correction.
    EXPECT_EQ(sheet->property("written").toString(), QStringLiteral("Kubernetes"));
    EXPECT_EQ(sheet->property("heard").toString(), QStringLiteral("cuber nets"));
}

// While the feature is on, the history's Insert Again types through delivery (which finds
// no run here and goes ahead); once it is off, the library pastes itself, and with no other
// app remembered it beeps.
TEST(DictationInstallWiringTest, TheHistorysInsertAgainGoesThroughDeliveryWhileTheFeatureIsOn) {
    InstalledDictation app(true);
    const DictationHistoryEntry entry = app.seedHistory(QStringLiteral("Again."));
    ASSERT_TRUE(app.registry().run(DictationCommands::historyID, std::nullopt));
    settle();
    QObject* model = app.historyModel();
    ASSERT_NE(model, nullptr);
    const QString id = QString::fromStdString(entry.id.toString());

    // Invoked by name, since the model is only known as a QObject read from the view's property.
    QMetaObject::invokeMethod(model, "insertEntryAgain", Q_ARG(QString, id));
    settle();
    EXPECT_EQ(app.shell.beeps, 0);

    // The window stays open and its model is used again, so the changed result comes from the
    // feature being off and not from a new window.
    app.feature().setEnabled(false);
    QMetaObject::invokeMethod(model, "insertEntryAgain", Q_ARG(QString, id));
    settle();
    EXPECT_EQ(app.shell.beeps, 1);
}

}  // namespace
}  // namespace orbly
