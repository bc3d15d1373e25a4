/*
 * Tests the quick reminder field and the reminder rows twice: first as bare models, then as QML
 * items driven by synthetic keys and mouse events. Both run over a real service on a fake task
 * store, with a settable clock, a work queue and timers that the test moves by hand. A typical
 * test prepares the store, submits or refreshes, runs the queue so that the pending work finishes,
 * and then reads the model, the item or the store. Until the queue runs, an add counts as under
 * way, which is how the tests reach the states between a Return and its result.
 */
#include "app/compose/app_qml_types.h"
#include "app/productivity/reminder_views.h"
#include "corvana/ui/corvana_qml_api.h"
#include "tests/app/productivity/reminder_fixture.h"
#include "tests/support/qml_test_helper.h"

#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly::testing {
namespace {

// The field and the rows over the real service on the fake store, judged in Berlin in
// US English.
struct ReminderViewsFixture : ReminderFixture {
    std::unique_ptr<AppReminderService> service;

    // The locale is a process-wide default, so it stays set for tests that run after this one. It
    // is set before the service is made, so the service starts under it.
    ReminderViewsFixture() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        service = make();
    }
    // The first function reads the clock at the time of the call, so a model built earlier sees a
    // later setNow. It captures this fixture, which therefore has to outlive the models given the
    // result.
    ReminderViewTime time() {
        return {[this] { return now(); }, [] { return Calendar(kReminderZone); },
                QLocale(QLocale::English, QLocale::UnitedStates)};
    }
    // Replaces the store's tasks and runs the queue to its end, so the service holds the new list
    // when this returns. Models and views built afterwards start with the rows in place.
    void load(std::vector<platform::TaskItem> tasks) {
        store->setTasks(std::move(tasks));
        service->refresh();
        queue.runAll();
    }
};

