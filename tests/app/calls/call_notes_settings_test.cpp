// The Call Notes settings section: its model over an in-memory store and a real notes
// folder, and the Calls pane of the real settings window offscreen.
#include "app/calls/call_notes_settings_model.h"
#include "app/settings/settings_window_presenter.h"
#include "kit/calls/call_notes_preferences.h"
#include "tests/app/settings/settings_fixture.h"
#include "tests/support/temp_dir.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace orbly::test {
namespace {

namespace fs = std::filesystem;

// Checks the call-notes settings twice: first the section's model alone, then the Calls pane of
// the real window. In the first part a test calls the model and reads back the in-memory store or
// the files in a temporary folder. In the second, changes go in through the store, the model or
// emitted control signals, and the visible items or the store are checked afterwards. The model
// holds its own copy of the excluded apps from the moment it is made, so a stored list has to be
// in place before make(), whereas the plain values are read from the store as they change.
class CallNotesSettings : public ::testing::Test {
protected:
    // Defaults are registered before a model exists, so a test that stores nothing still reads the
    // values a fresh installation would.
    CallNotesSettings() { settings.registerDefaults(CallNotesPreferences::registrationDefaults()); }

    // Builds the section over the fixture's store and temporary folder. Opening the folder only
    // records the path, so no file manager starts. Another call destroys the model made before,
    // and references to it end there.
    CallNotesSettingsModel& make(bool soundServer = true) {
        CallNotesSettingsModel::Environment environment;
        environment.settings = &settings;
        environment.store = CallNoteStore::standard(folder.path());
        environment.soundServer = soundServer;
        environment.captureNote = QStringLiteral("Screen sharing shows these windows on this desktop.");
        environment.openFolder = [this](const QString& path) { opened.append(path); };
        environment.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        model = std::make_unique<CallNotesSettingsModel>(std::move(environment));
        return *model;
    }
    QStringList stored() const {
        return settings.stringArrayValue(CallNotesPreferences::excludedAppsKey).value_or(QStringList{"<none>"});
    }
    static QStringList names(const QVariantList& entries) {
        QStringList list;
        for (const QVariant& entry : entries) {
            list.append(entry.toMap().value(QStringLiteral("name")).toString());
        }
        return list;
    }

