/*
 * Loads the calendar tab's QML offscreen and checks what a user would see and click. Each test
 * calls make(), which fills the fake store, fetches and puts the model into the map of panel
 * models, and then load(), which creates the tab from a small wrapper and hands it that map. Items
 * are then found by objectName and checked for visibility, text, order and position. One test
 * compares the tab with a stored image, one adds the reminder models to the map, and one loads the
 * whole expanded panel to show that the map reaches the tab through it.
 */
#include "app/calls/calendar_view_model.h"
#include "app/compose/app_qml_types.h"
#include "app/productivity/reminder_views.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_view_model.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_snapshot.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"
#include "kit/notch/tab_preferences.h"
#include "tests/app/calls/calendar_fixture.h"
#include "tests/support/qml_test_helper.h"
#include "tests/support/reference_image.h"

#include <QQmlComponent>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

// The wrapper gives the view a fixed size and a black ground, and passes on the map it gets as an
// initial property. Its 640 by 170 must match the size that snapshotMismatch() renders.
const QByteArray tabWrapper = R"(
import QtQuick
import Orbly.App
Rectangle {
    width: 640
    height: 170
    color: "black"
    property QtObject panelModels
    CalendarView { objectName: "tab"; anchors.fill: parent; panelModels: parent.panelModels }
})";

// The expanded panel as the app shows it, with the panel's models.
const QByteArray panelWrapper = R"(
import QtQuick
import Orbly.App
Rectangle {
    width: 640
    height: 190
    color: "black"
    property QtObject viewModel
    property QtObject actions
    property QtObject overlay
    property QtObject panelModels
    ExpandedPanelView {
        anchors.fill: parent
        viewModel: parent.viewModel
        actions: parent.actions
        overlay: parent.overlay
        panelModels: parent.panelModels
        notchWidth: 180
        notchHeight: 32
        leftSpace: 230
        rightSpace: 230
    }
})";

// A missing item gives "<missing>" and not an empty string, so a failed check tells an absent item
// from one without text.
QString text(QObject* item) { return item ? item->property("text").toString() : QStringLiteral("<missing>"); }

// Walks the tree of visual children depth first and goes on below a match too. Items are added in
// tree order, which need not be their order on screen.
void collect(QQuickItem* under, const QString& name, std::vector<QQuickItem*>& found) {
    for (QQuickItem* child : under->childItems()) {
        if (child->objectName() == name) {
            found.push_back(child);
        }
        collect(child, name, found);
    }
}

// The calendar tab offscreen over the real service and model on the fake store, handed in as
// the panel hands it: the "calendar" entry of the panel models. The time stands at 10:00.
class CalendarViews : public ::testing::Test {
protected:
    void SetUp() override {
        // Times and texts are formatted by locale, so the default is pinned before anything is
        // loaded; otherwise the result would depend on the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The QML module's types have to be registered before a wrapper that imports Orbly.App is
        // loaded.
        registerAppQmlTypes();
        corvana::prepareEngine(fixture.engine());
        settings.registerDefaults({{QString(OrblyDefaults::calendarIncludeAllDay), true}});
    }

    // Must run before load(), since the tab reads its model from the map. Items are set and
    // fetched before the model is built, so the first frame already shows them.
    void make(std::vector<platform::CalendarItem> items, bool available = true) {
        calendar.store->setAvailable(available);
        calendar.store->setItems(std::move(items));
        service = calendar.make();
        service->refresh();
        calendar.fetch.runAll();
        model = std::make_unique<CalendarViewModel>(*service, settings);
        model->setNow([] { return berlinTime(2026, 3, 10, 10); });
        model->setOpenURL([this](const QUrl& url) { opened.push_back(url); });
        // The map only refers to the model; the fixture's unique_ptr owns it. It is stored as a
        // plain QObject pointer, which is the form QML can use from a variant.
        models.insert(QStringLiteral("calendar"), QVariant::fromValue<QObject*>(model.get()));
    }

