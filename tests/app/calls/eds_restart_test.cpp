// Evolution Data Server stopped and started again while the calendar tab's services run: the
// tab says the server is not running while it is gone, keeps what the user typed in the
// quick field, and shows the calendar and takes reminders again once the server is back.
// Debian's EDS on a session bus of the test's own (its registry and calendar factory
// started there by the bus); the restart stops both as a crash would and starts them
// again as another program would, by asking for the registry.

// GLib's headers name struct members "signals", which Qt defines as a keyword: they come first.
#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include "tests/support/eds_bus.h"

#include "app/calls/calendar_fetch_queue.h"
#include "app/calls/calendar_service.h"
#include "app/calls/calendar_view_model.h"
#include "app/productivity/reminder_service.h"
#include "app/productivity/reminder_views.h"
#include "kit/foundation/settings_store.h"
#include "platform/calendar/eds_calendar_store.h"
#include "platform/calendar/eds_source_registry.h"
#include "platform/calendar/eds_task_store.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

Q_LOGGING_CATEGORY(lcRestartTest, "app.corvana.orbly.test.edsRestart")

namespace orbly::test {
namespace {

constexpr int kWaitMs = 90000;
const QString kRegistry = QStringLiteral("org.gnome.evolution.dataserver.Sources5");
const QString kCalendars = QStringLiteral("org.gnome.evolution.dataserver.Calendar8");

// Adds one event for today to the built-in calendar, as another program would; its own
// connection goes with it.
bool addEvent(const QString& uid, const QString& summary) {
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    if (!registry) {
        ADD_FAILURE() << (error ? error->message : "no registry");
        g_clear_error(&error);
        return false;
    }
    ESource* source = e_source_registry_ref_builtin_calendar(registry);
    EClient* client =
        e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, static_cast<guint32>(-1), nullptr, &error);
    g_object_unref(source);
    bool added = false;
    if (client) {
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(3600);
        const QString ics = QStringLiteral("BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:%2\r\n"
                                           "DTSTART:%3\r\nDTEND:%4\r\nEND:VEVENT\r\n")
                                .arg(uid, summary, start.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")),
                                     start.addSecs(1800).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")));
        ICalComponent* component = i_cal_component_new_from_string(ics.toUtf8().constData());
        added = e_cal_client_create_object_sync(E_CAL_CLIENT(client), component, E_CAL_OPERATION_FLAG_NONE, nullptr,
                                                nullptr, &error);
        g_object_unref(component);
        g_object_unref(client);
    }
    if (!added) {
        ADD_FAILURE() << (error ? error->message : "not added");
        g_clear_error(&error);
    }
    g_object_unref(registry);
    return added;
}

bool owned(const QString& name) {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
}

// The process has ended (a zombie counts: it runs no more).
bool exited(uint pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end < 0 || line.mid(end + 2, 1) == "Z";
}

// Stops the server as a crash would: the calendar factory, then its registry, at once and
// without their own clean-up. (A factory stopped with SIGTERM may still be running when the
// registry's name goes, and then asks the bus for the registry again itself.)
bool stopServer() {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    std::vector<uint> pids;
    for (const QString& name : {kCalendars, kRegistry}) {
        pids.push_back(bus->servicePid(name).value());
    }
    for (const uint pid : pids) {
        if (pid > 1) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }
    return QTest::qWaitFor(
        [&] {
            return std::all_of(pids.begin(), pids.end(), [](uint pid) { return pid <= 1 || exited(pid); }) &&
                   !owned(kRegistry) && !owned(kCalendars);
        },
        kWaitMs);
}

// Starts the registry as any program asking for it does (the bus starts it).
bool startServer() {
    QDBusMessage ping = QDBusMessage::createMethodCall(kRegistry, QStringLiteral("/org/gnome/evolution/dataserver/SourceManager"),
                                                       QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    QDBusConnection::sessionBus().call(ping, QDBus::Block, kWaitMs);
    return QTest::qWaitFor([] { return owned(kRegistry); }, kWaitMs);
}

// The services the bus was asked to start since `from` (a length of its log), with who asked,
// one a line.
std::string startsSince(const EdsBus& bus, qsizetype from) {
    // A round trip on GLib's connection first: what this process sent before is handled.
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (GVariant* id = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                                   G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr)) {
        g_variant_unref(id);
    }
    g_object_unref(connection);
    QStringList starts;
    for (const QString& line : bus.log().mid(from).split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("Activating service"))) {
            starts.append(line);
        }
    }
    return starts.join(QLatin1Char('\n')).toStdString();
}