// Runs each case on a fresh fixture: prepare the store, type, press Return twice, then let the
// queue finish. The two presses tell a refusal from an accepted add: a refusal beeps for both,
// while an accepted add swallows the second.
TEST(QuickReminderFieldModel, ReturnAddsWhatTheTextSaysAndEmptiesTheFieldOnceSaved) {
    using Store = platform::FakeTaskStore;
    struct Case {
        const char* name;
        QString typed;
        // Changes the fake store before the text is submitted, to select the way the add goes.
        std::function<void(Store&)> setUp;
        // The one reminder that must reach the store, or nullopt where none may. It is also set
        // for saves the store then turns down, since the fake lists those too.
        std::optional<ParsedReminder> added;
        // Beeps over both Returns together.
        int beeps;
        // What the field holds at the end: empty after a save, otherwise exactly what was typed,
        // spaces included.
        QString left;
        // The service's message once the queue has run; nullopt means that no message was set.
        std::optional<QString> status;
    };
    // "in 30 minutes" counted from the fixture's time gives 10:30, the same time the preview test
    // below expects for this text.
    const double in30 = berlinSeconds(2026, 3, 10, 10, 30);
    const QString sam = QStringLiteral("call Sam in 30 minutes");
    const auto nothing = [](Store&) {};
    const std::vector<Case> cases = {
        {"an empty field", QString(), nothing, std::nullopt, 0, QString(), std::nullopt},
        {"only spaces", QStringLiteral("   "), nothing, std::nullopt, 0, QStringLiteral("   "), std::nullopt},
        {"a timed reminder", sam, nothing, ParsedReminder{QStringLiteral("Call Sam"), in30}, 0, QString(),
         QStringLiteral("Added to Reminders")},
        {"an untimed reminder", QStringLiteral("water the plants"), nothing,
         ParsedReminder{QStringLiteral("Water the plants"), std::nullopt}, 0, QString(),
         QStringLiteral("Added to Reminders")},
        // What was typed is never lost: it stays for another try.
        // Refused at once: each Return beeps.
        {"while the store is down", sam, [](Store& s) { s.setAvailable(false); }, std::nullopt, 2, sam, std::nullopt},
        {"a save that fails", sam, [](Store& s) { s.setFailsSaves(true); },
         ParsedReminder{QStringLiteral("Call Sam"), in30}, 0, sam, QStringLiteral("Couldn't add the reminder")},
        {"a read-only list", sam, [](Store& s) { s.setReadOnly(true); },
         ParsedReminder{QStringLiteral("Call Sam"), in30}, 0, sam,
         QStringLiteral("The default Reminders list is read-only")},
        {"no default list", sam, [](Store& s) { s.setHasDefaultList(false); },
         ParsedReminder{QStringLiteral("Call Sam"), in30}, 0, sam, QStringLiteral("No default Reminders list")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps beeps, stored tasks and messages from running over
        // into the next.
        ReminderViewsFixture f;
        // The service already exists here, so the store changes underneath a running service.
        c.setUp(*f.store);
        QuickReminderFieldModel field(*f.service, f.time());
        field.setText(c.typed);
        field.submit();
        // A second Return while the first add is under way adds nothing more.
        field.submit();
        // Finishes the add that the first Return started; the stored task, the message and the
        // emptied field are judged after this.
        f.queue.runAll();
        const std::vector<platform::NewTask> added = f.store->added();
        if (c.added) {
            ASSERT_EQ(added.size(), 1u);
            EXPECT_EQ(added.front().title, c.added->title);
            EXPECT_EQ(added.front().due.has_value(), c.added->due.has_value());
        } else {
            EXPECT_TRUE(added.empty());
        }
        EXPECT_EQ(f.beeps, c.beeps);
        EXPECT_EQ(field.text(), c.left);
        EXPECT_EQ(f.service->status(), c.status);
    }

    // Typed on while the add was under way: the new text stays.
    ReminderViewsFixture f;
    QuickReminderFieldModel field(*f.service, f.time());
    field.setText(sam);
    field.submit();
    // The queue has not run yet, so the add of the first text is still open. Its success may clear
    // the field only if the field still holds what was submitted.
    field.setText(QStringLiteral("buy milk"));
    f.queue.runAll();
    EXPECT_EQ(field.text(), QStringLiteral("buy milk"));
}

// Walks one field through its trailing states in order: nothing, a due-time preview, nothing for
// text without a time, the message after an add, nothing once that message expires, and last the
// access note.
TEST(QuickReminderFieldModel, TheTrailingItemIsTheNoteTheMessageOrThePreview) {
    ReminderViewsFixture f;
    QuickReminderFieldModel field(*f.service, f.time());
    EXPECT_EQ(field.trailing(), QString());
    field.setText(QStringLiteral("call Sam in 30 minutes"));
    EXPECT_EQ(field.trailing(), QStringLiteral("preview"));
    // U+202F is the narrow no-break space that Qt's US English locale data puts before AM, so an
    // ordinary space would not compare equal.
    EXPECT_EQ(field.trailingText(), QStringLiteral("10:30\u202FAM"));
    EXPECT_EQ(field.trailingAccessibleName(), QStringLiteral("Due 10:30\u202FAM"));
    field.setText(QStringLiteral("call Sam"));
    EXPECT_EQ(field.trailing(), QString());

    field.setText(QStringLiteral("call Sam in 30 minutes"));
    field.submit();
    f.queue.runAll();
    EXPECT_EQ(field.trailing(), QStringLiteral("status"));
    EXPECT_EQ(field.trailingText(), QStringLiteral("Added to Reminders"));
    // Moves the fake timers past the life of the message without a real wait. The field is empty
    // by then, so no preview takes the message's place.
    f.timers.advance(2.5);
    EXPECT_EQ(field.trailing(), QString());

    // The access note wins over a message.
    f.store->setHasDefaultList(false);
    field.setText(QStringLiteral("call Sam"));
    field.submit();
    f.queue.runAll();
    // Makes sure a message is showing first; otherwise the check below would not prove that the
    // note wins over one.
    ASSERT_EQ(field.trailingText(), QStringLiteral("No default Reminders list"));
    f.store->setAvailable(false);
    f.service->refresh();
    EXPECT_EQ(field.trailing(), QStringLiteral("unavailable"));
    EXPECT_EQ(field.trailingText(), QStringLiteral("Reminders need Evolution Data Server, which isn't running."));
}

TEST(ReminderRowsModel, RowsShowDueTextsOverdueMarksAndColours) {
    ReminderViewsFixture f;
    // At 9:00 the task due at 8:00 is overdue and the one due at 16:00 is not, so one list covers
    // both looks.
    f.clock->setNow(static_cast<double>(berlinTime(2026, 3, 10, 9).toSecsSinceEpoch()));
    platform::TaskItem plain = task(QStringLiteral("l/2"), QStringLiteral("Stretch"), berlinTime(2026, 3, 10, 16));
    // Without a colour of its own the task has to get the fallback tint checked below, white at
    // 0.56 opacity; the other task keeps its orange.
    plain.color.reset();
    f.load({task(QStringLiteral("l/1"), QStringLiteral("Standup notes"), berlinTime(2026, 3, 10, 8)), plain});
    ReminderRowsModel rows(*f.service, f.time());
    const QVariantList list = rows.rows();
    ASSERT_EQ(list.size(), 2);
    const QVariantMap overdue = list[0].toMap();
    EXPECT_EQ(overdue[QStringLiteral("title")].toString(), QStringLiteral("Standup notes"));
    EXPECT_EQ(overdue[QStringLiteral("dueText")].toString(), QStringLiteral("8:00\u202FAM"));
    EXPECT_TRUE(overdue[QStringLiteral("overdue")].toBool());
    EXPECT_EQ(overdue[QStringLiteral("accessibleName")].toString(), QStringLiteral("Overdue: Standup notes"));
    EXPECT_EQ(overdue[QStringLiteral("completeName")].toString(), QStringLiteral("Complete Standup notes"));
    EXPECT_EQ(overdue[QStringLiteral("circleColor")].value<QColor>(), QColor(255, 128, 0));
    const QVariantMap later = list[1].toMap();
    EXPECT_FALSE(later[QStringLiteral("overdue")].toBool());
    EXPECT_EQ(later[QStringLiteral("accessibleName")].toString(), QStringLiteral("Stretch"));
    const QColor tint = later[QStringLiteral("circleColor")].value<QColor>();
    // rgb() leaves the alpha out, so the hue is compared exactly here and the opacity separately,
    // with a tolerance because QColor stores alpha as an integer.
    EXPECT_EQ(tint.rgb(), QColor(Qt::white).rgb());
    EXPECT_NEAR(tint.alphaF(), 0.56, 0.01);

    // The queue is deliberately not run before the next check: a completed row has to leave the
    // list at once, not when the store has answered.
    rows.complete(QStringLiteral("l/1"));
    ASSERT_EQ(rows.rows().size(), 1);
    EXPECT_EQ(rows.rows()[0].toMap()[QStringLiteral("id")].toString(), QStringLiteral("l/2"));
}

// The two root properties take the models from load(), so their names must match the keys passed
// there. The black background lets the white texts and tints show.
const QByteArray viewsWrapper = R"(
import QtQuick
import Orbly.App
Rectangle {
    width: 420
    height: 120
    color: "black"
    property QtObject field
    property QtObject rows
    Column {
        width: parent.width
        spacing: 8
        QuickReminderField { objectName: "field"; width: parent.width; model: field }
        ReminderRows { objectName: "rows"; width: parent.width; model: rows }
    }
})";