    bool load() {
        const bool loaded =
            fixture.loadData(tabWrapper, {{QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(&models)}});
        if (loaded) {
            // Gives bindings and layout time to finish, as positions and visibility are read right
            // after. A failed load has nothing to settle.
            fixture.settle(20);
        }
        return loaded;
    }
    // In the tests of this fixture this name hides the free item() that makes calendar items. That
    // is why aDay(), which needs the free one, has to stand outside the class.
    QQuickItem* item(const char* name) { return fixture.findItem(QString::fromLatin1(name)); }
    bool shown(const char* name) {
        QQuickItem* found = item(name);
        // False means either that the item doesn't exist or that it or a parent is hidden. Checks
        // that something is not shown accept both.
        return found && found->isVisible();
    }
    std::vector<QQuickItem*> all(const char* name) {
        std::vector<QQuickItem*> found;
        collect(fixture.window()->contentItem(), QString::fromLatin1(name), found);
        // Sorted from top to bottom by position in the scene, so that index 0 is the topmost item.
        // Hidden items are included, and items at the same height come in no certain order.
        std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        return found;
    }

    // Renders a fresh copy of the tab rather than the window under test, so earlier clicks don't
    // show in the image. It returns an empty string for a match and otherwise the reason, so a
    // test that compares it with QString() prints that reason.
    QString snapshotMismatch(const QString& reference) {
        QQmlComponent component(&fixture.engine());
        // The source is the text passed in; the URL just names it in error messages and serves as
        // the base for relative paths.
        component.setData(tabWrapper, QUrl(QStringLiteral("qrc:/orbly-test/Snapshot.qml")));
        if (!component.isReady()) {
            // A mistake in the wrapper comes back as its error text and so fails the caller's
            // comparison, instead of rendering nothing.
            return component.errorString();
        }
        const QImage fresh = corvana::CorvanaSnapshot::renderToImage(
            component, {{QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(&models)}}, true, 640, 170, 0.4);
        return compareWithReference(fresh, QStringLiteral(ORBLY_REFERENCE_DIR), reference, "ORBLY_UPDATE_REFERENCES");
    }

    CalendarFixture calendar;
    MemorySettingsStore settings;
    std::unique_ptr<AppCalendarService> service;
    std::unique_ptr<CalendarViewModel> model;
    std::vector<QUrl> opened;
    QQmlPropertyMap models;
    // Declared last so that it is destroyed first: the QML scene must be gone before the map, the
    // model and the service it shows.
    QmlFixture fixture;
};

// Three events that each cover a case: "Standup" starts 5 minutes after the fixed 10:00 and has a
// link, so it takes the card; the review has markup in its title and a calendar of its own;
// "Planning" is tomorrow and has no calendar. Together they give two day headers and three rows.
std::vector<platform::CalendarItem> aDay() {
    platform::CalendarItem standup = item(QStringLiteral("standup"), berlinTime(2026, 3, 10, 10, 5),
                                          berlinTime(2026, 3, 10, 10, 30), QStringLiteral("Standup"));
    standup.url = QUrl(QStringLiteral("https://meet.google.com/abc-defg-hij"));
    platform::CalendarItem review = item(QStringLiteral("review"), berlinTime(2026, 3, 10, 14),
                                         berlinTime(2026, 3, 10, 15), QStringLiteral("<b>Design</b> review"));
    review.calendar = platform::CalendarInfo{QStringLiteral("Team"), QStringLiteral("#2f80ed")};
    platform::CalendarItem planning = item(QStringLiteral("planning"), berlinTime(2026, 3, 11, 9),
                                           berlinTime(2026, 3, 11, 10), QStringLiteral("Planning"));
    planning.calendar.reset();
    return {standup, review, planning};
}