bool lists(const AppCalendarService& service, const QString& uid) {
    const QList<AgendaEvent> events = service.events();
    return std::any_of(events.begin(), events.end(),
                       [&](const AgendaEvent& event) { return event.id.startsWith(uid + QLatin1Char('|')); });
}

TEST(EvolutionDataServerRestart, TheTabSaysItIsGoneKeepsTheTypedTextAndComesBackWithIt) {
    EdsBus bus(true);
    ASSERT_TRUE(bus.ok());
    ASSERT_TRUE(addEvent(QStringLiteral("standup-1"), QStringLiteral("Standup")));

    MemorySettingsStore settings;
    auto tasks = std::make_shared<platform::EdsTaskStore>();
    AppCalendarService service({std::make_shared<platform::EdsCalendarStore>(), SystemClock::shared(),
                                mainThreadTimerScheduler()});
    AppReminderService::Environment reminderEnvironment{tasks, nullptr, {}};
    int beeps = 0;
    reminderEnvironment.beep = [&beeps] { ++beeps; };
    service.setReminders(std::make_unique<AppReminderService>(std::move(reminderEnvironment)));
    auto* reminders = static_cast<AppReminderService*>(service.reminders());
    CalendarViewModel tab(service, settings);
    QuickReminderFieldModel field(*reminders, ReminderViewTime::system());

    service.refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lists(service, QStringLiteral("standup-1")); }, kWaitMs));
    EXPECT_FALSE(tab.showsPrompt());

    // Gone: said where the user looks, and nothing typed is lost.
    ASSERT_TRUE(stopServer());
    const qsizetype stopped = bus.log().size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.access() == CalendarAccess::denied; }, kWaitMs))
        << "the tab still reads the server as running";
    EXPECT_TRUE(tab.showsPrompt());
    EXPECT_EQ(tab.promptText(), QStringLiteral("Calendars need Evolution Data Server, which isn't running."));
    EXPECT_TRUE(service.events().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return reminders->access() == ReminderAccess::denied; }, kWaitMs));
    EXPECT_EQ(field.trailingText(), QStringLiteral("Reminders need Evolution Data Server, which isn't running."));
    field.setText(QStringLiteral("Call Sam in 30 minutes"));
    field.submit();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(field.text(), QStringLiteral("Call Sam in 30 minutes"));
    // Gone means gone: a refresh does not start it again behind the user's back.
    service.refresh();
    ASSERT_TRUE(calendarFetchQueue().waitUntilIdle());
    ASSERT_TRUE(reminderStoreQueue().waitUntilIdle());
    EXPECT_FALSE(owned(kRegistry));
    // Nor does letting go of what the old server served (a view's last calls, addressed to
    // the calendar factory's name, would have the bus start a new one).
    EXPECT_EQ(startsSince(bus, stopped), "");

    // Back (started by someone else): the calendar and the reminders follow without a restart.
    ASSERT_TRUE(startServer());
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.access() == CalendarAccess::granted; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lists(service, QStringLiteral("standup-1")); }, kWaitMs))
        << "the calendar is still empty after the server came back";
    EXPECT_FALSE(tab.showsPrompt());
    ASSERT_TRUE(QTest::qWaitFor([&] { return reminders->access() == ReminderAccess::granted; }, kWaitMs));
    // The status shows for a few seconds only: the last one is kept for a failure.
    QString status;
    QObject::connect(reminders, &AppReminderService::statusChanged, reminders,
                     [&] { status = reminders->status().value_or(status); });
    field.submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reminders->upcoming().size() == 1; }, kWaitMs))
        << "the reminder's status: " << status.toStdString();
    EXPECT_EQ(reminders->status(), QStringLiteral("Added to Reminders"));
    EXPECT_EQ(field.text(), QString());
    EXPECT_EQ(reminders->upcoming().front().title, QStringLiteral("Call Sam"));

    // A change another program makes after the restart reaches the tab through the new
    // connection's view.
    ASSERT_TRUE(addEvent(QStringLiteral("review-1"), QStringLiteral("Review")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return lists(service, QStringLiteral("review-1")); }, kWaitMs));
}

