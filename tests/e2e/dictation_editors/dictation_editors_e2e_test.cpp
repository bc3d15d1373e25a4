// The rules section and the dictionary editor end to end: the section hosted in a window
// over the file-backed settings in a temporary XDG_CONFIG_HOME and the desktop's own
// index of a temporary XDG_DATA_HOME; the editor over the real library's files.
#include "app/compose/app_qml_types.h"
#include "app/dictation/dictation_app_rules_section_model.h"
#include "app/dictation/dictation_library.h"
#include "app/dictation/dictionary_editor_model.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/dictation/dictation_override_store.h"
#include "kit/dictation/dictation_settings.h"
#include "kit/foundation/clock.h"
#include "platform/observers/app_identity.h"
#include "platform/observers/workspace.h"
#include "platform/settings/file_settings_store.h"
#include "tests/support/desktop_entry_fixture.h"
#include "tests/support/record_streams.h"

#include <QApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace orbly {
namespace {

bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    return testing::waitTurning(done, ms);
}

// Walks the visual tree depth first, a parent before its descendants. It goes on below a match, so
// nested matches are found too; `under` itself is not tested.
QList<QQuickItem*> itemsNamed(QQuickItem* under, const QString& name) {
    QList<QQuickItem*> found;
    for (QQuickItem* child : under->childItems()) {
        if (child->objectName() == name) {
            found << child;
        }
        found << itemsNamed(child, name);
    }
    return found;
}

// The first match in tree order that is really on view. In Qt Quick isVisible() is false when an
// ancestor is hidden, and the width test passes over items not laid out yet. Gives nullptr when
// none qualifies, so callers can poll with it.
QQuickItem* shown(QQuickView& view, const QString& name) {
    for (QQuickItem* item : itemsNamed(view.contentItem(), name)) {
        if (item->isVisible() && item->width() > 0) {
            return item;
        }
    }
    return nullptr;
}

// Clicks the item's centre: an unscaled 100 by 40 item at scene position (20, 10) is hit at (70,
// 30). The null check ends this helper only, so the calling test carries on after that failure.
void click(QQuickView& view, QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&view, Qt::LeftButton, {}, at.toPoint());
}

// What the settings file holds now, read as a new start of the app would.
std::optional<QVariant> storedOnDisk(const std::filesystem::path& file, const QString& key) {
    platform::FileSettingsStore store(file);
    return store.storedValue(key);
}

// googletest builds a new fixture for each test, so each gets a folder of its own. The variables
// must point into it before a test makes a store or an index, and the folder outlives the locals
// of the test body.
class DictationEditorsE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        qputenv("XDG_CONFIG_HOME", folder.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toUtf8());
        // No system applications: the list is the test's own.
        qputenv("XDG_DATA_DIRS", folder.filePath(QStringLiteral("system")).toUtf8());
        registerAppQmlTypes();
    }

    QTemporaryDir folder;
};

TEST_F(DictationEditorsE2E, ARuleAddedForAnInstalledAppIsWrittenAndRemovingItRemovesTheKey) {
    testing::MarkerDesktopEntry firefox(folder.filePath(QStringLiteral("data")), QStringLiteral("firefox-esr"),
                                        QStringLiteral("Firefox ESR"));
    platform::FileSettingsStore settings(platform::FileSettingsStore::defaultPath());
    // Stops the test before it writes anything if the default path lies outside the temporary
    // folder.
    ASSERT_EQ(settings.path().string(), folder.filePath(QStringLiteral("config/Orbly/settings.json")).toStdString());
    platform::FakeWorkspace workspace;
    platform::AppIdentityResolver installed;
    // Declared after the objects in its environment and before the view, so on the way out the
    // view goes first, then the section, then those objects.
    DictationAppRulesSectionModel section(DictationAppRulesSectionModel::Environment{settings, workspace, installed});

    QQmlEngine engine;
    corvana::prepareEngine(engine);
    QQuickView view(&engine, nullptr);
    // Initial properties take effect when the root object is created, so they have to come before
    // setSource.
    view.setInitialProperties({{QStringLiteral("section"), QVariant::fromValue<QObject*>(&section)}});
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl(QStringLiteral("qrc:/Orbly/App/dictation/qml/DictationAppRulesSection.qml")));
    ASSERT_TRUE(view.errors().isEmpty()) << view.errors().first().toString().toStdString();
    view.resize(520, 640);
    view.show();
    ASSERT_TRUE(waitFor([&view] { return view.isExposed(); }));

    click(view, shown(view, QStringLiteral("appRulesAddApp")));
    // sheet() is null until the click opens it, and its list may still be loading then, so both
    // are awaited before apps() is read.
    ASSERT_TRUE(waitFor([&section] { return section.sheet() && !section.sheet()->loading(); }));
    // The index of the temporary folders: the one entry.
    ASSERT_EQ(section.sheet()->apps().size(), 1u);
    ASSERT_TRUE(waitFor([&view] { return shown(view, QStringLiteral("addRuleAppRow")) != nullptr; }));
    // Counts hidden rows as well, unlike shown(), so a second delegate can't go unnoticed.
    const auto rows = itemsNamed(view.contentItem(), QStringLiteral("addRuleAppRow"));
    ASSERT_EQ(rows.size(), 1);
    click(view, rows.first());
    // The desktop entry was made as firefox-esr, yet the selection is org.mozilla.firefox; that id
    // is also the key looked for in the settings file below.
    ASSERT_TRUE(waitFor([&section] { return section.sheet()->selection() == QStringLiteral("org.mozilla.firefox"); }));
    section.sheet()->setMode(1);  // Formal
    ASSERT_TRUE(waitFor([&view] {
        QQuickItem* add = shown(view, QStringLiteral("addRuleAdd"));
        return add && add->isEnabled();
    }));
    click(view, shown(view, QStringLiteral("addRuleAdd")));
    ASSERT_TRUE(waitFor([&section] { return section.sheet() == nullptr; }));

    const std::filesystem::path file = settings.path();
    ASSERT_TRUE(waitFor([&file] {
        const auto stored = storedOnDisk(file, DictationOverrideStore::modeOverridesKey);
        return stored && stored->toString().contains(QStringLiteral("\"org.mozilla.firefox\":\"formal\""));
    })) << "settings.json holds no style for the app";
    ASSERT_TRUE(waitFor([&view] { return shown(view, QStringLiteral("appRuleTitle")) != nullptr; }));
    EXPECT_EQ(shown(view, QStringLiteral("appRuleTitle"))->property("text").toString(), QStringLiteral("Firefox ESR"));

    click(view, shown(view, QStringLiteral("appRuleRemove")));
    // Waits for the value to be absent, not merely empty: a map stored as "{}" would still count
    // as present.
    ASSERT_TRUE(waitFor([&file] { return !storedOnDisk(file, DictationOverrideStore::modeOverridesKey); }))
        << "the key stayed";
    EXPECT_TRUE(waitFor([&view] { return shown(view, QStringLiteral("appRulesEmpty")) != nullptr; }));
}

