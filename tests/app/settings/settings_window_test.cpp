/*
 * Drives the settings window through its presenter, with fakes for the desktop services and a real
 * QML engine, so the views are loaded and checked as live items. A test takes a presenter from
 * makePresenter, shows it, looks items up by objectName with find, and compares them with the
 * settings store, the shortcut recorder and the fakes the fixture holds. The store and the engine
 * belong to the fixture and outlive the presenters, so a second presenter in the same test can
 * stand for a relaunch. Looking items up needs a show first, because window() is null before it
 * and again after the views are released.
 */
#include "app/activities/activities_settings_model.h"
#include "app/agents/agents_settings_model.h"
#include "app/calls/call_notes_settings_model.h"
#include "app/dictation/dictation_hot_key.h"
#include "app/dictation/dictation_settings_section.h"
#include "kit/dictation/dictation_settings.h"
#include "app/extras/extras_settings_model.h"
#include "app/shelf/shelf_settings_model.h"
#include "app/help/updates_settings_model.h"
#include "corvana/updates/corvana_updater.h"
#include "app/home/now_playing_settings_model.h"
#include "app/palette/palette_settings_model.h"
#include "app/palette/shortcut_runner.h"
#include "app/productivity/focus_settings_model.h"
#include "app/settings/jars_settings_model.h"
#include "app/transcripts/call_transcript_settings_model.h"
#include "app/settings/settings_window_presenter.h"
#include "app/shell/window_frame_autosave.h"
#include "platform/screens/screen_service.h"
#include "tests/app/clipboard/clipboard_fixture.h"
#include "tests/app/settings/settings_fixture.h"
#include "tests/support/temp_dir.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickView>
#include <QDirIterator>
#include <QFileInfo>
#include <QScreen>
#include <QSet>
#include <QQmlComponent>
#include <QTest>

#include <functional>
#include <map>