TEST_F(CalendarViews, TheAgendaShowsTheCardWithJoinBesideTheRows) {
    make(aDay());
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    EXPECT_FALSE(shown("calendarMessage"));
    ASSERT_TRUE(shown("nextEventCard"));
    EXPECT_EQ(item("nextEventCard")->width(), 210);
    EXPECT_TRUE(shown("cardDivider"));
    EXPECT_EQ(item("cardDivider")->width(), 1);
    EXPECT_EQ(text(item("cardLabel")), QStringLiteral("Next"));
    // The start at 10:05 less the clock's 10:00.
    EXPECT_EQ(text(item("cardStatus")), QStringLiteral("in 5 min"));
    EXPECT_EQ(text(item("cardTitle")), QStringLiteral("Standup"));
    EXPECT_FALSE(shown("cardLocation"));
    ASSERT_TRUE(shown("cardJoinButton"));
    EXPECT_EQ(text(item("cardJoinButton")), QStringLiteral("Join Google Meet"));

    // Headers and rows in order; the rows' help names the calendar.
    std::vector<QQuickItem*> headers = all("calendarHeader");
    // These counts are ASSERTs because the lines after them index into the lists.
    ASSERT_EQ(headers.size(), 2u);
    std::vector<QQuickItem*> rows = all("calendarEventRow");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->property("help").toString(), QStringLiteral("Standup \u00b7 Work"));
    EXPECT_EQ(rows[1]->property("help").toString(), QStringLiteral("<b>Design</b> review \u00b7 Team"));
    // No calendar means no name after the title, and no dot left dangling between them.
    EXPECT_EQ(rows[2]->property("help").toString(), QStringLiteral("Planning"));
    // Titles from the calendar are plain text.
    QObject* title = rows[1]->findChild<QObject*>(QStringLiteral("eventTitle"));
    ASSERT_NE(title, nullptr);
    // The format has to be checked as well as the text, since the text property returns the tags
    // unchanged even when they are drawn as bold.
    EXPECT_EQ(title->property("textFormat").toInt(), static_cast<int>(Qt::PlainText));
    EXPECT_EQ(text(title), QStringLiteral("<b>Design</b> review"));
    EXPECT_TRUE(rows[0]->findChild<QQuickItem*>(QStringLiteral("eventJoinButton"))->isVisible());
    // The button exists in each row and is hidden where there is no link, so it is looked up
    // directly and asked for its visibility.
    EXPECT_FALSE(rows[1]->findChild<QQuickItem*>(QStringLiteral("eventJoinButton"))->isVisible());

    // Join opens the meeting's link.
    QQuickItem* join = item("cardJoinButton");
    // Clicks the middle of the button in scene coordinates, so the test also fails if something
    // lies over it and takes the click.
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {},
                      join->mapToScene(QPointF(join->width() / 2, join->height() / 2)).toPoint());
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("https://meet.google.com/abc-defg-hij"))});

    // The redraw runs while the view is up.
    EXPECT_TRUE(model->redrawTimer().isActive());

    EXPECT_EQ(snapshotMismatch(QStringLiteral("calendar-tab.png")), QString());
}

TEST_F(CalendarViews, WithoutAccessOnlyThePromptShows) {
    // The store holds a full day, so an agenda that stays hidden is due to the missing access and
    // not to a lack of events.
    make(aDay(), false);
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    EXPECT_TRUE(shown("calendarMessage"));
    EXPECT_FALSE(shown("calendarAgenda"));
    EXPECT_EQ(text(item("calendarMessageText")), QStringLiteral("Calendars need Evolution Data Server, which isn't running."));
    EXPECT_EQ(item("calendarMessageSymbol")->property("name").toString(), QStringLiteral("calendar.badge.exclamationmark"));
    EXPECT_FALSE(shown("calendarPromptButton"));
    // The view is up here too, so being shown is not enough to start the redraw.
    EXPECT_FALSE(model->redrawTimer().isActive());
}

TEST_F(CalendarViews, NothingOnTheCalendarShowsTheEmptyState) {
    make({});
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    EXPECT_TRUE(shown("calendarMessage"));
    EXPECT_FALSE(shown("calendarAgenda"));
    EXPECT_EQ(text(item("calendarMessageText")), QStringLiteral("Nothing else on your calendar today or tomorrow."));
    EXPECT_EQ(item("calendarMessageSymbol")->property("name").toString(), QStringLiteral("calendar"));
    // No reminder models were put into the map, so the tab must leave out the place for the quick
    // field.
    EXPECT_FALSE(shown("quickAddPlace"));
}