TEST_F(DictationEditorsE2E, AnExportedListImportedIntoAnEmptyDictionaryGivesTheSameWords) {
    platform::FileSettingsStore settings(platform::FileSettingsStore::defaultPath());
    settings.registerDefaults(DictationSettings::registrationDefaults());
    // Both libraries share one settings store and differ only in their data folder, which is what
    // lets the second start with no words.
    const auto makeLibrary = [&settings](const QString& data) {
        return std::make_unique<DictationLibrary>(
            DictationLibrary::Environment{settings, DictationLibraryFiles::standard(data.toStdString()),
                                          SystemClock::shared(), mainThreadTimerScheduler()});
    };
    // Flattens a dictionary to text without the entry ids, so the comparison rests on words,
    // spoken forms, the on/off state and order. A switched-off "=SUM" with the spoken form "sum"
    // becomes "=SUM <- sum (off)".
    const auto words = [](const PersonalDictionary& dictionary) {
        QStringList list;
        for (const DictionaryEntry& entry : dictionary.entries) {
            list << entry.written + QStringLiteral(" <- ") + entry.spokenForms.join(QLatin1Char('|')) +
                        (entry.isEnabled ? QString() : QStringLiteral(" (off)"));
        }
        return list;
    };
    const std::filesystem::path exported = folder.filePath(QStringLiteral("Orbly Dictionary.csv")).toStdString();

    auto first = makeLibrary(folder.filePath(QStringLiteral("first")));
    DictionaryEditorModel editor(DictionaryEditorModel::Environment{
        *first, *SystemClock::shared(), {}, [&exported] { return std::optional(exported); }});
    // The second word has a comma, quotes and a non-ASCII letter but no spoken form; the third
    // opens with "=", which spreadsheets take for a formula. All three must come back from the CSV
    // unchanged.
    for (const auto& [written, heard] : {std::pair{"Kubernetes", "cube, kubernetties"}, std::pair{"Zoë, \"the\" cat", ""},
                                         std::pair{"=SUM", "sum"}}) {
        editor.setWritten(QString::fromUtf8(written));
        editor.setHeard(QString::fromUtf8(heard));
        editor.addWord();
    }
    // Done before the export, so the file has to carry the off state.
    editor.setEnabled(QString::fromStdString(first->dictionary().entries[0].id.toString()), false);
    editor.exportWords();
    ASSERT_EQ(editor.status(), QString());

    auto second = makeLibrary(folder.filePath(QStringLiteral("second")));
    ASSERT_TRUE(second->dictionary().entries.isEmpty());
    DictionaryEditorModel importer(DictionaryEditorModel::Environment{
        *second, *SystemClock::shared(), [&exported] { return std::optional(exported); }, {}});
    importer.importWords();
    EXPECT_EQ(importer.status(), QStringLiteral("Added 3, updated 0, skipped 0"));
    // The word switched off stays off.
    EXPECT_EQ(words(second->dictionary()), words(first->dictionary()));
}

}  // namespace
}  // namespace orbly

int main(int argc, char** argv) {
    // Nothing here takes the keyboard or the pointer of a display.
    qunsetenv("DISPLAY");
    // Qt picks its platform plugin while QApplication is constructed, so these variables must be
    // set before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    // Otherwise closing the first test's view, the last window, could quit the application while a
    // later wait needs its event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