// The case the test above meets only now and then, made certain: the client and view of a
// task list are let go of after their server went and the client's proxy knows it.
TEST(EvolutionDataServerRestart, LettingGoOfAGoneServersClientsStartsNothing) {
    EdsBus bus(true);
    ASSERT_TRUE(bus.ok());
    platform::eds::SourceClients tasks({E_SOURCE_EXTENSION_TASK_LIST, E_CAL_CLIENT_SOURCE_TYPE_TASKS, "task list"},
                                       lcRestartTest, [] {}, {});
    ASSERT_TRUE(tasks.connect());
    ESource* source = e_source_registry_ref_builtin_task_list(tasks.registry());
    ASSERT_NE(source, nullptr);
    platform::eds::SourceClients::Client* client = tasks.clientFor(source);
    g_object_unref(source);
    ASSERT_NE(client, nullptr);
    ASSERT_NE(client->view, nullptr);
    GDBusProxy* proxy = E_CLIENT_GET_CLASS(client->client)->get_dbus_proxy(E_CLIENT(client->client));

    ASSERT_TRUE(stopServer());
    // Addressed to the factory's well-known name from here on, unless told otherwise.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            gchar* owner = g_dbus_proxy_get_name_owner(proxy);
            g_free(owner);
            return owner == nullptr;
        },
        kWaitMs));
    const qsizetype stopped = bus.log().size();
    tasks.keepOnly({});
    EXPECT_EQ(startsSince(bus, stopped), "");
    EXPECT_FALSE(owned(kRegistry));
    EXPECT_FALSE(owned(kCalendars));
}

// Criticals GLib and libedataserver log (a disposed registry's settings, its sources).
std::atomic<int> criticals{0};

void countCriticals(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
    if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR)) {
        ++criticals;
    }
    g_log_default_handler(domain, level, message, data);
}

// The calendar and the task store drop and take the registry again at the same moment, as
// both do when the server comes back, while the main thread runs the registry's callbacks:
// each must be handed a registry it can use.
TEST(EvolutionDataServerRestart, BothStoresTakingTheRegistryAgainAtOnceGetAUsableOne) {
    EdsBus bus(true);
    ASSERT_TRUE(bus.ok());
    g_log_set_default_handler(countCriticals, nullptr);
    constexpr int kRounds = 40;
    std::atomic<int> running{2};
    std::atomic<int> unusable{0};
    auto takeAgain = [&](platform::eds::SourceClients::Kind kind) {
        platform::eds::SourceClients clients(kind, lcRestartTest, [] {}, {});
        for (int round = 0; round < kRounds; ++round) {
            if (!clients.reconnect()) {
                ++unusable;
                continue;
            }
            // Reads the registry's settings (the default list's UID) and its sources.
            ESource* source = e_source_registry_ref_default_task_list(clients.registry());
            if (!source) {
                ++unusable;
                continue;
            }
            g_object_unref(source);
        }
        --running;
    };
    std::thread calendars(takeAgain, platform::eds::SourceClients::Kind{E_SOURCE_EXTENSION_CALENDAR,
                                                                        E_CAL_CLIENT_SOURCE_TYPE_EVENTS, "calendar"});
    std::thread taskLists(takeAgain, platform::eds::SourceClients::Kind{E_SOURCE_EXTENSION_TASK_LIST,
                                                                        E_CAL_CLIENT_SOURCE_TYPE_TASKS, "task list"});
    while (running.load() > 0) {
        g_main_context_iteration(nullptr, FALSE);
        QCoreApplication::processEvents();
    }
    calendars.join();
    taskLists.join();
    g_log_set_default_handler(g_log_default_handler, nullptr);
    EXPECT_EQ(unusable.load(), 0);
    EXPECT_EQ(criticals.load(), 0);
}

}  // namespace
}  // namespace orbly::test
