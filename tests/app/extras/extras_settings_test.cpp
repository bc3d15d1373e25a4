// The extras' settings: the section's values over the settings store, the snippet list
// and its sheet over a real store file, and the section's view offscreen.
#include "app/extras/extras_settings_model.h"
#include "app/extras/extras_snippet_list_model.h"
#include "app/extras/extras_snippet_store.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/extras/extras_defaults.h"
#include "kit/foundation/settings_store.h"
#include "tests/app/settings/fake_permission_probes_fixture.h"
#include "tests/support/qml_test_helper.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

#include <filesystem>
#include <functional>

namespace orbly {
namespace {

namespace fs = std::filesystem;

// Checks the settings of the extras at three levels: the values a model reads and writes in a
// settings store, the snippet list with its editing sheet over a file in a temporary folder, and
// the QML section bound to both. One shared struct builds the store, the list and the model for
// the model tests and the view tests alike. View tests prepare stored values before loading the
// section when they need a given start, or change the model afterwards and look at which items
// show.
const QUrl kSection(QStringLiteral("qrc:/Orbly/App/extras/qml/ExtrasSettingsSection.qml"));

// Each object built here refers to those built before it, so the order in the constructor and the
// order of the members matter: members are destroyed in reverse, the model first and the folder
// last.
struct SettingsFixture {
    SettingsFixture() {
        // Comes before the models so that they find default values for keys nobody has set.
        settings.registerDefaults(ExtrasDefaults::registrationDefaults());
        ExtrasSnippetStore::Environment env;
        env.file = fs::path(dir.path().toStdString()) / "Orbly" / "snippets.json";
        env.settings = &settings;
        store = std::make_unique<ExtrasSnippetStore>(std::move(env));
        list = std::make_unique<ExtrasSnippetListModel>(*store, [this] { ++beeps; });
        // The availability of the translator is asked through a function, so a test can flip the
        // flag after the model is built.
        model = std::make_unique<ExtrasSettingsModel>(settings, [this] { return translator; }, list.get());
    }
    // Replaces the library with snippets named "0", "1" and so on. The load comes first because
    // the store loads once; done later, it could put other snippets over these.
    void fill(int count) {
        QList<Snippet> snippets;
        for (int i = 0; i < count; ++i) {
            snippets.append(Snippet(Uuid::random(), QString::number(i), u"", u"body"));
        }
        store->load();
        store->setLibrary(SnippetLibrary(snippets));
    }
    // Reads the store rather than the list model, so a change that stayed in the list alone would
    // show up as a failure.
    QStringList names() const {
        QStringList found;
        for (const Snippet& snippet : store->library().snippets) {
            found.append(snippet.name);
        }
        return found;
    }

