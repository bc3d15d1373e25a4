/*
 * Checks what the calendar tab's model offers its view: prompt, empty state, next-event card,
 * rows, Join, text strengths and redraw timer. Each test builds a ViewModelFixture, which fills a
 * fake store, lets the service fetch from it and puts the model on top with the clock held at
 * 10:00 on 10 March 2026. The tests then read the model's flags and property maps, largely as
 * plain strings. Settings and opened links belong to one fixture, but NotchLook is shared by the
 * whole process, so the test that changes it ends by turning increased contrast off again.
 */
#include "tests/app/calls/calendar_fixture.h"

#include "app/calls/calendar_view_model.h"
#include "app/shell/notch_look.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

using platform::CalendarItem;

// Reminders due today or not, as the test says.
struct DueReminders : ReminderService {
    // Access has to be granted here so that the "reminders" row can be tested apart from any
    // question of permission.
    ReminderAccess access() const override { return ReminderAccess::granted; }
    std::vector<ReminderItem> dueToday() const override {
        return due ? std::vector<ReminderItem>{{QStringLiteral("l/1"), QStringLiteral("Call"), 0.0, false, {}}}
                   : std::vector<ReminderItem>{};
    }
    // Both lists are the same, so a test gets the same reminder whichever of the two the service
    // asks for.
    std::vector<ReminderItem> upcoming() const override { return dueToday(); }
    std::optional<QString> status() const override { return std::nullopt; }
    // Refreshing, adding and completing do nothing, so the list stays as it was for the whole
    // test.
    void refresh() override {}
    void add(const ParsedReminder&) override {}
    void complete(const ReminderItem&) override {}
    bool due = true;
};

// The tab's model over a service whose store holds the given items, at 10:00 in Berlin.
struct ViewModelFixture {
    // The order of these members matters: they are destroyed from the last to the first, so the
    // model goes before the settings and the service it was built on, and the service before the
    // calendar fixture that made it.
    CalendarFixture calendar;
    std::unique_ptr<AppCalendarService> service;
    MemorySettingsStore settings;
    std::unique_ptr<CalendarViewModel> model;
    std::vector<QUrl> opened;

    // With available set to false the store still gets its items, so a test can show that missing
    // access hides events that do exist.
    explicit ViewModelFixture(std::vector<CalendarItem> items, bool available = true, bool reminders = false) {
        // All-day events are included unless a test says otherwise; only the table test below
        // writes its own value.
        settings.registerDefaults({{QString(OrblyDefaults::calendarIncludeAllDay), true}});
        calendar.store->setAvailable(available);
        calendar.store->setItems(std::move(items));
        service = calendar.make();
        if (reminders) {
            // The service takes ownership of the reminders and has them before its first refresh,
            // so events and reminders are both in place when the model is made.
            service->setReminders(std::make_unique<DueReminders>());
        }
        service->refresh();
        // Runs the fetch that refresh() asked for before the model is built. The tests can
        // therefore check the model straight away, without waiting.
        calendar.fetch.runAll();
        model = std::make_unique<CalendarViewModel>(*service, settings);
        // A fixed clock makes texts such as "30 min left" and the choice of card repeatable.
        // Without it the results would depend on when the test runs.
        model->setNow([] { return berlinTime(2026, 3, 10, 10); });
        // Links are recorded instead of opened. The lambda keeps a pointer to this fixture, so the
        // fixture must stay where it was built.
        model->setOpenURL([this](const QUrl& url) { opened.push_back(url); });
    }

