// GLib's headers name struct members "signals", which Qt defines as a keyword: they come first.
#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include "app/calls/calendar_fetch_queue.h"
#include "app/calls/calendar_service.h"
#include "kit/calls/meeting_link.h"
#include "platform/calendar/eds_calendar_store.h"
#include "tests/support/eds_bus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace orbly::test {
namespace {

using testing::TempDir;

// An upper bound in milliseconds, not a delay: QTest::qWaitFor returns as soon as its condition
// holds, so the full 90 s pass only when a wait fails.
constexpr int kWaitMs = 90000;

// The built-in "Personal" calendar, written to as another program would.
class PersonalCalendar {
public:
    // Failures use ADD_FAILURE because the fatal ASSERT macros return from the function in a way a
    // constructor does not allow. An early return leaves client_ null, which ok() tells the test.
    PersonalCalendar() {
        GError* error = nullptr;
        registry_ = e_source_registry_new_sync(nullptr, &error);
        if (!registry_) {
            ADD_FAILURE() << "no source registry: " << (error ? error->message : "");
            g_clear_error(&error);
            return;
        }
        ESource* source = e_source_registry_ref_builtin_calendar(registry_);
        // The largest guint32 tells libecal not to wait for the backend to reach its data store.
        // The client holds its own reference to the source, so this one is dropped right after.
        EClient* client = e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, static_cast<guint32>(-1),
                                                    nullptr, &error);
        g_object_unref(source);
        if (!client) {
            ADD_FAILURE() << "no calendar client: " << (error ? error->message : "");
            g_clear_error(&error);
            return;
        }
        client_ = E_CAL_CLIENT(client);
        // libical owns its built-in zones, so the destructor leaves berlin_ alone. The zone is
        // added to the calendar so that an event naming it by TZID can be resolved.
        berlin_ = i_cal_timezone_get_builtin_timezone("Europe/Berlin");
        if (!e_cal_client_add_timezone_sync(client_, berlin_, nullptr, &error)) {
            ADD_FAILURE() << "cannot add a zone: " << (error ? error->message : "");
            g_clear_error(&error);
        }
    }
    ~PersonalCalendar() {
        if (client_) {
            g_object_unref(client_);
        }
        if (registry_) {
            g_object_unref(registry_);
        }
    }
    bool ok() const { return client_ != nullptr; }
    // Read from the zone itself, since a built-in libical zone can carry a prefixed TZID instead
    // of the plain name it was looked up by. Check ok() first: berlin_ is null after an early
    // return.
    QString berlinID() const { return QString::fromUtf8(i_cal_timezone_get_tzid(berlin_)); }

    // Adds one VEVENT written in iCalendar.
    void add(const QString& event) {
        ICalComponent* component = i_cal_component_new_from_string(event.toUtf8().constData());
        // ASSERT_NE leaves only add(), not the test that called it: the test goes on without the
        // event.
        ASSERT_NE(component, nullptr) << event.toStdString();
        GError* error = nullptr;
        gchar* uid = nullptr;
        const bool added = e_cal_client_create_object_sync(client_, component, E_CAL_OPERATION_FLAG_NONE, &uid,
                                                           nullptr, &error);
        EXPECT_TRUE(added) << (error ? error->message : "") << "\n" << event.toStdString();
        g_clear_error(&error);
        g_free(uid);
        g_object_unref(component);
    }

private:
    ESourceRegistry* registry_ = nullptr;
    ECalClient* client_ = nullptr;
    ICalTimezone* berlin_ = nullptr;
};

QString stamp(const QDate& day) { return day.toString(QStringLiteral("yyyyMMdd")); }

// Each property in lines must end in CRLF, the last one too, since END:VEVENT follows directly.
// The two-argument arg() fills both places in one pass, so a percent sign in lines is not taken
// for a place marker.
QString vevent(const QString& uid, const QString& lines) {
    return QStringLiteral("BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:20260101T000000Z\r\n%2END:VEVENT\r\n").arg(uid, lines);
}

AppCalendarService::Environment realEnvironment(std::shared_ptr<platform::CalendarStore> store) {
    return AppCalendarService::Environment{std::move(store), SystemClock::shared(), mainThreadTimerScheduler()};
}

// Callers end the prefix with the bar that closes the identifier, so that "late-1|" does not match
// an event called late-10.
int countIDsStartingWith(const QList<AgendaEvent>& events, const QString& prefix) {
    return static_cast<int>(std::count_if(events.begin(), events.end(),
                                          [&](const AgendaEvent& event) { return event.id.startsWith(prefix); }));
}