    QTemporaryDir dir;
    MemorySettingsStore settings;
    bool translator = true;
    // Counts the calls the list makes when it refuses a snippet.
    int beeps = 0;
    std::unique_ptr<ExtrasSnippetStore> store;
    std::unique_ptr<ExtrasSnippetListModel> list;
    std::unique_ptr<ExtrasSettingsModel> model;
};

class ExtrasSettingsModelTest : public ::testing::Test, public SettingsFixture {};

TEST_F(ExtrasSettingsModelTest, PickersSelectOnlyWhatTheirListsHold) {
    EXPECT_EQ(model->targetIndex(), 0);
    EXPECT_EQ(model->targetItems()[0].toMap()[u"text"_qs], u"System language"_qs);
    EXPECT_EQ(model->targetItems().size(), 22);
    EXPECT_EQ(model->formatIndex(), 0);
    const struct {
        const QString* key;
        const char* stored;
        // A function rather than a number, because the index must be read after the row's value
        // has been stored.
        std::function<int()> index;
        int expected;
    } cases[] = {
        {&ExtrasDefaults::translateTargetKey, "de", [this] { return model->targetIndex(); }, 2},
        {&ExtrasDefaults::translateTargetKey, "xx-unknown", [this] { return model->targetIndex(); }, -1},
        {&ExtrasDefaults::colorPickerFormatKey, "hsl", [this] { return model->formatIndex(); }, 2},
        {&ExtrasDefaults::colorPickerFormatKey, "cmyk", [this] { return model->formatIndex(); }, -1},
    };
    // A stored value that the list does not hold gives index -1 and is not overwritten:
    // "xx-unknown" stays in the settings although no entry matches it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        settings.setValue(*c.key, QString::fromLatin1(c.stored));
        EXPECT_EQ(c.index(), c.expected);
        // Shown as stored, until the user picks.
        EXPECT_EQ(settings.stringValue(*c.key), QString::fromLatin1(c.stored));
    }
    // The last target stored above is "xx-unknown", at index -1. Picking the empty value leads
    // back to entry 0, the system language.
    model->setTarget(QString());
    EXPECT_EQ(model->targetIndex(), 0);
}

TEST_F(ExtrasSettingsModelTest, SwitchesWriteTheirKeysAndOptionsSurviveThem) {
    EXPECT_FALSE(model->snippetsOn());
    EXPECT_TRUE(model->pasteSnippets());
    model->setPasteSnippets(false);
    model->setSnippetsOn(true);
    // Switching the tool off and on again must not reset its option: pasting, turned off above, is
    // still off at the end.
    model->setSnippetsOn(false);
    model->setSnippetsOn(true);
    // The keys are spelled out here, so renaming one, which would lose the user's stored choice,
    // fails the test.
    EXPECT_EQ(settings.value(u"extras.snippets.enabled"_qs), QVariant(true));
    EXPECT_FALSE(model->pasteSnippets());
    model->setColorOn(true);
    EXPECT_EQ(settings.value(u"extras.colorPicker.enabled"_qs), QVariant(true));
    EXPECT_EQ(model->translateDescription(), u"Translate copied text on this computer with apertium."_qs);
    translator = false;
    EXPECT_EQ(model->translateDescription(), u"Needs apertium."_qs);
}

TEST_F(ExtrasSettingsModelTest, TheSheetSavesNormalisedSnippetsAndAFullLibraryRefusesNewOnes) {
    list->shown();
    ASSERT_EQ(list->count(), 2);  // the starter snippets
    // Adding only opens the sheet. A blank body cannot be saved, and trying leaves the sheet open
    // with the library unchanged.
    list->add();
    ASSERT_TRUE(list->isEditing());
    EXPECT_FALSE(list->canSave(u" \n "_qs));
    list->save(u"ignored"_qs, u""_qs, u" \n "_qs);
    EXPECT_TRUE(list->isEditing());
    // The name is cut from 70 to 60 characters and "My Key" becomes "mykey". The new snippet goes
    // to the end, index 2 after the two starters, and the file is written without a separate save
    // call.
    list->save(QString(70, u'n'), u"My Key"_qs, u"x"_qs);
    EXPECT_FALSE(list->isEditing());
    ASSERT_EQ(list->count(), 3);
    const Snippet saved = store->library().snippets[2];
    EXPECT_EQ(saved.name, QString(60, u'n'));
    EXPECT_EQ(saved.keyword, u"mykey"_qs);
    EXPECT_TRUE(fs::exists(fs::path(dir.path().toStdString()) / "Orbly" / "snippets.json"));

    // The library holds at most 100: 99 plus one still fits, then adding is refused with a single
    // beep and no sheet stays open.
    fill(99);
    EXPECT_TRUE(list->canAdd());
    list->add();
    list->save(u"hundredth"_qs, u""_qs, u"x"_qs);
    EXPECT_EQ(list->count(), 100);
    EXPECT_FALSE(list->canAdd());
    list->add();
    list->save(u"too many"_qs, u""_qs, u"x"_qs);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(list->count(), 100);
    EXPECT_FALSE(list->isEditing());
    // Editing one of a full library replaces it.
    list->edit(0);
    EXPECT_EQ(list->editName(), u"0"_qs);
    // Replacing needs no free place, so a full library accepts it and the beep count stays at 1.
    list->save(u"edited"_qs, u""_qs, u"x"_qs);
    EXPECT_EQ(store->library().snippets[0].name, u"edited"_qs);
    EXPECT_EQ(beeps, 1);
}

TEST_F(ExtrasSettingsModelTest, DeletingAndDraggingChangeTheLibraryInPlace) {
    fill(4);
    // The second number is a gap counted before the snippet is taken out: moving 0 to gap 3 puts
    // it between 2 and 3, at index 2. Removing index 1 then drops "2".
    list->move(0, 3);
    EXPECT_EQ(names(), (QStringList{u"1"_qs, u"2"_qs, u"0"_qs, u"3"_qs}));
    list->remove(1);
    EXPECT_EQ(names(), (QStringList{u"1"_qs, u"0"_qs, u"3"_qs}));
    ExtrasSnippetStore::Environment env;
    env.file = fs::path(dir.path().toStdString()) / "Orbly" / "snippets.json";
    // A second store on the same file sees just what was written. Equal libraries mean that the
    // move and the removal both reached the file.
    auto reread = std::make_unique<ExtrasSnippetStore>(std::move(env));
    reread->load();
    EXPECT_EQ(reread->library(), store->library());
}

// The section offscreen, with a permission centre over fake probes.
class ExtrasSettingsViewTest : public ::testing::Test, public SettingsFixture {
protected:
    // The engine is prepared before the section is loaded into it. Values a test wants present
    // from the start go into the settings before this call.
    void load() {
        corvana::prepareEngine(fixture.engine());
        ASSERT_TRUE(fixture.load(kSection, {{QStringLiteral("model"), QVariant::fromValue<QObject*>(model.get())},
                                            {QStringLiteral("permissions"), QVariant::fromValue<QObject*>(&center)},
                                            {QStringLiteral("width"), 560}}))
            << fixture.errors().toStdString();
        fixture.window()->resize(600, 1200);
        fixture.settle(20);
    }
    // An item that was never created and one that is hidden, itself or through a parent, both
    // count as not shown.
    bool shown(const char* name) {
        fixture.settle(0);
        QQuickItem* item = fixture.findItem(QString::fromLatin1(name));
        return item && item->isVisible();
    }
    // Returns the names in the order of this array, whatever the order of switching, so expected
    // lists have to follow it.
    QStringList visibleOptions() {
        const char* names[] = {"targetPicker", "useSelectionToggle", "translateAccessibilityRow", "formatPicker",
                               "pasteToggle", "snippetsAccessibilityRow", "snippetListLoader"};
        QStringList found;
        for (const char* name : names) {
            if (shown(name)) {
                found.append(QString::fromLatin1(name));
            }
        }
        return found;
    }

