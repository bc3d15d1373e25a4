/*
 * Tests editing the personal dictionary, first on the editor model alone and then through its QML
 * view with real mouse and key events. open() starts the library, stores the starting words and
 * builds the editor over them. Tests act on the editor and check the words in the library, while
 * the typed fields, selection, search and footer message are read from the editor. Two optional
 * paths stand in for the file panels and are set before an import or export.
 */
#include "app/compose/app_qml_types.h"
#include "app/dictation/dictation_library_texts.h"
#include "app/dictation/dictionary_editor_model.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/dictation/dictionary_import.h"
#include "tests/app/dictation/dictation_library_fixture.h"
#include "tests/support/qml_test_helper.h"

#include <QQuickItem>
#include <QSignalSpy>

#include <fstream>

namespace orbly::testing {
namespace {

// The editor asks for the paths through lambdas, so a test can change them after open(). An empty
// path stands for a cancelled panel.
struct EditorFixture : LibraryFixture {
    std::unique_ptr<DictionaryEditorModel> editor;
    std::optional<std::filesystem::path> importFile;
    std::optional<std::filesystem::path> exportFile;

    // start() has to come first, because the library and the clock are dereferenced right after
    // it. The words are stored before the editor exists, so it opens on a filled dictionary.
    void open(const PersonalDictionary& words = {}) {
        start();
        if (!words.entries.isEmpty()) {
            library->storeDictionary(words);
        }
        editor = std::make_unique<DictionaryEditorModel>(DictionaryEditorModel::Environment{
            *library, *clock, [this] { return importFile; }, [this] { return exportFile; }});
    }
    // Sets both fields even when no heard form is given, so text left by a refused add cannot slip
    // into the next one.
    void add(const QString& written, const QString& heard = {}) {
        editor->setWritten(written);
        editor->setHeard(heard);
        editor->addWord();
    }
    // The word must be in the dictionary, since the lookup result is dereferenced at once. Ids are
    // random, so tests have to fetch them this way; enabled() has the same condition.
    QString idOf(const char* written) const {
        return QString::fromStdString(library->dictionary().lookup(QString::fromUtf8(written))->id.toString());
    }
    bool enabled(const char* written) const { return library->dictionary().lookup(QString::fromUtf8(written))->isEnabled; }
    // The entries share one date, so the order the tests expect cannot come from their dates, but
    // has to come from the order of adding.
    static PersonalDictionary words(std::initializer_list<const char*> list) {
        PersonalDictionary dictionary;
        for (const char* word : list) {
            dictionary.add(DictionaryEntry(Uuid::random(), QString::fromUtf8(word), {}, true, kLibraryNow));
        }
        return dictionary;
    }
};

TEST_F(EditorFixture, AddingWordsMergesKnownOnesAndReportsTheRest) {
    open();
    EXPECT_TRUE(editor->empty());
    EXPECT_EQ(editor->countText(), QStringLiteral("Words: 0"));
    QSignalSpy focus(editor.get(), &DictionaryEditorModel::focusWrittenRequested);

    // Spaces only: nothing happens, not even the focus.
    editor->setWritten(QStringLiteral("   \t"));
    EXPECT_FALSE(editor->canAdd());
    editor->addWord();
    EXPECT_EQ(focus.count(), 0);
    EXPECT_TRUE(editor->empty());

    // The written form loses its outer spaces. The heard text is split at commas, each part is
    // trimmed and the blank one dropped, so three parts give two spoken forms.
    add(QStringLiteral("  Kubernetes "), QStringLiteral("cube, , kubernetties"));
    EXPECT_FALSE(editor->empty());
    EXPECT_EQ(library->dictionary().entries[0].spokenForms, (QStringList{"cube", "kubernetties"}));
    EXPECT_EQ(editor->written(), QString());
    EXPECT_EQ(editor->heard(), QString());

    // The same spelling with no heard form brings nothing new, so it is refused and the text stays
    // in the field for correction.
    add(QStringLiteral("Kubernetes"));
    EXPECT_EQ(editor->status(), QStringLiteral("That word is already in the dictionary"));
    EXPECT_EQ(editor->written(), QStringLiteral("Kubernetes"));

    // Other capitals merge and clear the message.
    add(QStringLiteral("KUBERNETES"));
    EXPECT_EQ(editor->status(), QString());
    EXPECT_EQ(editor->written(), QString());
    EXPECT_EQ(library->dictionary().entries.size(), 1);
    // The merge keeps the single entry but takes over the newly typed capitals.
    EXPECT_EQ(library->dictionary().entries[0].written, QStringLiteral("KUBERNETES"));
    // Three adds with text asked for the focus, the refused one included; the blank one did not.
    EXPECT_EQ(focus.count(), 3);
}

TEST_F(EditorFixture, AFullDictionaryRefusesNewWordsButMergesHeardForms) {
    PersonalDictionary full;
    // The numbered words are all different, so the dictionary holds exactly maxEntries entries and
    // the next new word is one too many.
    for (int i = 0; i < PersonalDictionary::maxEntries; ++i) {
        full.entries.append(DictionaryEntry(Uuid::random(), QStringLiteral("word%1").arg(i), {}, true, kLibraryNow));
    }
    open(full);
    add(QStringLiteral("one more"));
    EXPECT_EQ(editor->status(), QStringLiteral("The dictionary is full"));
    EXPECT_EQ(editor->written(), QStringLiteral("one more"));
    // word7 exists already, so this adds a spoken form without a new entry and the limit does not
    // apply. Success also clears the earlier message.
    add(QStringLiteral("word7"), QStringLiteral("word seven"));
    EXPECT_EQ(editor->status(), QString());
    EXPECT_EQ(library->dictionary().lookup(u"word7")->spokenForms, QStringList{QStringLiteral("word seven")});
}

// The comparison ignores capitals, so "john" collides with "John". The sheet closes even though
// the edit is refused, so its pointer must not be used after commit(); the old word stays and the
// footer carries the reason.
TEST_F(EditorFixture, AnEditOntoAnotherWordIsRefusedWithTheMessage) {
    open(words({"John", "Kube"}));
    editor->startEditing(idOf("Kube"));
    ASSERT_NE(editor->entrySheet(), nullptr);
    editor->entrySheet()->setWritten(QStringLiteral("john"));
    editor->entrySheet()->commit();
    EXPECT_EQ(editor->entrySheet(), nullptr);
    EXPECT_TRUE(library->dictionary().lookup(u"Kube"));
    EXPECT_EQ(editor->status(), QStringLiteral("That word is already in the dictionary"));
}

// A click on a selected row acts on the whole selection; a click on another row acts on that row
// alone. One switched-off word among the three makes the title "Turn On".
TEST_F(EditorFixture, TheMenuActsOnTheSelectionOrTheClickedRow) {
    open(words({"one", "two", "three", "four"}));
    editor->setEnabled(idOf("two"), false);
    editor->setSelection({idOf("one"), idOf("two"), idOf("three")});

    auto menu = editor->menuFor(idOf("one"));
    EXPECT_EQ(menu[QStringLiteral("ids")].toStringList().size(), 3);
    EXPECT_FALSE(menu[QStringLiteral("edit")].toBool());
    EXPECT_EQ(menu[QStringLiteral("toggleTitle")].toString(), QStringLiteral("Turn On"));
    // The ids and the state go back just as the menu gave them. With allEnabled false each word is
    // switched on, not flipped, so "one" and "three" stay on while "two" joins them.
    editor->toggleEnabled(menu[QStringLiteral("ids")].toStringList(), menu[QStringLiteral("allEnabled")].toBool());
    EXPECT_TRUE(enabled("one") && enabled("two") && enabled("three"));
    EXPECT_EQ(editor->menuFor(idOf("one"))[QStringLiteral("toggleTitle")].toString(), QStringLiteral("Turn Off"));

    menu = editor->menuFor(idOf("four"));
    EXPECT_EQ(menu[QStringLiteral("ids")].toStringList(), QStringList{idOf("four")});
    EXPECT_TRUE(menu[QStringLiteral("edit")].toBool());
    // An empty id means no row, and gives an empty list even while three words are selected.
    EXPECT_TRUE(editor->menuFor(QString())[QStringLiteral("ids")].toStringList().isEmpty());

    // "Delete" outside the selection: that row only, the selection stays.
    editor->deleteIDs(menu[QStringLiteral("ids")].toStringList());
    EXPECT_FALSE(library->dictionary().lookup(u"four"));
    EXPECT_EQ(editor->selection().size(), 3);
    // The Delete key: the whole selection.
    editor->deleteSelection();
    EXPECT_TRUE(library->dictionary().entries.isEmpty());
    EXPECT_TRUE(editor->selection().isEmpty());
}

TEST_F(EditorFixture, TheCountIgnoresTheSearchAndTheConflictGivesWayToAStatus) {
    PersonalDictionary dictionary = words({"Kube", "Jon"});
    // The heard form "jon" matches the written word "Jon" apart from its capital, which is the
    // conflict expected below.
    dictionary.add(DictionaryEntry(Uuid::random(), u"John", {QStringLiteral("jon")}, true, kLibraryNow));
    open(dictionary);
    editor->setQuery(QStringLiteral("kub"));
    EXPECT_EQ(editor->rows().size(), 1);
    EXPECT_EQ(editor->countText(), QStringLiteral("Words: 3"));
    EXPECT_EQ(editor->conflict(), QStringLiteral("“jon” is both heard and written"));
    // This add is refused, and its message takes the place of the conflict. Adding "New" then
    // succeeds, clears the message and lets the conflict show again.
    add(QStringLiteral("Kube"));
    EXPECT_EQ(editor->conflict(), QString());
    add(QStringLiteral("New"));
    EXPECT_EQ(editor->conflict(), QStringLiteral("“jon” is both heard and written"));
    // The search stays: the new word is hidden.
    EXPECT_EQ(editor->rows().size(), 1);
}

// The steps build on each other: the exported file is imported again later, and the last check
// relies on the message left by the failed export.
TEST_F(EditorFixture, ImportAndExportReportInTheFooter) {
    open(words({"Kube", "John"}));
    editor->setEnabled(idOf("Kube"), false);
    exportFile = folder / "Orbly Dictionary.csv";
    editor->exportWords();
    EXPECT_EQ(editor->status(), QString());
    std::ifstream in(*exportFile);
    const std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(csv, "written,spoken as,enabled\nJohn,,yes\nKube,,no\n");

    // Nothing new: the counts still show, with the skipped lines.
    importFile = folder / "again.csv";
    // The temporary stream closes at the end of this statement, so the file is fully written
    // before the import reads it. The extra line has an empty first field and is the one skipped;
    // the two known words count as neither added nor updated.
    std::ofstream(*importFile) << csv << ",no written form\n";
    editor->importWords();
    EXPECT_EQ(editor->status(), QStringLiteral("Added 0, updated 0, skipped 1"));

    // Into a dictionary without them, the words come back as they were: Kube switched off.
    editor->deleteIDs({idOf("Kube"), idOf("John")});
    ASSERT_TRUE(editor->empty());
    importFile = exportFile;
    editor->importWords();
    EXPECT_EQ(editor->status(), QStringLiteral("Added 2, updated 0, skipped 0"));
    EXPECT_FALSE(enabled("Kube"));
    EXPECT_TRUE(enabled("John"));

    importFile = folder / "missing.txt";
    editor->importWords();
    EXPECT_EQ(editor->status(), QStringLiteral("Couldn't read that file"));

    // The parent folder does not exist, so the file cannot be created there.
    exportFile = folder / "no folder" / "words.csv";
    editor->exportWords();
    EXPECT_EQ(editor->status(), QStringLiteral("Couldn't save the file"));

    // A cancelled panel changes nothing.
    importFile.reset();
    editor->importWords();
    // The text is still the one from the failed export, which shows that cancelling neither clears
    // nor replaces the status.
    EXPECT_EQ(editor->status(), QStringLiteral("Couldn't save the file"));
}

// The view is the root item, so the model passed to loadData is set directly as its property.
const QByteArray editorWrapper = R"(
import QtQuick
import Orbly.App
PersonalDictionaryView { width: 460; height: 520 }
)";

TEST_F(EditorFixture, TheWindowShowsTheEmptyStateUntilTheFirstWord) {
    open();
    // Declared after open(), so the view goes away at the end of the test, before the fixture's
    // editor that it shows.
    test::QmlFixture view;
    registerAppQmlTypes();
    registerDictationLibraryQmlTypes();
    corvana::prepareEngine(view.engine());
    ASSERT_TRUE(view.loadData(editorWrapper, {{QStringLiteral("model"), QVariant::fromValue<QObject*>(editor.get())}}))
        << view.errors().toStdString();
    view.settle(20);
    // Treats an item that was not created like one that is hidden, so the checks hold whichever
    // way the view leaves it out.
    const auto shows = [&](const char* name) {
        QQuickItem* item = view.findItem(QString::fromLatin1(name));
        return item && item->isVisible();
    };
    EXPECT_TRUE(shows("dictionaryEmpty"));
    EXPECT_FALSE(shows("dictionarySearch"));
    EXPECT_FALSE(view.findItem(QStringLiteral("dictionaryExport"))->isEnabled());
    // The word field is still empty, so there is nothing to add.
    EXPECT_FALSE(view.findItem(QStringLiteral("dictionaryAdd"))->isEnabled());
    EXPECT_EQ(view.findItem(QStringLiteral("dictionaryCount"))->property("text").toString(), QStringLiteral("Words: 0"));

    add(QStringLiteral("Kubernetes"));
    view.settle(20);
    EXPECT_FALSE(shows("dictionaryEmpty"));
    EXPECT_TRUE(shows("dictionarySearch"));
    EXPECT_TRUE(view.findItem(QStringLiteral("dictionaryExport"))->isEnabled());
    // After an add the focus belongs in the word field again, so that the next word can be typed
    // straight away.
    EXPECT_TRUE(view.findItem(QStringLiteral("dictionaryWordField"))->hasActiveFocus());

    add(QStringLiteral("Kubernetes"));
    view.settle(20);
    EXPECT_TRUE(shows("dictionaryStatus"));
    EXPECT_EQ(view.findItem(QStringLiteral("dictionaryStatus"))->property("text").toString(),
              QStringLiteral("That word is already in the dictionary"));
}

// Goes through the view what the menu test does on the model: select three of four rows, switch
// them on from the menu, then delete them with the key.
TEST_F(EditorFixture, TheWindowsMenuOffersTurnOnForAMixedSelectionAndTheDeleteKeyDeletesIt) {
    open(words({"one", "two", "three", "four"}));
    editor->setEnabled(idOf("two"), false);
    test::QmlFixture view;
    registerAppQmlTypes();
    registerDictationLibraryQmlTypes();
    corvana::prepareEngine(view.engine());
    ASSERT_TRUE(view.loadData(editorWrapper, {{QStringLiteral("model"), QVariant::fromValue<QObject*>(editor.get())}}))
        << view.errors().toStdString();
    view.settle(20);
    QList<QQuickItem*> rows;
    // Collects the rows depth first over the visual children. The count is asserted afterwards
    // because the clicks below index into the list.
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
        for (QQuickItem* child : at->childItems()) {
            if (child->objectName() == QLatin1String("dictionaryRow")) {
                rows << child;
            }
            walk(child);
        }
    };
    walk(view.window()->contentItem());
    ASSERT_EQ(rows.size(), 4);
    // Mouse events need window coordinates, so the middle of the item is mapped to the scene and
    // rounded to a whole point.
    const auto centre = [](QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    };
    // Rows are newest first: four, three, two, one. Select three of them, "two" among them.
    QTest::mouseClick(view.window(), Qt::LeftButton, {}, centre(rows[1]));
    // The plain click before this starts the selection at rows[1]; the Control clicks add rows[2]
    // and rows[3], so "three", "two" and "one" are selected and "four" is left out.
    QTest::mouseClick(view.window(), Qt::LeftButton, Qt::ControlModifier, centre(rows[2]));
    QTest::mouseClick(view.window(), Qt::LeftButton, Qt::ControlModifier, centre(rows[3]));
    view.settle(20);
    ASSERT_EQ(editor->selection().size(), 3);

    // The click lands on "two", which is already selected. It must keep the selection of three, or
    // the menu would offer Edit and concern one word.
    QTest::mouseClick(view.window(), Qt::RightButton, {}, centre(rows[2]));
    view.settle(50);
    QQuickItem* toggle = view.findItem(QStringLiteral("dictionaryMenuToggle"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isVisible());
    EXPECT_EQ(toggle->property("text").toString(), QStringLiteral("Turn On"));
    EXPECT_FALSE(view.findItem(QStringLiteral("dictionaryMenuEdit"))->isVisible());
    QTest::mouseClick(view.window(), Qt::LeftButton, {}, centre(toggle));
    view.settle(20);
    EXPECT_TRUE(enabled("one") && enabled("two") && enabled("three"));

    // The selection has to survive the menu action, and the key must reach the view again once the
    // menu is done. What remains is "four", the row that was not selected.
    QTest::keyClick(view.window(), Qt::Key_Delete);
    view.settle(20);
    ASSERT_EQ(library->dictionary().entries.size(), 1);
    EXPECT_TRUE(library->dictionary().lookup(u"four"));
}

}  // namespace
}  // namespace orbly::testing