namespace orbly::test {
namespace {

// The raw value is what selects a pane by name, so it is checked apart from the title the user
// reads: "general" is the raw value and "General" the title of the same pane.
TEST(SettingsPane, RawValuesRoundTripAndOnlyThey) {
    for (const SettingsPane pane : allSettingsPanes) {
        EXPECT_EQ(settingsPaneFromString(toString(pane)), pane) << toString(pane).toStdString();
    }
    // Near misses: a title in place of a raw value, nothing at all, a trailing space and a name no
    // pane has. The match is exact, with no trimming or case folding, and a miss gives an empty
    // result instead of a default pane.
    for (const char* raw : {"General", "", "general ", "about"}) {
        EXPECT_FALSE(settingsPaneFromString(QString::fromLatin1(raw))) << raw;
    }
    QStringList shown;
    for (const SettingsPane pane : settingsTabOrder) {
        shown << title(pane);
    }
    EXPECT_EQ(shown, (QStringList{"General", "Jars", "Activities", "Dictation", "Calls", "Displays", "Updates"}));
}

// The presenter over the fakes, with a real engine.
class SettingsWindowTest : public GeneralSettingsFixture {
protected:
    // The engine is prepared once here, ahead of the first view loaded from it; makePresenter just
    // passes its address on.
    void SetUp() override {
        GeneralSettingsFixture::SetUp();
        corvana::prepareEngine(engine);
    }
    // Not started: the Updates pane shows that updates are off.
    corvana::CorvanaUpdater updater;
    AppShortcutRunner shortcuts{AppShortcutRunner::Environment{}};
    // Builds a presenter wired to the fixture's fakes and store. The default release delay of 60
    // seconds is far longer than these tests take, so a window closed in one of them is still the
    // same window on the next show. The test about releasing passes zero instead.
    std::unique_ptr<SettingsWindowPresenter> makePresenter(AppClipboardService* clipboard = nullptr,
                                                           std::chrono::milliseconds releaseAfter = std::chrono::seconds(60)) {
        SettingsWindowPresenter::Environment env;
        env.releaseAfter = releaseAfter;
        // Counted and not carried out, so that a test can wait for the call that follows a release
        // of the views.
        env.returnFreedMemory = [this] { ++memoryReturns; };
        // Without a service the callback is left unset; it is not a callback that returns null.
        // The Jars tab is tested in both states.
        if (clipboard) {
            env.clipboard = [clipboard] { return clipboard; };
        }
        env.engine = &engine;
        env.settings = &settings;
        env.loginItem = &login;
        env.installedApps = &apps;
        env.keyboard = &layout;
        env.hotKeys = &center;
        env.shield = &shield;
        env.screens = &screens;
        // The sections the areas' installs add in the app.
        env.sections[QStringLiteral("activities")] = [this] {
            return std::make_unique<ActivitiesSettingsModel>(settings, ActivitiesSettingsModel::Environment{});
        };
        // The entries are factories, not models: the presenter makes a section's model by calling
        // one. The lambdas capture the fixture, so it has to outlive the presenter, which holds
        // because the tests keep their presenters in local variables.
        env.sections[QStringLiteral("nowPlaying")] = [this] { return std::make_unique<NowPlayingSettingsModel>(settings); };
        env.sections[QStringLiteral("agents")] = [this] {
            AgentsSettingsModel::Environment agents;
            agents.settings = &settings;
            // The installer takes a settings pointer of its own. Both point to the same store, so
            // the section and its installer cannot disagree about a value.
            agents.installer.settings = &settings;
            agents.installedApps = &apps;
            return std::make_unique<AgentsSettingsModel>(std::move(agents));
        };
        env.sections[QStringLiteral("shelf")] = [this] {
            ShelfSettingsModel::Environment shelf;
            shelf.settings = &settings;
            return std::make_unique<ShelfSettingsModel>(std::move(shelf));
        };
        env.sections[QStringLiteral("focus")] = [this] { return std::make_unique<FocusSettingsModel>(settings); };
        env.sections[QStringLiteral("callNotes")] = [this] {
            CallNotesSettingsModel::Environment calls;
            calls.settings = &settings;
            return std::make_unique<CallNotesSettingsModel>(std::move(calls));
        };
        env.sections[QStringLiteral("callTranscripts")] = [this] {
            CallTranscriptSettingsModel::Environment transcripts;
            transcripts.settings = &settings;
            return std::make_unique<CallTranscriptSettingsModel>(std::move(transcripts));
        };
        env.sections[QStringLiteral("extras")] = [this] {
            return std::make_unique<ExtrasSettingsModel>(settings, [] { return false; }, nullptr);
        };
        env.sections[QStringLiteral("updates")] = [this] { return std::make_unique<UpdatesSettingsModel>(updater); };
        env.sections[QStringLiteral("palette")] = [this] {
            return std::make_unique<PaletteSettingsModel>(settings, shortcuts, nullptr);
        };
        env.sections[QStringLiteral("dictation")] = [this] {
            DictationSettingsSectionModel::Environment dictation{settings};
            // The dictation chord is held by dictationKeys and not by the hot key center passed in
            // above, so the section hands over its own pair of hooks. Without them a recording
            // would suspend the panel's chords and leave the dictation's registered.
            dictation.suspendHotKeys = [this] { dictationKeys.suspend(); };
            dictation.resumeHotKeys = [this] { dictationKeys.resume(); };
            return std::make_unique<DictationSettingsSectionModel>(std::move(dictation));
        };
        return std::make_unique<SettingsWindowPresenter>(std::move(env));
    }
    // Searches the visual tree too: the tabs are made by a Repeater.
    static QQuickItem* find(SettingsWindowPresenter& presenter, const char* name) {
        // A depth-first walk that returns the first match in childItems order, or null when no
        // item has the name. It is a std::function because the lambda has to call itself. Two
        // items with the same objectName would hide one another, so names used in these tests
        // should be unique within the window.
        std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* item) -> QQuickItem* {
            if (item->objectName() == QLatin1String(name)) {
                return item;
            }
            for (QQuickItem* child : item->childItems()) {
                if (QQuickItem* found = walk(child)) {
                    return found;
                }
            }
            return nullptr;
        };
        // The window is dereferenced without a check: call show before looking anything up.
        return walk(presenter.window()->contentItem());
    }
    // Counts by title among the application's top-level windows, hidden ones included. A result of
    // 0 therefore means that the window was destroyed and not merely closed, and 1 that a show did
    // not make a second one.
    static int settingsWindows() {
        int count = 0;
        for (const QWindow* window : QGuiApplication::topLevelWindows()) {
            count += window->title() == QLatin1String("Orbly Settings") ? 1 : 0;
        }
        return count;
    }