    // The model keeps a pointer to this store. It is declared first and so destroyed after the
    // model.
    MemorySettingsStore settings;
    orbly::testing::TempDir folder;
    QStringList opened;
    std::unique_ptr<CallNotesSettingsModel> model;
};

TEST_F(CallNotesSettings, AddableAppsAreSortedByNameAndOfferedOnce) {
    auto& section = make();
    QStringList shown;
    // Names are checked and not identifiers, since one app may have several identifiers and the
    // user sees only the name.
    QSet<QString> seen;
    for (const auto& app : section.addableApps()) {
        EXPECT_FALSE(seen.contains(app.name)) << app.name.toStdString();
        seen.insert(app.name);
        shown.append(app.name);
    }
    QStringList sorted = shown;
    // The expected order ignores case. No two names are equal at this point, so the sort has a
    // single possible result.
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(shown, sorted);
    // Of two identifiers with one name, the lower one is offered.
    for (const auto& app : section.addableApps()) {
        if (app.name == u"Microsoft Teams") {
            EXPECT_EQ(app.id, QStringLiteral("com.microsoft.teams"));
        }
    }
    // The loop above passes when Teams is absent and also for an empty list. This line makes sure
    // that there are apps at all.
    EXPECT_TRUE(shown.contains(QStringLiteral("Zoom")));
}

TEST_F(CallNotesSettings, ExcludingTeamsStoresBothIdentifiersAndEitherRemovesBoth) {
    auto& section = make();
    // One identifier goes in and both with the name Microsoft Teams are stored. Otherwise calls
    // under the second identifier would still be detected after the user excluded the app by name.
    section.addExcludedApp(QStringLiteral("com.microsoft.teams"));
    EXPECT_EQ(stored(), (QStringList{"com.microsoft.teams", "com.microsoft.teams2"}));
    EXPECT_EQ(names(section.excludedEntries()), (QStringList{"Microsoft Teams", "Microsoft Teams"}));
    EXPECT_FALSE(names(section.addableEntries()).contains(QStringLiteral("Microsoft Teams")));

    // The removal uses the other identifier of the pair, which shows that either one takes both
    // out and makes the app addable again.
    section.removeExcludedApp(QStringLiteral("com.microsoft.teams2"));
    EXPECT_EQ(stored(), QStringList());
    // The key stays, holding an empty list.
    EXPECT_TRUE(settings.hasStoredValue(CallNotesPreferences::excludedAppsKey));
    EXPECT_TRUE(names(section.addableEntries()).contains(QStringLiteral("Microsoft Teams")));
}

TEST_F(CallNotesSettings, AnUnknownIdentifierIsShownByItselfAndKept) {
    // The list is stored before make() because the section reads it on construction.
    settings.setValue(CallNotesPreferences::excludedAppsKey, QStringList{"org.example.caller"});
    auto& section = make();
    EXPECT_EQ(names(section.excludedEntries()), (QStringList{"org.example.caller"}));
    // Saving writes the whole list, so an identifier the section has no name for must survive both
    // the adding and the removing of another app.
    section.addExcludedApp(QStringLiteral("us.zoom.xos"));
    EXPECT_EQ(stored(), (QStringList{"org.example.caller", "us.zoom.xos"}));
    section.removeExcludedApp(QStringLiteral("us.zoom.xos"));
    EXPECT_EQ(stored(), (QStringList{"org.example.caller"}));
    section.removeExcludedApp(QStringLiteral("org.example.caller"));
    EXPECT_EQ(stored(), QStringList());
}

TEST_F(CallNotesSettings, TheListIsReadOnceWhenTheSectionIsMade) {
    auto& section = make();
    // This write comes after the section was made, so the section does not see it.
    settings.setValue(CallNotesPreferences::excludedAppsKey, QStringList{"us.zoom.xos"});
    EXPECT_TRUE(section.excludedEntries().isEmpty());
    // Its next save writes what it holds.
    section.addExcludedApp(QStringLiteral("com.apple.FaceTime"));
    EXPECT_EQ(stored(), (QStringList{"avconferenced", "com.apple.FaceTime"}));
}

TEST_F(CallNotesSettings, DeleteAllRemovesOnlyTheNotes) {
    auto& section = make();
    const fs::path notes = folder.path() / "Orbly" / "Call Notes";
    // Also creates the folders above it. The path is the one the standard store uses below its
    // root, so the files are where the section looks for notes.
    fs::create_directories(notes / "Transcripts");
    for (const char* name : {"a.md", "b.md", "prompter.txt", "Transcripts/t.md"}) {
        // The stream is a temporary and closes at the end of the statement, so each file is
        // complete on disk before the deletion.
        std::ofstream(notes / name) << "x";
    }
    // Only the .md files directly in the folder go. The prompter's text is kept for its extension
    // and the transcript for its subfolder, although it ends in .md as well.
    section.deleteAllNotes();
    EXPECT_FALSE(fs::exists(notes / "a.md"));
    EXPECT_FALSE(fs::exists(notes / "b.md"));
    EXPECT_TRUE(fs::exists(notes / "prompter.txt"));
    EXPECT_TRUE(fs::exists(notes / "Transcripts" / "t.md"));

    section.showFolder();
    EXPECT_EQ(opened, QStringList{QString::fromStdString(notes.string())});
}

TEST_F(CallNotesSettings, ControlsWriteTheirTypesAndTheStepperStopsAtItsEnds) {
    auto& section = make();
    // The spy is attached before the first change, so its count covers all four calls to set().
    QSignalSpy changed(&section, &CallNotesSettingsModel::valuesChanged);
    // The value arrives as text, as from a picker, and must be stored as a 64-bit integer. Kept as
    // a string it would fail the type check below.
    section.set(QStringLiteral("callNotes.retentionDays"), QStringLiteral("30"));
    section.set(QStringLiteral("callNotes.opacity"), 0.65);
    section.set(QStringLiteral("callNotes.detect"), false);
    section.set(QStringLiteral("callNotes.pinned"), true);
    EXPECT_EQ(settings.value(QStringLiteral("callNotes.retentionDays")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(settings.integerValue(QStringLiteral("callNotes.retentionDays")), 30);
    EXPECT_DOUBLE_EQ(settings.doubleValue(QStringLiteral("callNotes.opacity")), 0.65);
    EXPECT_FALSE(section.values().value(QStringLiteral("callNotes.detect")).toBool());
    // Not one of the section's keys.
    EXPECT_FALSE(settings.hasStoredValue(QStringLiteral("callNotes.pinned")));
    // Three of the four calls count: the key that is not the section's is neither stored nor
    // announced.
    EXPECT_EQ(changed.count(), 3);

    struct Step {
        qlonglong from;
        bool up;
        qlonglong to;
    };
    // A step is 10 and the range is 80 to 220. From 140 up gives 150, and from 90 down gives 80.
    // At the ends nothing moves, and 215 up is cut to 220 instead of reaching 225.
    for (const Step& step : {Step{140, true, 150}, Step{220, true, 220}, Step{80, false, 80}, Step{90, false, 80},
                             Step{215, true, 220}}) {
        // The starting speed is written straight to the store, so the stepper has to read the
        // current value there and not one it kept from the step before.
        settings.setValue(CallNotesPreferences::prompterWPMKey, step.from);
        section.stepWPMValue(step.up);
        EXPECT_EQ(settings.integerValue(CallNotesPreferences::prompterWPMKey), step.to) << step.from;
    }
    EXPECT_EQ(section.wpmText(140), QStringLiteral("140 wpm"));
}

TEST_F(CallNotesSettings, LinuxTexts) {
    // The first model is used only inside this statement, because the make() below replaces it.
    EXPECT_EQ(make(false).detectionNote(),
              QStringLiteral("Automatic detection needs PulseAudio or PipeWire. You can still start call notes by hand."));
    auto& section = make(true);
    // With a sound server there is nothing to explain, so the note is empty.
    EXPECT_EQ(section.detectionNote(), QString());
    EXPECT_EQ(section.captureSymbol(), QStringLiteral("eye"));
    // The capture text is the note from the environment, passed through unchanged.
    EXPECT_EQ(section.captureText(), QStringLiteral("Screen sharing shows these windows on this desktop."));
    EXPECT_EQ(section.captureFootnote(), QString());
}

// The Calls pane of the real settings window.
class CallsPane : public GeneralSettingsFixture {
protected:
    void SetUp() override {
        GeneralSettingsFixture::SetUp();
        settings.registerDefaults(CallNotesPreferences::registrationDefaults());
        corvana::prepareEngine(engine);
        SettingsWindowPresenter::Environment env;
        env.engine = &engine;
        env.settings = &settings;
        env.loginItem = &login;
        env.installedApps = &apps;
        env.keyboard = &layout;
        env.hotKeys = &center;
        env.shield = &shield;
        // The presenter receives a function and not a finished model. Whoever calls it owns the
        // new section, while the store behind it stays with the fixture.
        env.sections[QStringLiteral("callNotes")] = [this]() -> std::unique_ptr<QObject> {
            CallNotesSettingsModel::Environment section;
            section.settings = &settings;
            section.store = CallNoteStore::standard(folder.path());
            // With no sound server the detection note has text, and the pane can be checked for
            // showing it.
            section.soundServer = false;
            section.captureNote = shield.settingNote();
            return std::make_unique<CallNotesSettingsModel>(std::move(section));
        };
        presenter = std::make_unique<SettingsWindowPresenter>(std::move(env));
        presenter->show();
        ASSERT_TRUE(presenter->viewErrors().isEmpty()) << presenter->viewErrors().toStdString();
        presenter->setSelection(SettingsPane::calls);
        ASSERT_TRUE(QTest::qWaitFor([this] { return shown("callNotesSettingsSection"); }));
    }
    // Searches the window's visual tree depth first and gives the first item with that name, or
    // null. Popups are not items of this tree, so a dialog has to be found another way.
    QQuickItem* find(const char* name) {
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
        return walk(presenter->window()->contentItem());
    }
    // Being enabled is inherited in Qt Quick, so a row also counts as disabled when one of its
    // parents is. A missing item counts as disabled too.
    bool enabled(const char* name) {
        QQuickItem* item = find(name);
        return item && item->isEnabled();
    }
    // As with enabled(), a missing item simply gives false, which makes this fit for waiting on
    // items that are created later.
    bool shown(const char* name) {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }

    // These outlive the presenter, which is declared last and destroyed first. Its window must be
    // gone before the engine and the fakes it uses.
    platform::FakeLoginItem login;
    QQmlEngine engine;
    orbly::testing::TempDir folder;
    std::unique_ptr<SettingsWindowPresenter> presenter;
};

TEST_F(CallsPane, TheCallsTabSitsInTabOrderWithTheSection) {
    std::vector<SettingsPane> panes = presenter->panes();
    EXPECT_EQ(panes, (std::vector<SettingsPane>{SettingsPane::general, SettingsPane::jars, SettingsPane::activities,
                                                SettingsPane::calls}));
    ASSERT_TRUE(shown("callNotesSettingsSection"));
    // The section on screen has to be bound to the very object the presenter hands out, as other
    // tests change that object and expect the pane to follow.
    EXPECT_EQ(find("callNotesSettingsSection")->property("model").value<QObject*>(), presenter->calls());
    EXPECT_TRUE(shown("detectionNote"));
    EXPECT_EQ(find("captureSymbol")->property("name").toString(), QStringLiteral("eye"));
    // The long capture note wraps inside its card: the rows beside it keep the card's width.
    QQuickItem* section = find("callNotesSettingsSection");
    for (const char* name : {"deleteAllButton", "templatePicker", "retentionPicker", "captureText"}) {
        QQuickItem* item = find(name);
        ASSERT_TRUE(item) << name;
        // Maps the right edge of each item into the section's coordinates. A note that did not
        // wrap would widen its card and push these edges past the section's width.
        EXPECT_LE(item->mapToItem(section, QPointF(item->width(), 0)).x(), section->width()) << name;
    }
}

TEST_F(CallsPane, DetectOffDisablesThreeRows) {
    // All four start enabled. This also proves that the items exist, without which the check for
    // disabled rows below would pass on a misspelled name.
    for (const char* name : {"autoShowPicker", "useCalendarToggle", "excludedRow", "hideAfterCallToggle"}) {
        EXPECT_TRUE(enabled(name)) << name;
    }
    // The change goes into the store and not through a control, so the pane has to notice it. That
    // may take a turn of the event loop, hence the wait.
    settings.setValue(QStringLiteral("callNotes.detect"), false);
    const char* const dependent[] = {"autoShowPicker", "useCalendarToggle", "excludedRow"};
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::ranges::none_of(dependent, [&](const char* name) { return enabled(name); }); }));
    // The wait can only say that some row stayed enabled. Checking each again names the one that
    // did.
    for (const char* name : dependent) {
        EXPECT_FALSE(enabled(name)) << name;
    }
    EXPECT_TRUE(enabled("hideAfterCallToggle"));
    EXPECT_TRUE(enabled("accessibilityRow") || !find("accessibilityRow")->isVisible());
}