    // Turns the rows into short strings that can be compared as one list. A header becomes "# ",
    // its text and its top padding, as in "# Today 0"; an event becomes its title; any other row
    // becomes its kind, as in "reminders".
    QStringList rowTexts() const {
        QStringList texts;
        for (const QVariant& row : model->rows()) {
            const QVariantMap map = row.toMap();
            const QString kind = map.value(QStringLiteral("kind")).toString();
            if (kind == QLatin1String("header")) {
                texts << QStringLiteral("# ") + map.value(QStringLiteral("text")).toString() + QLatin1Char(' ') +
                             map.value(QStringLiteral("topPadding")).toString();
            } else if (kind == QLatin1String("event")) {
                texts << map.value(QStringLiteral("title")).toString();
            } else {
                texts << kind;
            }
        }
        return texts;
    }
    // Gives the first row with that title, so titles must differ within a test that uses it. If no
    // row matches, the map is empty and its values read as empty strings and false.
    QVariantMap row(const QString& title) const {
        for (const QVariant& row : model->rows()) {
            if (row.toMap().value(QStringLiteral("title")).toString() == title) {
                return row.toMap();
            }
        }
        return {};
    }
    // A key the card lacks reads as an empty string, which is how the table test can compare the
    // title even when there is no card.
    QString card(const char* key) const { return model->card().value(QLatin1String(key)).toString(); }
};

CalendarItem allDay(const QString& identifier, QDate day, const QString& title) {
    // An all-day event runs from midnight to the next midnight in Berlin: 10 March 00:00 to 11
    // March 00:00. Adding a calendar day rather than 24 hours keeps the end at midnight even when
    // the clocks change.
    CalendarItem made = item(identifier, QDateTime(day, QTime(0, 0), kBerlin),
                             QDateTime(day.addDays(1), QTime(0, 0), kBerlin), title);
    made.isAllDay = true;
    return made;
}

CalendarItem linked(const QString& identifier, const QDateTime& start, const QDateTime& end, const QString& title,
                    const QString& url = QStringLiteral("https://meet.google.com/abc-defg-hij")) {
    CalendarItem made = item(identifier, start, end, title);
    made.url = QUrl(url);
    return made;
}

const QDate today(2026, 3, 10);

TEST(CalendarViewModel, WithoutAccessOnlyThePromptShowsWithNoButtonToPress) {
    // The event at 11:00 would give a card and a row if access were there, so the checks below
    // show that the prompt replaces both.
    ViewModelFixture f({item(QStringLiteral("a"), berlinTime(2026, 3, 10, 11), berlinTime(2026, 3, 10, 12))}, false);
    EXPECT_EQ(f.model->access(), QStringLiteral("denied"));
    EXPECT_TRUE(f.model->showsPrompt());
    EXPECT_EQ(f.model->promptSymbol(), QStringLiteral("calendar.badge.exclamationmark"));
    EXPECT_EQ(f.model->promptText(), QStringLiteral("Calendars need Evolution Data Server, which isn't running."));
    EXPECT_EQ(f.model->promptButton(), QString());
    // Without access the model can't know whether the day is empty, so the prompt must not come
    // with the empty state.
    EXPECT_FALSE(f.model->showsEmptyState());
    EXPECT_FALSE(f.model->showsAgenda());
    EXPECT_FALSE(f.model->hasCard());
    EXPECT_TRUE(f.model->rows().isEmpty());
}