    platform::FakeLoginItem login;
    platform::FakeScreenService screens;
    // The dictation's chords on the same desktop keys as the panel's.
    DictationHotKey dictationKeys{&keys};
    // Shared by the presenters of a test. As a fixture member it is destroyed after the test
    // body's locals, so views are gone before the engine that made them.
    QQmlEngine engine;
    int memoryReturns = 0;
};

// Covers the first show, which makes the window and places it, and a later show, which must leave
// both the window and its place alone.
TEST_F(SettingsWindowTest, TheFirstShowCentresTheWindowAndLaterShowsReuseIt) {
    auto presenter = makePresenter();
    EXPECT_EQ(presenter->window(), nullptr);
    presenter->show();
    QQuickWindow* window = presenter->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(presenter->viewErrors().isEmpty()) << presenter->viewErrors().toStdString();
    EXPECT_EQ(window->title(), QStringLiteral("Orbly Settings"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(600, 620));
    EXPECT_EQ(window->minimumSize(), QSize(520, 440));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Centres are compared through a rectangle of the window's own size, because QRect rounds. On
    // an area 800 pixels wide starting at 0 the centre is 399; a 600 wide rectangle starting at
    // 399 - 300 = 99 ends at 698, and its centre comes out as 398. Comparing with area.center()
    // directly would fail by that one pixel.
    EXPECT_EQ(window->geometry().center(), QRect(area.center() - QPoint(300, 310), QSize(600, 620)).center());

    // The tabs the app has, in order, starting on General.
    QStringList tabs;
    // The presenter gives its tabs to QML as a list of maps; the title entry is the text that is
    // compared.
    for (const QVariant& tab : presenter->tabs()) {
        tabs << tab.toMap().value(QStringLiteral("title")).toString();
    }
    EXPECT_EQ(tabs, (QStringList{"General", "Jars", "Activities", "Dictation", "Calls", "Displays", "Updates"}));
    EXPECT_EQ(presenter->selection(), SettingsPane::general);
    ASSERT_NE(find(*presenter, "tab_activities"), nullptr);
    EXPECT_TRUE(find(*presenter, "page_general")->property("visible").toBool());

    // Shown again while open, and after the user moved it: the same window where it is.
    window->setGeometry(QRect(40, 30, 640, 500));
    presenter->show();
    EXPECT_EQ(presenter->window(), window);
    EXPECT_EQ(window->geometry(), QRect(40, 30, 640, 500));
    // The pointer check above shows that the presenter kept its window; this one shows that no
    // second window was left beside it.
    EXPECT_EQ(settingsWindows(), 1);
}

// A show makes what the window's first screen shows and nothing else: the General tab's
// lower sections come after the first frame, the other panes when first selected, each
// from a file of its own that the idle preparation compiles.
TEST_F(SettingsWindowTest, TheFirstScreenIsMadeBeforeTheRest) {
    // The checks depend on when they run. Those for missing sections come straight after show,
    // before qWaitFor lets the event loop make the rest.
    auto presenter = makePresenter();
    presenter->show();
    ASSERT_TRUE(presenter->viewErrors().isEmpty()) << presenter->viewErrors().toStdString();
    EXPECT_NE(find(*presenter, "notchSection"), nullptr);
    EXPECT_EQ(find(*presenter, "gesturesSection"), nullptr);
    EXPECT_EQ(find(*presenter, "jarsSettings"), nullptr);
    // This has to be false here, or the wait below would prove nothing about the later
    // preparation.
    EXPECT_FALSE(presenter->viewsComplete());

    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter->viewsComplete(); }, 10000));
    // The lower sections get a wait of their own, so the test does not assume that they exist as
    // soon as viewsComplete turns true. The limit of ten seconds matters just for a failure, since
    // qWaitFor returns as soon as the condition holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(*presenter, "gesturesSection") != nullptr; }, 10000));
    EXPECT_NE(find(*presenter, "panelShortcutRecorder"), nullptr);

    // For each later view the presenter must hand out the listed URL, and the file must compile by
    // itself in the same engine. The compile error goes into the message, because a failed
    // component otherwise tells little.
    for (const auto& [name, url] : SettingsWindowPresenter::laterViews()) {
        EXPECT_EQ(presenter->viewSource(name), url);
        QQmlComponent view(&engine, url);
        EXPECT_TRUE(view.isReady()) << name.toStdString() << ": " << view.errorString().toStdString();
    }
    // General is part of the first screen and not one of the later views, so it has no source to
    // hand out.
    EXPECT_TRUE(presenter->viewSource(QStringLiteral("general")).isEmpty());
}

