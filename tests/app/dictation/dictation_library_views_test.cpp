/*
 * Loads the history view and the dictionary row in QML and checks them together with their models,
 * then checks the windows and the dictionary editor without loading views. In the view tests, a
 * click or key goes through a real window into the view model, which changes the library, and the
 * view has to show the result after settle(). Items are found by objectName, so those names tie
 * the QML to these tests. QML types have to be registered and the engine prepared before a view is
 * loaded.
 */
#include "app/compose/app_qml_types.h"
#include "app/dictation/dictation_history_view_model.h"
#include "app/dictation/dictation_library_texts.h"
#include "app/dictation/dictation_library_windows.h"
#include "app/dictation/dictionary_editor_model.h"
#include "app/shell/capture_shield.h"
#include "platform/panel/panel_window_system.h"
#include "corvana/ui/corvana_qml_api.h"
#include "app/dictation/dictionary_entry_sheet_model.h"
#include "platform/clipboard/system_clipboard.h"
#include "tests/app/dictation/dictation_library_fixture.h"
#include "tests/support/plain_text_check.h"
#include "tests/support/qml_test_helper.h"

#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTest>

namespace orbly::testing {
namespace {

// The fixed size gives the view a layout of its own, which the clicks below need to find their
// targets.
const QByteArray historyWrapper = R"(
import QtQuick
import Orbly.App
DictationHistoryView { width: 480; height: 560 }
)";

struct HistoryViewFixture : LibraryFixture {
    platform::FakeSystemClipboard clipboard;
    std::unique_ptr<DictationHistoryViewModel> model;
    // Declared after the model, so the view is destroyed first; the library in the base class
    // outlives both.
    test::QmlFixture view;

    // With `on` false the entries are ignored and history keeps its default, which is off.
    void open(const QList<DictationHistoryEntry>& entries, bool on = true) {
        if (on) {
            historyOn();
            seed(entries);
        }
        // After seeding, so the library finds the entries in the file when it starts.
        start();
        DictationHistoryViewModel::Environment environment{*library, settings, clipboard, clock, {}};
        // Fixed, so that day labels do not depend on the time zone of the machine running the
        // tests.
        environment.timeZone = QTimeZone::utc();
        model = std::make_unique<DictationHistoryViewModel>(std::move(environment));
        // The wrapper imports Orbly.App, so its types have to be known before loadData() compiles
        // it.
        registerAppQmlTypes();
        registerDictationLibraryQmlTypes();
        corvana::prepareEngine(view.engine());
        ASSERT_TRUE(view.loadData(historyWrapper, {{QStringLiteral("model"), QVariant::fromValue<QObject*>(model.get())}}))
            << view.errors().toStdString();
        view.settle(20);
    }
    QQuickItem* item(const QString& name) const { return view.findItem(name); }
    // An item that does not exist counts as not shown, so checks for absence hold whether the QML
    // hides an item or does not create it.
    bool shows(const QString& name) const {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    // Every item under the root with that objectName, in the visual tree.
    QList<QQuickItem*> all(const QString& name) const {
        QList<QQuickItem*> found;
        // A std::function and not a plain lambda, because the walk calls itself. It lists a
        // parent's match before those inside it.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            for (QQuickItem* child : at->childItems()) {
                if (child->objectName() == name) {
                    found << child;
                }
                walk(child);
            }
        };
        walk(view.window()->contentItem());
        return found;
    }
    void click(QQuickItem* target) {
        // A failed assertion leaves only this helper; the test that called it goes on to its own
        // checks.
        ASSERT_NE(target, nullptr);
        // Mouse events take window coordinates, so the item's centre is mapped to the scene first.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, centre.toPoint());
        view.settle(20);
    }
};

TEST_F(HistoryViewFixture, TurnOnHistorySwitchesFromTheOffStateInPlace) {
    open({}, false);
    EXPECT_TRUE(shows(QStringLiteral("historyOff")));
    EXPECT_FALSE(shows(QStringLiteral("historyKeptFor")));
    click(item(QStringLiteral("turnOnHistory")));
    EXPECT_FALSE(shows(QStringLiteral("historyOff")));
    EXPECT_TRUE(shows(QStringLiteral("historyEmpty")));
    // open() skipped historyOn() here, so the seven days were not set by the test.
    EXPECT_EQ(item(QStringLiteral("historyKeptFor"))->property("text").toString(), QStringLiteral("Kept for: 7 days"));
    EXPECT_FALSE(item(QStringLiteral("historyDeleteAll"))->isEnabled());
}