    test::FakeProbes probes;
    // Declared after the probes it is built from and before the QML fixture, which is destroyed
    // first and so never outlives the objects its items refer to.
    PermissionCenter center{probes.probes, nullptr, probes.work()};
    test::QmlFixture fixture;
};

TEST_F(ExtrasSettingsViewTest, AtFirstOnlyTheSwitchesShow) {
    load();
    EXPECT_TRUE(visibleOptions().isEmpty()) << visibleOptions().join(u',').toStdString();
    for (const char* name : {"translateSwitch", "colorSwitch", "statsSwitch", "snippetsSwitch"}) {
        EXPECT_TRUE(shown(name)) << name;
    }
}

TEST_F(ExtrasSettingsViewTest, OptionsAndAccessibilityRowsFollowTheirSwitchesOnly) {
    load();
    model->setTranslateOn(true);
    model->setColorOn(true);
    EXPECT_EQ(visibleOptions(), (QStringList{u"targetPicker"_qs, u"useSelectionToggle"_qs, u"formatPicker"_qs}));
    // Using the selection adds the accessibility row of the translator. Snippets bring their own
    // row too, because pasting is on by default.
    model->setUseSelection(true);
    model->setSnippetsOn(true);
    const QStringList all{u"targetPicker"_qs,          u"useSelectionToggle"_qs, u"translateAccessibilityRow"_qs,
                          u"formatPicker"_qs,          u"pasteToggle"_qs,        u"snippetsAccessibilityRow"_qs,
                          u"snippetListLoader"_qs};
    EXPECT_EQ(visibleOptions(), all);
    // Whether Accessibility is there changes none of it.
    probes.accessibility->state = platform::AccessibilityBus::off;
    center.refresh();
    EXPECT_EQ(visibleOptions(), all);
    // Takes away the two accessibility rows and nothing else, since the tools themselves are still
    // on.
    model->setPasteSnippets(false);
    model->setUseSelection(false);
    EXPECT_EQ(visibleOptions(), (QStringList{u"targetPicker"_qs, u"useSelectionToggle"_qs, u"formatPicker"_qs,
                                              u"pasteToggle"_qs, u"snippetListLoader"_qs}));
}

TEST_F(ExtrasSettingsViewTest, WithoutApertiumTheTranslateSwitchIsDisabledAndExplains) {
    translator = false;
    // Stored as on before the section loads: the switch keeps showing that choice although it
    // cannot be used, and its options stay hidden.
    settings.setValue(enabledKey(ExtraTool::translate), true);
    load();
    QQuickItem* toggle = fixture.findItem(u"translateSwitch"_qs);
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_TRUE(toggle->property("checked").toBool());
    EXPECT_EQ(fixture.findItem(u"translateSwitchDescription"_qs)->property("text").toString(), u"Needs apertium."_qs);
    EXPECT_FALSE(shown("targetPicker"));
    EXPECT_FALSE(shown("useSelectionToggle"));
}

TEST_F(ExtrasSettingsViewTest, TheSnippetRowsShowTheLibraryAndTheSheetItsSnippet) {
    settings.setValue(enabledKey(ExtraTool::snippets), true);
    store->load();
    // With no name, the title comes from the body's first line that is not blank, trimmed. The
    // tags in it must appear as typed, hence the check for plain text.
    store->setLibrary(SnippetLibrary({Snippet(Uuid::random(), u"", u"Sig", u"\n  <b>Best</b>, Ann\nsecond line")}));
    load();
    QQuickItem* title = fixture.findItem(u"snippetTitle"_qs);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), u"<b>Best</b>, Ann"_qs);
    EXPECT_EQ(title->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(fixture.findItem(u"snippetKeyword"_qs)->property("text").toString(), u"sig"_qs);
    EXPECT_TRUE(fixture.findItem(u"addSnippet"_qs)->isEnabled());

    list->edit(0);
    fixture.settle(20);
    QObject* text = fixture.find(u"snippetText"_qs);
    ASSERT_TRUE(text);
    // The sheet gets the body untouched, with its leading newline and spaces, unlike the title in
    // the row.
    EXPECT_EQ(text->property("text").toString(), u"\n  <b>Best</b>, Ann\nsecond line"_qs);
    QObject* save = fixture.find(u"snippetSave"_qs);
    ASSERT_TRUE(save);
    EXPECT_TRUE(save->property("enabled").toBool());
    // Saving follows the text while it is edited: blanks alone disable the button.
    text->setProperty("text", u"  \n"_qs);
    fixture.settle(0);
    EXPECT_FALSE(save->property("enabled").toBool());
    list->cancel();
}