// Follows one window through a tab change by mouse, a recording cut short by closing, and a second
// show.
TEST_F(SettingsWindowTest, ClosingKeepsTheTabAndEndsARecording) {
    auto presenter = makePresenter();
    presenter->show();
    QQuickItem* tab = find(*presenter, "tab_activities");
    ASSERT_NE(tab, nullptr);
    // mouseClick takes window coordinates, so the middle of the tab is mapped from the tab's own
    // coordinates to the scene's. A real click is used here, where other tests set the selection
    // directly, to cover the way from the tab item to the presenter.
    const QPointF centre = tab->mapToScene(QPointF(tab->width() / 2, tab->height() / 2));
    QTest::mouseClick(presenter->window(), Qt::LeftButton, {}, centre.toPoint());
    EXPECT_EQ(presenter->selection(), SettingsPane::activities);
    EXPECT_TRUE(find(*presenter, "page_activities")->property("visible").toBool());
    EXPECT_FALSE(find(*presenter, "page_general")->property("visible").toBool());
    EXPECT_NE(find(*presenter, "activitiesSettings"), nullptr);

    // The string names the shortcut being recorded. Recording suspends the hot key center, so that
    // pressing a chord that is already in use can be recorded without setting off its action.
    presenter->recorder()->toggle(QStringLiteral("toggle"));
    EXPECT_TRUE(center.suspended);
    QQuickWindow* window = presenter->window();
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(presenter->recorder()->recordingTarget().isEmpty());
    // Closing has to resume the center as well as clear the target. Were it left suspended, the
    // global shortcuts would stay dead after the window is gone.
    EXPECT_FALSE(center.suspended);

    presenter->show();
    // The raw pointer is still good here because the release delay is 60 seconds and the window
    // was only hidden.
    EXPECT_EQ(presenter->window(), window);
    EXPECT_EQ(presenter->selection(), SettingsPane::activities);
    EXPECT_TRUE(find(*presenter, "page_activities")->property("visible").toBool());
}

// The Dictation tab over its section with fresh defaults; recording any shortcut of the
// window releases the dictation's chord as well as the panel's.
TEST_F(SettingsWindowTest, TheDictationTabShowsItsGroupsAndItsChordRestsWhileRecording) {
    settings.registerDefaults(DictationSettings::registrationDefaults());
    // Registers the default chord up front. The assertion after it is a precondition: if the chord
    // were not registered now, the later checks that recording releases it would pass without
    // showing anything.
    dictationKeys.update(DictationSettings::defaultShortcut, std::nullopt);
    ASSERT_TRUE(keys.registered().contains(DictationHotKey::triggerID));
    auto presenter = makePresenter();
    presenter->show();
    // The pane's view is made by selecting it, so the lookups that follow have to come after this
    // line.
    presenter->setSelection(SettingsPane::dictation);
    ASSERT_TRUE(presenter->viewErrors().isEmpty()) << presenter->viewErrors().toStdString();
    ASSERT_NE(find(*presenter, "dictationSettingsSection"), nullptr);
    for (const char* group : {"dictationGroup", "whileDictatingGroup", "permissionsGroup", "dictionaryGroup",
                              "historyGroup", "voiceNotesGroup"}) {
        EXPECT_NE(find(*presenter, group), nullptr) << group;
    }
    EXPECT_EQ(find(*presenter, "triggerPicker")->property("currentText").toString(), "Keyboard shortcut");
    // The recorder is a component used for more than one shortcut, so the label is searched for
    // inside this recorder and not in the whole window, where the first match could belong to
    // another one.
    EXPECT_EQ(find(*presenter, "dictationRecorder")->findChild<QQuickItem*>("recorderLabel")->property("text"),
              "Ctrl+Alt+Space");
    // History is off in the registered defaults, so the controls that depend on it are present but
    // disabled.
    EXPECT_FALSE(find(*presenter, "retentionPicker")->isEnabled());
    EXPECT_FALSE(find(*presenter, "showHistoryButton")->isEnabled());
    EXPECT_FALSE(find(*presenter, "refineToggle")->isEnabled());
    EXPECT_FALSE(find(*presenter, "modifierPicker")->isVisible());
    EXPECT_TRUE(find(*presenter, "voiceNotesOffHint")->isVisible());

    // Turning history on enables its picker and button.
    settings.setValue(DictationSettings::Keys::history, true);
    // Nothing is shown or selected again after the store was written; the controls have to follow
    // the change by themselves.
    EXPECT_TRUE(find(*presenter, "retentionPicker")->isEnabled());
    EXPECT_TRUE(find(*presenter, "showHistoryButton")->isEnabled());

    // This records the panel's shortcut, not the dictation's, and the dictation's chord must be
    // released all the same.
    presenter->recorder()->toggle(QStringLiteral("toggle"));
    EXPECT_FALSE(keys.registered().contains(DictationHotKey::triggerID));
    // Toggling a second target while the first is recording moves the recording over; it does not
    // merely end it. The chord is still released after the move.
    presenter->recorder()->toggle(QStringLiteral("dictation"));
    EXPECT_EQ(presenter->recorder()->recordingTarget(), QStringLiteral("dictation"));
    EXPECT_FALSE(keys.registered().contains(DictationHotKey::triggerID));
    // Closing the window while recording brings every chord back.
    presenter->window()->close();
    EXPECT_TRUE(presenter->recorder()->recordingTarget().isEmpty());
    EXPECT_FALSE(center.suspended);
    // The center and the dictation's keys are resumed by separate hooks, so both are checked after
    // the close.
    EXPECT_TRUE(keys.registered().contains(DictationHotKey::triggerID));
}