TEST_F(CallsPane, ExcludedAppsShowAsButtonsAndNoneWhenEmpty) {
    // Collects the texts of the visible buttons in the order they stand in the item tree. The
    // function has to be a std::function because it calls itself.
    const auto buttons = [this] {
        QStringList names;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->objectName() == u"excludedApp" && item->isVisible()) {
                names.append(item->property("text").toString());
            }
            for (QQuickItem* child : item->childItems()) {
                walk(child);
            }
        };
        walk(presenter->window()->contentItem());
        return names;
    };
    EXPECT_TRUE(shown("excludedNone"));
    auto* section = qobject_cast<CallNotesSettingsModel*>(presenter->calls());
    ASSERT_TRUE(section);
    // One identifier is added and two buttons appear, both named Microsoft Teams, since both
    // identifiers are excluded together.
    section->addExcludedApp(QStringLiteral("com.microsoft.teams2"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return buttons().size() == 2; }));
    EXPECT_EQ(buttons(), (QStringList{"Microsoft Teams", "Microsoft Teams"}));
    EXPECT_FALSE(shown("excludedNone"));
    QQuickItem* first = find("excludedApp");
    ASSERT_TRUE(first);
    // Clicking one of the two must remove both, so the wait is for no buttons at all.
    QMetaObject::invokeMethod(first, "clicked");
    EXPECT_TRUE(QTest::qWaitFor([&] { return buttons().isEmpty(); }));
    EXPECT_TRUE(shown("excludedNone"));
    // The stored value is optional, and it equals an empty list only when a list is really there.
    // A missing one would fail.
    EXPECT_EQ(settings.stringArrayValue(CallNotesPreferences::excludedAppsKey), QStringList());
}