// What shows for what the services publish, at 10:00.
TEST(CalendarViewModel, ShowsTheEmptyStateTheCardAndTheListAsTheServicesPublish) {
    // One row of the table: the input is the items, whether a reminder is due and the all-day
    // setting; the rest is what the model should answer.
    struct Case {
        const char* name;
        std::vector<CalendarItem> items;
        bool reminders;
        bool includeAllDay;
        bool emptyState;
        QString card;  // the card's title, empty for none
        // Written the way rowTexts() gives them, with the header's top padding at the end.
        QStringList rows;
    };
    // The two linked cases mark the edge of the 15 minutes: at 10:00 a start at 10:15 still takes
    // the card from the running "Focus", while 10:16 leaves it there. The last cases pin the
    // spacing: the topmost header has padding 0 and each later one 4, so "Today" gets 4 only when
    // "Reminders" stands above it.
    const std::vector<Case> cases{
        {"nothing", {}, false, true, true, QString(), {}},
        {"reminders without events", {}, true, true, false, QString(),
         {QStringLiteral("# Reminders 0"), QStringLiteral("reminders")}},
        {"all-day listed but never the card",
         {allDay(QStringLiteral("h"), today, QStringLiteral("Holiday")),
          item(QStringLiteral("t"), berlinTime(2026, 3, 10, 14), berlinTime(2026, 3, 10, 15), QStringLiteral("Review"))},
         false, true, false, QStringLiteral("Review"),
         {QStringLiteral("# Today 0"), QStringLiteral("Holiday"), QStringLiteral("Review")}},
        {"all-day hidden",
         {allDay(QStringLiteral("h"), today, QStringLiteral("Holiday")),
          item(QStringLiteral("t"), berlinTime(2026, 3, 10, 14), berlinTime(2026, 3, 10, 15), QStringLiteral("Review"))},
         false, false, false, QStringLiteral("Review"), {QStringLiteral("# Today 0"), QStringLiteral("Review")}},
        {"only all-day, hidden", {allDay(QStringLiteral("h"), today, QStringLiteral("Holiday"))}, false, false, true,
         QString(), {}},
        {"a linked meeting within 15 min beats an earlier unlinked event",
         {item(QStringLiteral("u"), berlinTime(2026, 3, 10, 9, 45), berlinTime(2026, 3, 10, 11), QStringLiteral("Focus")),
          linked(QStringLiteral("l"), berlinTime(2026, 3, 10, 10, 15), berlinTime(2026, 3, 10, 10, 45),
                 QStringLiteral("Sync"))},
         false, true, false, QStringLiteral("Sync"),
         {QStringLiteral("# Today 0"), QStringLiteral("Focus"), QStringLiteral("Sync")}},
        {"a linked meeting further off leaves today's first timed event",
         {item(QStringLiteral("u"), berlinTime(2026, 3, 10, 9, 45), berlinTime(2026, 3, 10, 11), QStringLiteral("Focus")),
          linked(QStringLiteral("l"), berlinTime(2026, 3, 10, 10, 16), berlinTime(2026, 3, 10, 10, 45),
                 QStringLiteral("Sync"))},
         false, true, false, QStringLiteral("Focus"),
         {QStringLiteral("# Today 0"), QStringLiteral("Focus"), QStringLiteral("Sync")}},
        {"only tomorrow: no card",
         {item(QStringLiteral("t"), berlinTime(2026, 3, 11, 9), berlinTime(2026, 3, 11, 10), QStringLiteral("Planning"))},
         false, true, false, QString(), {QStringLiteral("# Tomorrow 0"), QStringLiteral("Planning")}},
        {"two days, with reminders above",
         {item(QStringLiteral("a"), berlinTime(2026, 3, 10, 14), berlinTime(2026, 3, 10, 15), QStringLiteral("Review")),
          item(QStringLiteral("b"), berlinTime(2026, 3, 11, 9), berlinTime(2026, 3, 11, 10), QStringLiteral("Planning"))},
         true, true, false, QStringLiteral("Review"),
         {QStringLiteral("# Reminders 0"), QStringLiteral("reminders"), QStringLiteral("# Today 4"),
          QStringLiteral("Review"), QStringLiteral("# Tomorrow 4"), QStringLiteral("Planning")}},
        {"two days, nothing above",
         {item(QStringLiteral("a"), berlinTime(2026, 3, 10, 14), berlinTime(2026, 3, 10, 15), QStringLiteral("Review")),
          item(QStringLiteral("b"), berlinTime(2026, 3, 11, 9), berlinTime(2026, 3, 11, 10), QStringLiteral("Planning"))},
         false, true, false, QStringLiteral("Review"),
         {QStringLiteral("# Today 0"), QStringLiteral("Review"), QStringLiteral("# Tomorrow 4"),
          QStringLiteral("Planning")}},
    };
    for (const Case& c : cases) {
        // Puts the case's name into every failure message, since the checks below are the same
        // lines for all cases.
        SCOPED_TRACE(c.name);
        ViewModelFixture f(c.items, true, c.reminders);
        // Set after the model was built, so the case also needs the model to follow a setting that
        // changes later.
        f.settings.setValue(QString(OrblyDefaults::calendarIncludeAllDay), c.includeAllDay);
        EXPECT_FALSE(f.model->showsPrompt());
        EXPECT_EQ(f.model->showsEmptyState(), c.emptyState);
        // With access granted exactly one of the two shows, so reminders alone are enough to bring
        // up the agenda.
        EXPECT_EQ(f.model->showsAgenda(), !c.emptyState);
        EXPECT_EQ(f.model->hasCard(), !c.card.isEmpty());
        EXPECT_EQ(f.card("title"), c.card);
        EXPECT_EQ(f.rowTexts(), c.rows);
    }
}