TEST_F(HistoryViewFixture, ListsDaysAsPlainTextAndEmptiesAfterTheLastDelete) {
    // The markup sits in the text and in the app name, and MARK tags both, so the plain text check
    // can find them in the view.
    open({historyEntry(kLibraryNow - 60, QStringLiteral("<b>bold</b> MARK"), QStringLiteral("<i>App</i> MARK")),
          historyEntry(kLibraryNow - 2 * kDay, QStringLiteral("older"))});
    EXPECT_TRUE(shows(QStringLiteral("historyList")));
    QStringList labels;
    for (QQuickItem* label : all(QStringLiteral("historyDayLabel"))) {
        labels << label->property("text").toString();
    }
    // The clock stands at noon UTC on 4 March: a minute earlier is still the same day, two days
    // earlier is 2 March.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Today"), QStringLiteral("Mar 2, 2026")}));
    const test::PlainTextReport report = test::checkPlainText(view.root(), QStringLiteral("MARK"));
    // At least two, for the text and the app name; without this, a view showing neither would pass
    // with no faults.
    EXPECT_GE(report.texts, 2);
    EXPECT_TRUE(report.faults.isEmpty()) << report.faults.join(u'\n').toStdString();

    // The pointer over the second row gives it the hover.
    QQuickItem* second = all(QStringLiteral("historyRow"))[1];
    // Aimed near the left edge and halfway down the row, in window coordinates.
    QTest::mouseMove(view.window(), second->mapToScene(QPointF(20, second->height() / 2)).toPoint());
    view.settle(20);
    // Rows follow the library's order, so the second row belongs to entry 1.
    EXPECT_EQ(model->hovered(), QString::fromStdString(library->history().entries[1].id.toString()));

    // Only the row button moves the checkmark.
    QList<QQuickItem*> copies = all(QStringLiteral("historyRowButton_copy"));
    ASSERT_EQ(copies.size(), 2);
    // The symbol before the click, so that the checkmark after it is known to come from the click.
    EXPECT_EQ(copies[1]->property("symbol").toString(), QStringLiteral("doc.on.doc"));
    click(copies[1]);
    EXPECT_EQ(copies[1]->property("symbol").toString(), QStringLiteral("checkmark"));
    EXPECT_EQ(clipboard.contents().string, QStringLiteral("older"));

    // The later entry goes first: deleting entry 0 before it would leave no entry 1 to look up.
    model->deleteEntry(QString::fromStdString(library->history().entries[1].id.toString()));
    model->deleteEntry(QString::fromStdString(library->history().entries[0].id.toString()));
    view.settle(20);
    EXPECT_TRUE(shows(QStringLiteral("historyEmpty")));
    EXPECT_FALSE(shows(QStringLiteral("historyList")));
    EXPECT_FALSE(item(QStringLiteral("historyDeleteAll"))->isEnabled());
}

TEST_F(HistoryViewFixture, TheCorrectionSheetOpensWithItsFieldsAndSaveFollowsTheWrittenField) {
    // The final text comes first and the raw one last, with no app between them.
    open({historyEntry(kLibraryNow, QStringLiteral("Send it to John."), std::nullopt, QStringLiteral("send it to jon"))});
    EXPECT_FALSE(shows(QStringLiteral("dictionaryEntrySheet")));
    model->addCorrection(QString::fromStdString(library->history().entries[0].id.toString()));
    view.settle(20);
    ASSERT_TRUE(shows(QStringLiteral("dictionaryEntrySheet")));
    EXPECT_EQ(item(QStringLiteral("sheetTitle"))->property("text").toString(), QStringLiteral("Add Correction"));
    // "send it to jon" and "Send it to John." differ in one real word; the capital S and the full
    // stop do not reach the fields.
    EXPECT_EQ(item(QStringLiteral("sheetWritten"))->property("text").toString(), QStringLiteral("John"));
    EXPECT_EQ(item(QStringLiteral("sheetHeard"))->property("text").toString(), QStringLiteral("jon"));
    EXPECT_TRUE(item(QStringLiteral("sheetSave"))->isEnabled());
    // Two spaces count as nothing written, so there is nothing to save.
    model->correctionSheet()->setWritten(QStringLiteral("  "));
    view.settle(0);
    EXPECT_FALSE(item(QStringLiteral("sheetSave"))->isEnabled());
    click(item(QStringLiteral("sheetCancel")));
    view.settle(20);
    EXPECT_FALSE(shows(QStringLiteral("dictionaryEntrySheet")));
    // Cancel closes the sheet without storing the suggested pair.
    EXPECT_TRUE(library->dictionary().entries.isEmpty());
}