TEST_F(CallsPane, CustomTemplateEditorOnlyForCustomAndTheSlidersSteps) {
    EXPECT_FALSE(shown("customTemplateEditor"));
    settings.setValue(QStringLiteral("callNotes.template"), QStringLiteral("custom"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return shown("customTemplateEditor"); }));
    EXPECT_TRUE(shown("customTemplateFootnote"));
    // The custom text is stored while its editor is open, then another template is chosen. Hiding
    // the editor must not clear the text, or switching back would lose it.
    settings.setValue(QStringLiteral("callNotes.customTemplate"), QStringLiteral("# {title}"));
    settings.setValue(QStringLiteral("callNotes.template"), QStringLiteral("blank"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !shown("customTemplateEditor"); }));
    EXPECT_EQ(settings.stringValue(QStringLiteral("callNotes.customTemplate")), QStringLiteral("# {title}"));

    QQuickItem* opacity = find("opacitySlider");
    QQuickItem* size = find("textSizeSlider");
    ASSERT_TRUE(opacity && size);
    EXPECT_DOUBLE_EQ(opacity->property("from").toDouble(), 0.6);
    EXPECT_DOUBLE_EQ(opacity->property("to").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(opacity->property("stepSize").toDouble(), 0.05);
    EXPECT_DOUBLE_EQ(size->property("from").toDouble(), 24);
    EXPECT_DOUBLE_EQ(size->property("to").toDouble(), 40);
    EXPECT_DOUBLE_EQ(size->property("stepSize").toDouble(), 2);
    // Moving a slider writes its key.
    QMetaObject::invokeMethod(size, "increase");
    QMetaObject::invokeMethod(size, "moved");
    EXPECT_DOUBLE_EQ(settings.doubleValue(QStringLiteral("callNotes.prompter.fontSize")), 32);
}