// What became of the file shows above the snippets: set aside, and a change not saved.
TEST_F(ExtrasSettingsViewTest, TheSnippetsSayWhatBecameOfTheirFile) {
    settings.setValue(enabledKey(ExtraTool::snippets), true);
    const fs::path file = fs::path(dir.path().toStdString()) / "Orbly" / "snippets.json";
    fs::create_directories(file.parent_path());
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before the section loads. No load of the store is called here; showing the section brings it
    // about.
    std::ofstream(file) << "not json";
    load();
    QQuickItem* notice = fixture.findItem(u"snippetNotice"_qs);
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->property("text").toString(),
              u"snippets.json could not be read and was set aside as snippets.unreadable.json."_qs);
    EXPECT_EQ(notice->property("textFormat").toInt(), int(Qt::PlainText));

    // A folder where the file goes: the new snippet stays in the list, said unsaved.
    fs::create_directories(file);
    list->add();
    list->save(u"Sig"_qs, u"sig"_qs, u"Best, Ann"_qs);
    fixture.settle(20);
    EXPECT_EQ(list->count(), 1);
    EXPECT_TRUE(notice->property("text").toString().contains(u"Snippets can't be saved ("_qs))
        << notice->property("text").toString().toStdString();
}

}  // namespace
}  // namespace orbly