TEST_F(HistoryViewFixture, DeleteAllAsksFirstAndEmptiesTheHistory) {
    open({historyEntry(kLibraryNow - 10, QStringLiteral("one")), historyEntry(kLibraryNow - 20, QStringLiteral("two"))});
    EXPECT_FALSE(shows(QStringLiteral("historyConfirmClear")));
    click(item(QStringLiteral("historyDeleteAll")));
    ASSERT_TRUE(shows(QStringLiteral("historyConfirmClear")));
    // Still both entries: the button only opens the question, and the deletion waits for the
    // second click.
    EXPECT_EQ(library->history().entries.size(), 2);
    click(item(QStringLiteral("historyConfirmDeleteAll")));
    EXPECT_FALSE(shows(QStringLiteral("historyConfirmClear")));
    EXPECT_TRUE(library->history().entries.isEmpty());
    EXPECT_TRUE(shows(QStringLiteral("historyEmpty")));
    library->waitForWrites();
    EXPECT_FALSE(std::filesystem::exists(files.historyURL()));
}

TEST_F(HistoryViewFixture, TypingSearchesAndACorrectionRequestEmptiesTheField) {
    open({historyEntry(kLibraryNow - 10, QStringLiteral("Send it to John."), std::nullopt, QStringLiteral("send it to jon")),
          historyEntry(kLibraryNow - 20, QStringLiteral("other words"))});
    QQuickItem* field = item(QStringLiteral("historySearch"));
    ASSERT_NE(field, nullptr);
    // Key events go to the item with focus in the window, so both the window and the field are
    // made active first.
    view.window()->requestActivate();
    field->forceActiveFocus();
    for (const QChar c : QStringLiteral("other")) {
        // One key at a time, as a user types, so the query has to follow the field through its own
        // change handling.
        QTest::keyClick(view.window(), c.toLatin1());
    }
    view.settle(20);
    EXPECT_EQ(model->query(), QStringLiteral("other"));
    // Only "other words" matches; the entry about John is filtered out.
    EXPECT_EQ(all(QStringLiteral("historyRow")).size(), 1);

    // Set on the library, as the windows do when shown with an id. The entry is the one the search
    // hides, so the field has to be emptied for its row to come back.
    library->setCorrectionRequest(library->history().entries[0].id);
    view.settle(20);
    EXPECT_EQ(field->property("text").toString(), QString());
    EXPECT_EQ(all(QStringLiteral("historyRow")).size(), 2);
    EXPECT_TRUE(shows(QStringLiteral("dictionaryEntrySheet")));
}

// --- The windows, without views ---

TEST_F(LibraryFixture, AHistoryShowWithAnIdSetsTheRequestAndOneWithoutKeepsIt) {
    start();
    int tracked = 0;
    platform::FakePanelWindowSystem panels;
    CaptureShield shield{settings, panels};
    DictationLibraryWindows::Environment environment{settings, nullptr, &shield, *library};
    // Counts calls, to show that tracking is asked for on each show of the history window and not
    // just on the first.
    environment.startTrackingOtherApps = [&tracked] { ++tracked; };
    DictationLibraryWindows windows(std::move(environment));
    const Uuid first = Uuid::random();
    const Uuid second = Uuid::random();
    windows.showHistoryWindow(first);
    // The address is kept to compare with the window shown after the close.
    QQuickView* made = &windows.historyWindow()->window();
    EXPECT_EQ(made->title(), QStringLiteral("Dictation History"));
    EXPECT_EQ(made->minimumSize(), QSize(420, 360));
    EXPECT_EQ(library->correctionRequest(), first);
    windows.showHistoryWindow(second);
    EXPECT_EQ(library->correctionRequest(), second);
    windows.showHistoryWindow();
    // A show without an id leaves the waiting request alone, so opening the window from elsewhere
    // does not lose a correction.
    EXPECT_EQ(library->correctionRequest(), second);
    EXPECT_EQ(tracked, 3);

    // Closed, then shown again: the same window.
    made->close();
    // Closing only hides the window, which is kept and shown again with its identity unchanged.
    windows.showHistoryWindow();
    EXPECT_EQ(&windows.historyWindow()->window(), made);
    EXPECT_TRUE(made->isVisible());

    windows.showDictionaryWindow();
    EXPECT_EQ(windows.dictionaryWindow()->window().title(), QStringLiteral("Personal Dictionary"));
    EXPECT_EQ(windows.dictionaryWindow()->window().size(), QSize(460, 520));
    // Only the history window is the shield's, once however often it shows.
    EXPECT_EQ(shield.windows(), QList<QWindow*>{made});
}