TEST_F(SettingsWindowTest, ChangingTabStopsARecording) {
    auto presenter = makePresenter();
    presenter->show();
    presenter->recorder()->toggle(QStringLiteral("toggle"));
    EXPECT_EQ(presenter->recorder()->recordingTarget(), QStringLiteral("toggle"));
    // Leaving the pane ends the recording in the same way as closing the window: the target is
    // cleared and the center resumed.
    presenter->setSelectionName(QStringLiteral("activities"));
    EXPECT_TRUE(presenter->recorder()->recordingTarget().isEmpty());
    EXPECT_FALSE(center.suspended);
    // A title is not a raw value, so this name matches no pane and the selection stays on
    // Activities instead of falling back to General.
    presenter->setSelectionName(QStringLiteral("General"));
    EXPECT_EQ(presenter->selection(), SettingsPane::activities);
}

TEST_F(SettingsWindowTest, TheJarsTabHostsTheCodingAgentsSection) {
    // The section reads the agents' files under HOME: a home of the test's own.
    orbly::testing::TempDir home;
    const QByteArray savedHome = qgetenv("HOME");
    // Set before the presenter exists, so that whatever the section reads on being made comes from
    // the temporary home and not from the account running the tests.
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    auto presenter = makePresenter();
    presenter->show();
    presenter->setSelectionName(QStringLiteral("jars"));
    EXPECT_TRUE(presenter->viewErrors().isEmpty()) << presenter->viewErrors().toStdString();
    QQuickItem* section = find(*presenter, "agentsSettingsSection");
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->isVisible());
    // The rows are read from the model bound to the section, which shows that the view was given a
    // model as well as being placed.
    const QVariantList rows = section->property("model").value<QObject*>()->property("rows").toList();
    // The test puts no agent files into the home, so the two rows do not depend on an agent being
    // set up.
    EXPECT_EQ(rows.size(), 2);
    qputenv("HOME", savedHome);
}