TEST_F(CallsPane, DeleteAllAsksFirstAndCancelDeletesNothing) {
    const fs::path notes = folder.path() / "Orbly" / "Call Notes";
    fs::create_directories(notes);
    std::ofstream(notes / "a.md") << "x";
    QObject* dialog = nullptr;
    // The dialog is a popup, which find() cannot see because it walks items only. This search goes
    // through the QObject children instead.
    for (QObject* object : presenter->window()->contentItem()->findChildren<QObject*>()) {
        if (object->objectName() == u"deleteAllDialog") {
            dialog = object;
        }
    }
    ASSERT_TRUE(dialog);
    const auto visible = [dialog] { return dialog->property("visible").toBool(); };
    QMetaObject::invokeMethod(find("deleteAllButton"), "clicked");
    EXPECT_TRUE(QTest::qWaitFor(visible));
    // Cancel: the dialog closes (once its fade is over) and the notes stay.
    QMetaObject::invokeMethod(dialog, "reject");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !visible(); }));
    // Checked only after the dialog has closed, so a deletion started by the closing itself would
    // also be caught.
    EXPECT_TRUE(fs::exists(notes / "a.md"));

    QMetaObject::invokeMethod(find("deleteAllButton"), "clicked");
    ASSERT_TRUE(QTest::qWaitFor(visible));
    QObject* confirm = nullptr;
    // The button is looked up below the dialog once it is open, and clicking it is the only step
    // in this test that may delete the file.
    for (QObject* object : dialog->findChildren<QObject*>()) {
        if (object->objectName() == u"confirmDeleteButton") {
            confirm = object;
        }
    }
    ASSERT_TRUE(confirm);
    QMetaObject::invokeMethod(confirm, "clicked");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fs::exists(notes / "a.md"); }));
}

}  // namespace
}  // namespace orbly::test