// Reminders the test lists, due today.
struct TodaysReminders final : ReminderService {
    ReminderAccess access() const override { return ReminderAccess::granted; }
    std::vector<ReminderItem> dueToday() const override { return items; }
    std::vector<ReminderItem> upcoming() const override { return items; }
    std::optional<QString> status() const override { return std::nullopt; }
    void refresh() override {}
    void add(const ParsedReminder&) override {}
    void complete(const ReminderItem&) override {}
    // To be filled before the object is handed to the service, which owns it from then on.
    std::vector<ReminderItem> items;
};

TEST_F(CalendarViews, TheQuickFieldAndTheReminderRowsSitAboveTheEvents) {
    make(aDay());
    auto owned = std::make_unique<TodaysReminders>();
    // The due time and the clock below subtract the same offset from Unix seconds. Both are thus
    // on one scale, and the reminder is due 3600 seconds after "now".
    const double at = static_cast<double>(berlinTime(2026, 3, 10, 11).toSecsSinceEpoch()) - 978307200;
    owned->items = {{QStringLiteral("l/1"), QStringLiteral("Water the plants"), at, false, std::nullopt}};
    // Taken before the move. Moving the unique_ptr passes on the same object, so the reference
    // stays good for as long as the service keeps it.
    ReminderService& reminders = *owned;
    service->setReminders(std::move(owned));
    const ReminderViewTime time{[] { return static_cast<double>(berlinTime(2026, 3, 10, 10).toSecsSinceEpoch()) - 978307200; },
                                [] { return Calendar(kBerlin); }, QLocale(QLocale::English, QLocale::UnitedStates)};
    QuickReminderFieldModel field(reminders, time);
    ReminderRowsModel rows(reminders, time);
    // Both models go into the map before load(), so the tab finds them when it is created. They
    // are locals of this test and the map doesn't own them.
    models.insert(QStringLiteral("reminderField"), QVariant::fromValue<QObject*>(&field));
    models.insert(QStringLiteral("reminderRows"), QVariant::fromValue<QObject*>(&rows));
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    EXPECT_TRUE(shown("quickAddPlace"));
    EXPECT_TRUE(shown("quickReminderInput"));
    const std::vector<QQuickItem*> rowItems = all("reminderRow");
    // One reminder must give one row; front() below also relies on the list not being empty.
    ASSERT_EQ(rowItems.size(), 1u);
    EXPECT_EQ(text(rowItems.front()->findChild<QObject*>(QStringLiteral("reminderTitle"))),
              QStringLiteral("Water the plants"));
    const std::vector<QQuickItem*> headers = all("calendarHeader");
    // Needed before headers[0] and headers[1] are read. The order is asked for by position because
    // the rows and headers are separate lists.
    ASSERT_GE(headers.size(), 2u);
    // "Reminders", the rows, then the first day.
    EXPECT_LT(rowItems.front()->mapToScene({0, 0}).y(), headers[1]->mapToScene({0, 0}).y());
    EXPECT_GT(rowItems.front()->mapToScene({0, 0}).y(), headers[0]->mapToScene({0, 0}).y());
}

TEST_F(CalendarViews, ThePanelsCalendarTabShowsThisView) {
    make(aDay());
    NotchViewModel notch{NotchViewModel::Services{}};
    // The calendar is made one of the tabs before it is chosen on the next line.
    notch.setTabs(TabPreferences::ordered({NotchTab::home, NotchTab::calendar}, NotchTab::home));
    notch.setTab(NotchTab::calendar);
    NotchActions actions{[] {}};
    // The overlay is taken from the actions object, so both must come from the same one and
    // outlive the load.
    ASSERT_TRUE(fixture.loadData(panelWrapper, {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&notch)},
                                                {QStringLiteral("actions"), QVariant::fromValue<QObject*>(&actions)},
                                                {QStringLiteral("overlay"), QVariant::fromValue<QObject*>(&actions.overlay())},
                                                {QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(&models)}}))
        << fixture.errors().toStdString();
    fixture.settle(50);
    ASSERT_TRUE(shown("calendarView"));
    // The text comes from the model in the map, so it shows that the panel passed its models on
    // and did not merely create an empty tab.
    EXPECT_EQ(text(item("cardJoinButton")), QStringLiteral("Join Google Meet"));
}

}  // namespace
}  // namespace orbly::test