TEST_F(SettingsWindowTest, TheJarsTabShowsTheClipboardRowsOnlyWithAClipboardService) {
    {
        // The scope destroys this presenter and its window before the second one is made, so the
        // two never overlap.
        auto presenter = makePresenter();
        presenter->show();
        presenter->setSelectionName(QStringLiteral("jars"));
        EXPECT_TRUE(presenter->viewErrors().isEmpty()) << presenter->viewErrors().toStdString();
        ASSERT_NE(find(*presenter, "clipboardSection"), nullptr);
        // The section stays, for it also holds the tab's own history switch; what depends on the
        // service is the block of rows inside it.
        EXPECT_EQ(find(*presenter, "clipboardSettingsRows"), nullptr);
    }

    // Declared before the presenter and so destroyed after it, which keeps the service pointer
    // valid for as long as the presenter can use it.
    ClipboardFixture clipboard;
    clipboard.start();
    auto presenter = makePresenter(clipboard.service.get());
    presenter->show();
    presenter->setSelectionName(QStringLiteral("jars"));
    EXPECT_TRUE(presenter->viewErrors().isEmpty()) << presenter->viewErrors().toStdString();
    QQuickItem* rows = find(*presenter, "clipboardSettingsRows");
    ASSERT_NE(rows, nullptr);
    EXPECT_TRUE(rows->isVisible());
    // An item can be visible and still take no room, so the height is checked too.
    EXPECT_GT(rows->height(), 0);
    // The rows write the store the service reads, and follow the tab's own history switch.
    auto* model = rows->property("model").value<QObject*>();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->property("service").value<QObject*>(), clipboard.service.get());
    model->setProperty("size", 200);
    // The store looked at is the one ClipboardFixture brings, not the settings of this fixture, so
    // the write must have gone through the service's store. The size is set as an int and expected
    // back as a 64-bit integer.
    EXPECT_EQ(clipboard.settings.storedValue(QStringLiteral("clipboardHistorySize")), QVariant(qint64(200)));
    EXPECT_TRUE(model->property("historyEnabled").toBool());
    // The switch is changed on the tab's model and read back on the rows' model, two separate
    // objects that have to stay in step.
    presenter->jars()->setProperty("clipboardHistory", false);
    EXPECT_FALSE(model->property("historyEnabled").toBool());
}

// The QML type of an item, without the engine's suffix ("NowPlayingSettingsSection").
QString typeName(const QObject* object) {
    QString name = QString::fromLatin1(object->metaObject()->className());
    // The engine appends a suffix with a number to types made from QML, so
    // "NowPlayingSettingsSection_QMLTYPE_12" is cut to "NowPlayingSettingsSection". A plain C++
    // class has no such suffix, indexOf gives -1, and the name is kept whole.
    if (const qsizetype cut = name.indexOf(QLatin1String("_QML")); cut > 0) {
        name.truncate(cut);
    }
    return name;
}

// Decides by the end of the name. The bare SettingsSection is the general container and matches
// its own suffix, so it is ruled out first; the tabs' own uses of it are told apart by objectName
// in sectionsOf.
bool isFeatureSectionType(const QString& type) {
    return type != QLatin1String("SettingsSection") &&
           (type.endsWith(QLatin1String("SettingsSection")) || type.endsWith(QLatin1String("SettingsRows")) ||
            type.endsWith(QLatin1String("SettingsView")) || type.endsWith(QLatin1String("AppearanceSettings")));
}

// The sections a pane holds, top to bottom: each section or view type by its name (the
// General and Jars tabs are looked into), the tabs' own sections by their objectName.
QStringList sectionsOf(QQuickItem* item) {
    QStringList found;
    // The order is that of childItems, not of y positions. A match ends the descent on that
    // branch, so a section nested in a listed one is not reported; anything else, including a
    // SettingsSection without an objectName, is looked into.
    for (QQuickItem* child : item->childItems()) {
        const QString type = typeName(child);
        if (isFeatureSectionType(type) && type != QLatin1String("GeneralSettingsView") &&
            type != QLatin1String("JarsSettingsView")) {
            found << type;
        } else if (type == QLatin1String("SettingsSection") && !child->objectName().isEmpty()) {
            found << child->objectName();
        } else {
            found << sectionsOf(child);
        }
    }
    return found;
}

// Every section type anywhere below the item.
void collectSectionTypes(QQuickItem* item, QSet<QString>& types) {
    // Unlike sectionsOf this also goes on below a match and counts the General and Jars views
    // themselves, because here the question is whether a type is used at all and not where it
    // stands in the order.
    for (QQuickItem* child : item->childItems()) {
        if (const QString type = typeName(child); isFeatureSectionType(type)) {
            types.insert(type);
        }
        collectSectionTypes(child, types);
    }
}