TEST(CalendarViewModel, TheCardSaysNowOrNextWithTheStatusTimeAndPlace) {
    CalendarItem running =
        item(QStringLiteral("r"), berlinTime(2026, 3, 10, 9, 30), berlinTime(2026, 3, 10, 10, 30), QStringLiteral("Standup"));
    running.location = QStringLiteral("Room 4");
    ViewModelFixture f({running});
    EXPECT_EQ(f.card("label"), QStringLiteral("Now"));
    // The event runs from 9:30 to 10:30, so at 10:00 it is half over and 30 minutes remain.
    EXPECT_EQ(f.card("status"), QStringLiteral("Now \u00b7 30 min left"));
    // The space before AM is the narrow no-break one (U+202F) and the dash is U+2013; an ordinary
    // space or hyphen would fail the comparison.
    EXPECT_EQ(f.card("timeText"), QStringLiteral("9:30\u202fAM \u2013 10:30\u202fAM"));
    EXPECT_EQ(f.card("location"), QStringLiteral("Room 4"));
    // "Room 4" is not a link and the item was given no URL, so there is nothing to join.
    EXPECT_FALSE(f.model->card().value(QStringLiteral("hasJoin")).toBool());
    EXPECT_TRUE(f.row(QStringLiteral("Standup")).value(QStringLiteral("ongoing")).toBool());

    // No title is passed, and the row is later looked up as "Standup", the title item() is
    // expected to fill in. The start at 11:00 is one hour off, hence "in 1 h".
    ViewModelFixture next({item(QStringLiteral("n"), berlinTime(2026, 3, 10, 11), berlinTime(2026, 3, 10, 11, 30))});
    EXPECT_EQ(next.card("label"), QStringLiteral("Next"));
    EXPECT_EQ(next.card("status"), QStringLiteral("in 1 h"));
    EXPECT_FALSE(next.row(QStringLiteral("Standup")).value(QStringLiteral("ongoing")).toBool());
}

TEST(CalendarViewModel, ALocationThatIsTheLinkGivesJoinAndNoPlace) {
    CalendarItem zoom =
        item(QStringLiteral("z"), berlinTime(2026, 3, 10, 10, 5), berlinTime(2026, 3, 10, 10, 35), QStringLiteral("Call"));
    // The link stands in the location and not in the URL field, so the model has to find it there.
    zoom.location = QStringLiteral("https://zoom.us/j/123456789");
    ViewModelFixture f({zoom});
    EXPECT_EQ(f.card("title"), QStringLiteral("Call"));
    EXPECT_TRUE(f.model->card().value(QStringLiteral("hasJoin")).toBool());
    EXPECT_EQ(f.card("joinText"), QStringLiteral("Join Zoom"));
    EXPECT_EQ(f.card("joinHelp"), QStringLiteral("https://zoom.us/j/123456789"));
    // The address is already behind the Join button, so it must not show a second time as the
    // place.
    EXPECT_EQ(f.card("location"), QString());
    const QVariantMap row = f.row(QStringLiteral("Call"));
    EXPECT_TRUE(row.value(QStringLiteral("hasJoin")).toBool());
    EXPECT_EQ(row.value(QStringLiteral("joinText")).toString(), QStringLiteral("Join Zoom"));

    // The URL is taken from the card itself, so this follows the same value from the card through
    // join() to the opener.
    f.model->join(f.model->card().value(QStringLiteral("joinURL")).toUrl());
    EXPECT_EQ(f.opened, std::vector<QUrl>{QUrl(QStringLiteral("https://zoom.us/j/123456789"))});
}