// Both views offscreen as the calendar tab places them.
class ReminderViews : public ::testing::Test {
protected:
    // The types behind "import Orbly.App" have to be registered before the wrapper is loaded,
    // which is why this happens here and not in load().
    void SetUp() override {
        registerAppQmlTypes();
        corvana::prepareEngine(fixture.engine());
    }
    // Kept apart from SetUp so that a test can first set the clock, the tasks or the store's
    // availability. QML gets plain pointers; the models stay owned by this class.
    bool load() {
        field = std::make_unique<QuickReminderFieldModel>(*f.service, f.time());
        rows = std::make_unique<ReminderRowsModel>(*f.service, f.time());
        const bool loaded = fixture.loadData(viewsWrapper, {{QStringLiteral("field"), QVariant::fromValue<QObject*>(field.get())},
                                                            {QStringLiteral("rows"), QVariant::fromValue<QObject*>(rows.get())}});
        if (loaded) {
            fixture.settle(20);
        }
        return loaded;
    }
    QString text(const char* name) {
        QObject* found = fixture.find(QString::fromLatin1(name));
        // A marker that differs from the empty string, so a check for empty text cannot pass
        // because the item does not exist.
        return found ? found->property("text").toString() : QStringLiteral("<missing>");
    }
    // Collects every match, as each row repeats the same object names. The walk goes depth first
    // in childItems order, which the tests rely on when they take index 0 for the first row.
    std::vector<QQuickItem*> all(const QString& name) {
        std::vector<QQuickItem*> found;
        collect(fixture.window()->contentItem(), name, found);
        return found;
    }
    static void collect(QQuickItem* under, const QString& name, std::vector<QQuickItem*>& found) {
        for (QQuickItem* child : under->childItems()) {
            if (child->objectName() == name) {
                found.push_back(child);
            }
            collect(child, name, found);
        }
    }
    // Keys go to whichever item has focus in the window, so the input needs forceActiveFocus
    // first. Only Latin-1 characters survive the conversion.
    void type(const QString& typed) {
        for (const QChar c : typed) {
            QTest::keyClick(fixture.window(), c.toLatin1());
        }
    }
    // Scene coordinates are the window's coordinates, which is what the QTest mouse functions
    // expect.
    QPoint centre(QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // QML items go before the models they are bound to, and the models before the service they
    // refer to.
    ReminderViewsFixture f;
    std::unique_ptr<QuickReminderFieldModel> field;
    std::unique_ptr<ReminderRowsModel> rows;
    test::QmlFixture fixture;
};

TEST_F(ReminderViews, TypingPreviewsTheDueTimeAndReturnAdds) {
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    QQuickItem* input = fixture.findItem(QStringLiteral("quickReminderInput"));
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(fixture.findItem(QStringLiteral("quickReminderPlaceholder"))->isVisible());
    EXPECT_EQ(text("quickReminderPlaceholder"), QStringLiteral("Remind me… “Call Sam in 30m”"));
    input->forceActiveFocus();
    type(QStringLiteral("call Sam in 30 minutes"));
    fixture.settle(20);
    EXPECT_EQ(field->text(), QStringLiteral("call Sam in 30 minutes"));
    EXPECT_EQ(text("quickReminderTrailing"), QStringLiteral("10:30\u202FAM"));
    QTest::keyClick(fixture.window(), Qt::Key_Return);
    // Return has only started the add; running the queue completes it, and settling lets the
    // bindings carry the result into the items.
    f.queue.runAll();
    fixture.settle(20);
    EXPECT_EQ(input->property("text").toString(), QString());
    EXPECT_EQ(text("quickReminderTrailing"), QStringLiteral("Added to Reminders"));
    ASSERT_EQ(f.store->added().size(), 1u);
    EXPECT_EQ(f.store->added().front().title, QStringLiteral("Call Sam"));
    f.timers.advance(2.5);
    fixture.settle(20);
    EXPECT_EQ(text("quickReminderTrailing"), QString());
}

TEST_F(ReminderViews, DeniedShowsTheNoteAndReturnBeepsAndKeepsTheText) {
    f.store->setAvailable(false);
    // The service learns of the outage before the views exist, so the note has to be there from
    // the first frame, with nothing typed.
    f.service->refresh();
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    EXPECT_EQ(text("quickReminderTrailing"), QStringLiteral("Reminders need Evolution Data Server, which isn't running."));
    QQuickItem* input = fixture.findItem(QStringLiteral("quickReminderInput"));
    input->forceActiveFocus();
    type(QStringLiteral("call Sam"));
    QTest::keyClick(fixture.window(), Qt::Key_Return);
    fixture.settle(20);
    // One Return gives one beep straight away; the queue is not run here.
    EXPECT_EQ(f.beeps, 1);
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("call Sam"));
    EXPECT_TRUE(f.store->added().empty());
}