TEST_F(LibraryFixture, TheDictionaryWindowSwitchesAndEditsWordsThroughTheLibrary) {
    start();
    PersonalDictionary words;
    words.add(DictionaryEntry::heard(u"jon", u"John", kLibraryNow));
    words.add(DictionaryEntry::heard(u"cube", u"Kube", kLibraryNow));
    library->storeDictionary(words);
    DictionaryEditorModel model({*library, *clock});
    // Reads the model's rows anew on each call, so it sees the latest state. An unknown word gives
    // an empty map, whose values read as empty or false.
    const auto row = [&model](const QString& written) {
        for (const QVariant& row : model.rows()) {
            if (row.toMap()[QStringLiteral("written")].toString() == written) {
                return row.toMap();
            }
        }
        return QVariantMap();
    };
    // The id is kept because the written form changes below while the id goes on naming the same
    // word.
    const QString kube = row(QStringLiteral("Kube"))[QStringLiteral("id")].toString();
    model.setEnabled(kube, false);
    // Checked in the library and in the row: the model writes through and then shows what the
    // library holds.
    EXPECT_FALSE(library->dictionary().lookup(u"Kube")->isEnabled);
    EXPECT_FALSE(row(QStringLiteral("Kube"))[QStringLiteral("isEnabled")].toBool());

    model.startEditing(kube);
    auto* sheet = qobject_cast<DictionaryEntrySheetModel*>(model.sheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("Edit Word"));
    // Another word's written form: the library keeps what it had.
    sheet->setWritten(QStringLiteral("john"));
    // "john" collides with the stored "John", so case does not tell words apart. The commit closes
    // the sheet all the same, and the edit is dropped.
    sheet->commit();
    EXPECT_EQ(model.sheet(), nullptr);
    EXPECT_TRUE(library->dictionary().lookup(u"Kube"));

    model.startEditing(kube);
    // Fetched again: the commit cleared the sheet, so the earlier pointer is not used after it.
    sheet = qobject_cast<DictionaryEntrySheetModel*>(model.sheet());
    sheet->setWritten(QStringLiteral("Kubernetes"));
    sheet->commit();
    const auto edited = library->dictionary().lookup(u"Kubernetes");
    ASSERT_TRUE(edited);
    // The edit replaces the written form alone; the heard form and the switched-off state carry
    // over from "Kube".
    EXPECT_EQ(edited->spokenForms, QStringList{QStringLiteral("cube")});
    EXPECT_FALSE(edited->isEnabled);
    library->waitForWrites();
    EXPECT_EQ(files.loadDictionary(), library->dictionary());
}

// --- The dictionary row ---

const QByteArray rowWrapper = R"(
import QtQuick
import Orbly.App
DictionaryRow {
    width: 320
    property var asked: []
    onSetEnabled: function(value) { asked = asked.concat([value]) }
}
)";

TEST(DictionaryRowView, ASwitchedOffWordIsSecondaryAndItsClickOnlyAsksTheOwner) {
    test::QmlFixture view;
    registerAppQmlTypes();
        registerDictationLibraryQmlTypes();
    corvana::prepareEngine(view.engine());
    // Starts as a switched-off word without heard forms, the state the first checks need.
    ASSERT_TRUE(view.loadData(rowWrapper, {{QStringLiteral("written"), QStringLiteral("Kubernetes")},
                                            {QStringLiteral("spokenForms"), QStringList{}},
                                            {QStringLiteral("isEnabled"), false}}))
        << view.errors().toStdString();
    view.settle(20);
    QQuickItem* written = view.findItem(QStringLiteral("dictionaryRowWritten"));
    ASSERT_NE(written, nullptr);
    // Kept to compare with the colour once the word is on, so the test does not fix any colour
    // value.
    const QColor secondary = written->property("color").value<QColor>();
    // With no heard forms the line is hidden and does not show an empty list.
    EXPECT_FALSE(view.findItem(QStringLiteral("dictionaryRowHeard"))->isVisible());

    QQuickItem* check = view.findItem(QStringLiteral("dictionaryRowCheck"));
    const QPointF centre = check->mapToScene(QPointF(check->width() / 2, check->height() / 2));
    QTest::mouseClick(view.window(), Qt::LeftButton, {}, centre.toPoint());
    view.settle(20);
    // One click on a switched-off word asks for the opposite value, once.
    EXPECT_EQ(view.root()->property("asked").toList(), QVariantList{true});
    // The wrapper only records the request and sets nothing, so the check has to stay as it was;
    // the row does not switch itself.
    EXPECT_FALSE(check->property("checked").toBool());

    // The owner passes the changed word back.
    view.root()->setProperty("isEnabled", true);
    // Given as a list; the row joins it with commas behind "Heard as:".
    view.root()->setProperty("spokenForms", QStringList{QStringLiteral("cube"), QStringLiteral("kube")});
    view.settle(20);
    // Now checked because isEnabled changed from outside, which also shows that the click did not
    // break the binding.
    EXPECT_TRUE(check->property("checked").toBool());
    EXPECT_NE(written->property("color").value<QColor>(), secondary);
    QQuickItem* heard = view.findItem(QStringLiteral("dictionaryRowHeard"));
    EXPECT_TRUE(heard->isVisible());
    EXPECT_EQ(heard->property("text").toString(), QStringLiteral("Heard as: cube, kube"));
}

}  // namespace
}  // namespace orbly::testing