// Two checks in one: the sections of each pane against a fixed list, then the compiled-in section
// files against the types found on the way. A new section therefore has to be placed in a pane and
// added to the list.
TEST_F(SettingsWindowTest, EachPaneShowsItsSectionsInOrder) {
    orbly::testing::TempDir home;
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    ClipboardFixture clipboard;
    clipboard.start();
    auto presenter = makePresenter(clipboard.service.get());
    presenter->show();
    ASSERT_TRUE(presenter->viewErrors().isEmpty()) << presenter->viewErrors().toStdString();
    // General's lower sections come after the first frame; without this wait its list could end
    // too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter->viewsComplete(); }, 10000));

    const std::map<QString, QStringList> expected{
        {"general",
         {"CorvanaAppearanceSettings", "loginSection", "AppearanceSettingsSection", "notchSection",
          "HiddenAppsSettingsSection", "ScreenCaptureSettingsSection", "gesturesSection",
          "PaletteSettingsSection", "NowPlayingSettingsSection", "ExtrasSettingsSection"}},
        {"jars",
         {"openOnSection", "clipboardSection", "ShelfSettingsSection", "AgentsSettingsSection", "extrasSection",
          "FocusSettingsSection"}},
        {"activities", {"ActivitiesSettingsView"}},
        {"dictation", {"DictationSettingsSection"}},
        {"calls", {"CallNotesSettingsSection", "CallTranscriptSettingsSection"}},
        {"displays", {"DisplaysSettingsView"}},
        {"updates", {"UpdatesSettingsView"}},
    };
    QSet<QString> placed;
    for (const SettingsPane pane : presenter->panes()) {
        const QString name = toString(pane);
        // Selecting comes before the lookup because a pane's view is made when it is first
        // selected.
        presenter->setSelection(pane);
        QQuickItem* page = find(*presenter, qPrintable(QStringLiteral("page_") + name));
        ASSERT_NE(page, nullptr) << name.toStdString();
        EXPECT_TRUE(page->isVisible()) << name.toStdString();
        const auto wanted = expected.find(name);
        ASSERT_NE(wanted, expected.end()) << "a pane without expected sections: " << name.toStdString();
        // The lists are joined into one string each, so a failure prints both orders in full.
        EXPECT_EQ(sectionsOf(page).join(u", "), wanted->second.join(u", ")) << name.toStdString();
        collectSectionTypes(page, placed);
    }
    EXPECT_TRUE(presenter->viewErrors().isEmpty()) << presenter->viewErrors().toStdString();

    // Every settings section the app's areas have compiled in is placed in some pane.
    QDirIterator files(QStringLiteral(":/Orbly/App"), QDirIterator::Subdirectories);
    QStringList unplaced;
    while (files.hasNext()) {
        // next() moves the iterator, and fileInfo() below then describes the same entry, so the
        // two cannot be swapped. For "FocusSettingsSection.qml" the base name is
        // "FocusSettingsSection", the form typeName gives for a live item.
        const QString type = QFileInfo(files.next()).completeBaseName();
        // The bare SettingsView ends in one of the suffixes without being a feature's section, so
        // it is left out here.
        if (files.fileInfo().suffix() == QLatin1String("qml") && isFeatureSectionType(type) &&
            type != QLatin1String("SettingsView") && !placed.contains(type)) {
            unplaced << type;
        }
    }
    EXPECT_EQ(unplaced.join(u", "), QString());

    // The placed now-playing section edits the store through the window's model.
    presenter->setSelection(SettingsPane::general);
    QQuickItem* anyApp = find(*presenter, "anyAppToggle");
    ASSERT_NE(anyApp, nullptr);
    // Both must be the same object: a section with a model of its own could look right and still
    // miss changes made through the presenter.
    EXPECT_EQ(find(*presenter, "nowPlayingSection")->property("model").value<QObject*>(),
              static_cast<QObject*>(presenter->nowPlaying()));
    // The value is written to the store and not to the toggle, so what is checked is that a change
    // in the store reaches the item on screen.
    settings.setValue(QStringLiteral("nowPlayingAnyApp"), false);
    EXPECT_FALSE(anyApp->property("checked").toBool());
    qputenv("HOME", savedHome);
}