TEST_F(ReminderViews, AnOverdueRowIsRedAndItsCircleCompletesIt) {
    f.clock->setNow(static_cast<double>(berlinTime(2026, 3, 10, 9).toSecsSinceEpoch()));
    platform::TaskItem plain = task(QStringLiteral("l/2"), QStringLiteral("Stretch"), berlinTime(2026, 3, 10, 16));
    plain.color.reset();
    // Markup in the title shows whether the row interprets it: the text must come back with its
    // tags and the format must be plain text.
    f.load({task(QStringLiteral("l/1"), QStringLiteral("<b>Standup</b>"), berlinTime(2026, 3, 10, 8)), plain});
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    std::vector<QQuickItem*> rowItems = all(QStringLiteral("reminderRow"));
    ASSERT_EQ(rowItems.size(), 2u);
    std::vector<QQuickItem*> titles = all(QStringLiteral("reminderTitle"));
    std::vector<QQuickItem*> dues = all(QStringLiteral("reminderDue"));
    std::vector<QQuickItem*> symbols = all(QStringLiteral("reminderCircleSymbol"));
    ASSERT_EQ(titles.size(), 2u);
    // Titles are plain text, red while overdue.
    EXPECT_EQ(titles[0]->property("text").toString(), QStringLiteral("<b>Standup</b>"));
    EXPECT_EQ(titles[0]->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(titles[0]->property("color").value<QColor>(), QColor(255, 69, 58));
    EXPECT_EQ(dues[0]->property("color").value<QColor>(), QColor(255, 69, 58));
    EXPECT_EQ(dues[0]->property("text").toString(), QStringLiteral("8:00\u202FAM"));
    EXPECT_EQ(titles[1]->property("color").value<QColor>(), QColor(Qt::white));
    EXPECT_NEAR(symbols[1]->property("color").value<QColor>().alphaF(), 0.56, 0.01);
    EXPECT_EQ(symbols[1]->property("color").value<QColor>().rgb(), QColor(Qt::white).rgb());

    QQuickItem* circle = all(QStringLiteral("reminderCircle"))[0];
    EXPECT_EQ(symbols[0]->property("name").toString(), QStringLiteral("circle"));
    // Only hovering turns the empty circle into the checkmark, so the pointer is moved and the
    // scene settled before the symbol is read again.
    QTest::mouseMove(fixture.window(), centre(circle));
    fixture.settle(20);
    EXPECT_EQ(symbols[0]->property("name").toString(), QStringLiteral("checkmark.circle"));
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, centre(circle));
    fixture.settle(20);
    // The items are collected anew, because completing the task removes a row and the earlier
    // pointers may refer to an item that is gone.
    rowItems = all(QStringLiteral("reminderRow"));
    ASSERT_EQ(rowItems.size(), 1u);
    EXPECT_EQ(all(QStringLiteral("reminderTitle"))[0]->property("text").toString(), QStringLiteral("Stretch"));
}

}  // namespace
}  // namespace orbly::testing