TEST(CalendarOnEvolutionDataServer, PublishesTheOccurrencesOfTheEnabledCalendarsAndFollowsChanges) {
    // Declared first, so the bus is destroyed last, after the service, the store and the calendar
    // client.
    EdsBus bus(true);
    ASSERT_TRUE(bus.ok());
    PersonalCalendar personal;
    ASSERT_TRUE(personal.ok());
    const QDate today = QDate::currentDate();
    const QDate tomorrow = today.addDays(1);
    const QString zone = personal.berlinID();
    personal.add(vevent(QStringLiteral("meeting-1"),
                        QStringLiteral("SUMMARY:Standup\r\nDTSTART;TZID=%1:%2T100000\r\nDTEND;TZID=%1:%2T103000\r\n"
                                       "URL:https://meet.google.com/abc-defg-hij\r\n")
                            .arg(zone, stamp(today))));
    // A DTEND given as a date is exclusive: from tomorrow to the day after is a single all-day
    // event, tomorrow's.
    personal.add(vevent(QStringLiteral("holiday-1"),
                        QStringLiteral("SUMMARY:Holiday\r\nDTSTART;VALUE=DATE:%1\r\nDTEND;VALUE=DATE:%2\r\n")
                            .arg(stamp(tomorrow), stamp(tomorrow.addDays(1)))));
    personal.add(vevent(QStringLiteral("cancelled-1"),
                        QStringLiteral("SUMMARY:Called off\r\nSTATUS:CANCELLED\r\nDTSTART:%1T120000Z\r\n"
                                       "DTEND:%1T130000Z\r\n")
                            .arg(stamp(today))));
    // The rule has no end; the fetched span of today and tomorrow cuts it to two occurrences.
    personal.add(vevent(QStringLiteral("series-1"),
                        QStringLiteral("SUMMARY:Stretch\r\nDTSTART:%1T140000Z\r\nDTEND:%1T141500Z\r\n"
                                       "RRULE:FREQ=DAILY\r\n")
                            .arg(stamp(today))));

    auto store = std::make_shared<platform::EdsCalendarStore>();
    AppCalendarService service(realEnvironment(store));
    EXPECT_EQ(service.access(), CalendarAccess::granted);
    service.refresh();
    // Four is one meeting, one holiday and two days of the series; the cancelled event is left
    // out. qWaitFor keeps the event loop running, which the service needs to receive a fetch's
    // result.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.events().size() == 4; }, kWaitMs)) << service.events().size();

    const QList<AgendaEvent> events = service.events();
    EXPECT_EQ(countIDsStartingWith(events, QStringLiteral("meeting-1|")), 1);
    EXPECT_EQ(countIDsStartingWith(events, QStringLiteral("holiday-1|")), 1);
    EXPECT_EQ(countIDsStartingWith(events, QStringLiteral("series-1|")), 2);
    EXPECT_EQ(countIDsStartingWith(events, QStringLiteral("cancelled-1|")), 0);
    for (const AgendaEvent& event : events) {
        EXPECT_EQ(event.calendarTitle, QStringLiteral("Personal"));
        if (event.id.startsWith(QStringLiteral("meeting-1|"))) {
            // From its zone into the system's.
            const QTimeZone berlin("Europe/Berlin");
            // QDateTime compares instants, so this holds in whatever zone the machine runs.
            EXPECT_EQ(event.start, QDateTime(today, QTime(10, 0), berlin));
            EXPECT_EQ(event.end, QDateTime(today, QTime(10, 30), berlin));
            EXPECT_FALSE(event.isAllDay);
            ASSERT_TRUE(event.meetingLink());
            EXPECT_EQ(event.meetingLink()->provider, MeetingProvider::meet);
            EXPECT_EQ(event.meetingLink()->url, QUrl(QStringLiteral("https://meet.google.com/abc-defg-hij")));
        }
        if (event.id.startsWith(QStringLiteral("holiday-1|"))) {
            EXPECT_TRUE(event.isAllDay);
            // A plain date has no zone, so an all-day event starts at the system's own midnight.
            EXPECT_EQ(event.start, QDateTime(tomorrow, QTime(0, 0), QTimeZone::systemTimeZone()));
        }
    }
    const auto series = std::find_if(events.begin(), events.end(), [](const AgendaEvent& event) {
        return event.id.startsWith(QStringLiteral("series-1|"));
    });
    ASSERT_NE(series, events.end());
    // The first match must be today's occurrence. Its number counts seconds from the start of 2001
    // in UTC: were today 2026-03-10, 14:00 UTC is 1773151200 since 1970, and less 978307200 that
    // gives series-1|794844000.0.
    EXPECT_EQ(series->id, QStringLiteral("series-1|") +
                              QString::number(QDateTime(today, QTime(14, 0), QTimeZone::utc()).toSecsSinceEpoch() -
                                                  978307200) +
                              QStringLiteral(".0"));

    // Added while the service runs, with no periodic refresh: the store's change brings it.
    EXPECT_FALSE(service.autoRefreshActive());
    personal.add(vevent(QStringLiteral("late-1"), QStringLiteral("SUMMARY:Late addition\r\nDTSTART:%1T160000Z\r\n"
                                                                 "DTEND:%1T163000Z\r\n")
                                                      .arg(stamp(today))));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return countIDsStartingWith(service.events(), QStringLiteral("late-1|")) == 1; }, kWaitMs));
    // The earlier four and the new one: the second fetch replaced the list and did not append to
    // it.
    EXPECT_EQ(service.events().size(), 5);
}

TEST(CalendarOnEvolutionDataServer, IsDeniedWhereNothingOfItCanStart) {
    EdsBus bus(false);
    ASSERT_TRUE(bus.ok());
    auto store = std::make_shared<platform::EdsCalendarStore>();
    AppCalendarService service(realEnvironment(store));
    EXPECT_EQ(service.access(), CalendarAccess::denied);
    int changes = 0;
    QObject::connect(&service, &CalendarService::eventsChanged, [&] { ++changes; });
    service.setAutoRefresh(true);
    service.requestAccess();
    // The new connection is tried and fails: still denied, and nothing listed.
    ASSERT_TRUE(calendarFetchQueue().waitUntilIdle());
    // An idle queue means the attempt has run, but its result still has to pass through the main
    // thread's event loop. Without this the checks would look too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(service.access(), CalendarAccess::denied);
    EXPECT_FALSE(store->isAvailable());
    EXPECT_TRUE(service.events().isEmpty());
    // An attempt that fails while access is already denied announces nothing.
    EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace orbly::test