// A closed window is only hidden until its views are released: each time it appears, the
// login item is read again, so a change made outside the app shows up.
TEST_F(SettingsWindowTest, EachShowRereadsLaunchAtLogin) {
    auto presenter = makePresenter();
    // Ahead of time the views are only compiled.
    presenter->prepare();
    // Preparing must not make a window. The login status is changed after it, so a value read
    // while preparing would be out of date by the first show.
    EXPECT_EQ(presenter->window(), nullptr);
    login.current = platform::LoginItem::Status::enabled;
    presenter->show();
    // This pointer is used again after the close and the second show. It stays valid because the
    // views are kept for 60 seconds, and the same item changing its state shows that show read the
    // status again without making a new view.
    QQuickItem* toggle = find(*presenter, "launchAtLoginToggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->property("checked").toBool());

    presenter->window()->close();
    login.current = platform::LoginItem::Status::notRegistered;
    presenter->show();
    EXPECT_FALSE(toggle->property("checked").toBool());
}

// A closed window keeps its views a while, then releases them; the models stay, and the
// window made on the next show has the tab and the frame the user left.
TEST_F(SettingsWindowTest, AClosedWindowReleasesItsViewsAndComesBackAsItWas) {
    // Even with a delay of zero the release waits for the event loop. It is pending right after
    // close, and a show before events run takes it back.
    auto presenter = makePresenter(nullptr, std::chrono::milliseconds(0));
    presenter->show();
    presenter->setSelectionName(QStringLiteral("activities"));
    // A QPointer turns null when the window is destroyed, which is how the test sees the release.
    // A raw pointer would dangle after it.
    QPointer<QQuickWindow> first = presenter->window();
    ASSERT_NE(first, nullptr);
    // The models' addresses are kept so that the checks after the release can tell the same
    // objects from equal new ones.
    GeneralSettingsModel* general = presenter->general();
    QObject* activities = presenter->activities();

    // Shown again before the release: the same window.
    first->close();
    EXPECT_TRUE(presenter->releasePending());
    presenter->show();
    EXPECT_FALSE(presenter->releasePending());
    EXPECT_EQ(presenter->window(), first.data());

    first->setGeometry(QRect(40, 30, 640, 500));
    first->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000));
    EXPECT_EQ(presenter->window(), nullptr);
    EXPECT_EQ(settingsWindows(), 0);
    // Waited for separately, as the memory may be returned a little after the window is gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return memoryReturns == 1; }, 5000));
    EXPECT_EQ(presenter->general(), general);
    // The frame is stored as x, y, width and height separated by spaces. It has to be in the store
    // by now, since the window that knew it no longer exists.
    EXPECT_EQ(settings.stringValue(WindowFrameAutosave::key(QStringLiteral("OrblySettings"))),
              QStringLiteral("40 30 640 500"));

    presenter->show();
    ASSERT_NE(presenter->window(), nullptr);
    EXPECT_TRUE(presenter->viewErrors().isEmpty()) << presenter->viewErrors().toStdString();
    EXPECT_EQ(presenter->general(), general);
    EXPECT_EQ(presenter->activities(), activities);
    EXPECT_EQ(presenter->selection(), SettingsPane::activities);
    EXPECT_TRUE(find(*presenter, "page_activities")->property("visible").toBool());
    // The new view must be bound to the model that outlived the old one, or settings shown in it
    // would come from somewhere else.
    EXPECT_EQ(find(*presenter, "activitiesSettings")->property("model").value<QObject*>(), activities);
    EXPECT_EQ(presenter->window()->geometry(), QRect(40, 30, 640, 500));
    EXPECT_EQ(settingsWindows(), 1);
}

TEST_F(SettingsWindowTest, ARelaunchRestoresTheFrameTheUserLeft) {
    {
        auto presenter = makePresenter();
        presenter->show();
        presenter->window()->setGeometry(QRect(60, 50, 700, 540));
        presenter->window()->close();
    }
    EXPECT_EQ(settings.stringValue(WindowFrameAutosave::key(QStringLiteral("OrblySettings"))),
              QStringLiteral("60 50 700 540"));
    // A new presenter over the same store: all it can know about the earlier window is the stored
    // string.
    auto relaunched = makePresenter();
    relaunched->show();
    EXPECT_EQ(relaunched->window()->geometry(), QRect(60, 50, 700, 540));

    // A frame on a display that is gone, or one below the minimum, does not trap the window.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // No part of this frame lies on the screen, so the window has to come back centred, as on a
    // first show with nothing stored.
    settings.setValue(WindowFrameAutosave::key(QStringLiteral("OrblySettings")), QStringLiteral("9000 9000 700 540"));
    auto elsewhere = makePresenter();
    elsewhere->show();
    EXPECT_EQ(elsewhere->window()->geometry().center(), QRect(area.center() - QPoint(300, 310), QSize(600, 620)).center());
    settings.setValue(WindowFrameAutosave::key(QStringLiteral("OrblySettings")), QStringLiteral("10 10 200 100"));
    auto small = makePresenter();
    small->show();
    // The position is usable and kept; the size of 200 by 100 is raised to the minimum of 520 by
    // 440.
    EXPECT_EQ(small->window()->geometry(), QRect(10, 10, 520, 440));
}

}  // namespace
}  // namespace orbly::test