TEST(CalendarViewModel, RowsNameTheirCalendarAndColourTheirDotGreyWithoutAColour) {
    CalendarItem work = item(QStringLiteral("w"), berlinTime(2026, 3, 10, 11), berlinTime(2026, 3, 10, 12));
    CalendarItem bare = item(QStringLiteral("b"), berlinTime(2026, 3, 10, 13), berlinTime(2026, 3, 10, 14),
                             QStringLiteral("Lunch"));
    // Without a calendar there is no name to put after the title and no colour for the dot.
    bare.calendar.reset();
    ViewModelFixture f({work, bare});
    EXPECT_EQ(f.row(QStringLiteral("Standup")).value(QStringLiteral("help")).toString(),
              QStringLiteral("Standup \u00b7 Work"));
    // The expected colour is 255, 128, 0 in whole numbers; the calendar's own colour must reach
    // the dot unchanged.
    EXPECT_EQ(f.row(QStringLiteral("Standup")).value(QStringLiteral("dotColor")).value<QColor>(),
              QColor::fromRgbF(1.0f, 128 / 255.0f, 0.0f));
    EXPECT_EQ(f.row(QStringLiteral("Lunch")).value(QStringLiteral("help")).toString(), QStringLiteral("Lunch"));
    EXPECT_EQ(f.row(QStringLiteral("Lunch")).value(QStringLiteral("dotColor")).value<QColor>(), QColor(142, 142, 147));
}

TEST(CalendarViewModel, RedrawsEvery30SecondsOnlyWhileGrantedAndShown) {
    ViewModelFixture f({});
    // Building the model is not enough to start the timer; it waits for viewShown() and stops
    // again at viewHidden().
    EXPECT_FALSE(f.model->redrawTimer().isActive());
    f.model->viewShown();
    EXPECT_TRUE(f.model->redrawTimer().isActive());
    EXPECT_EQ(f.model->redrawTimer().interval(), 30000);
    f.model->viewHidden();
    EXPECT_FALSE(f.model->redrawTimer().isActive());

    // Without access there are no times on screen that could go stale, so showing the view must
    // leave the timer off.
    ViewModelFixture denied({}, false);
    denied.model->viewShown();
    EXPECT_FALSE(denied.model->redrawTimer().isActive());
}

TEST(CalendarViewModel, TextStrengthsFollowIncreaseContrastWhileShown) {
    ViewModelFixture f({});
    // Sets a known starting point, as the look is shared and another test may have left it
    // different. It comes before the spy, so its own signal is not counted.
    NotchLook::shared().setIncreaseContrast(false);
    EXPECT_DOUBLE_EQ(f.model->secondaryOpacity(), 0.56);
    EXPECT_DOUBLE_EQ(f.model->tertiaryOpacity(), 0.32);
    EXPECT_DOUBLE_EQ(f.model->dividerOpacity(), 0.09);
    QSignalSpy changed(f.model.get(), &CalendarViewModel::changed);
    NotchLook::shared().setIncreaseContrast(true);
    // At least one signal is asked for, not exactly one, so the model is free to announce the
    // change more than once.
    EXPECT_GE(changed.count(), 1);
    EXPECT_DOUBLE_EQ(f.model->primaryOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(f.model->secondaryOpacity(), 0.8);
    EXPECT_DOUBLE_EQ(f.model->tertiaryOpacity(), 0.6);
    EXPECT_DOUBLE_EQ(f.model->dividerOpacity(), 0.3);
    // Puts the shared look back for later tests. The checks above are all EXPECTs, which don't
    // leave the test on failure, so this line is reached even then.
    NotchLook::shared().setIncreaseContrast(false);
}

}  // namespace
}  // namespace orbly::test
