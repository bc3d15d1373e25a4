// GLib's headers name struct members "signals", which Qt defines as a keyword: they come first.
#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include "tests/support/eds_bus.h"

#include "app/compose/app_qml_types.h"
#include "app/productivity/reminder_service.h"
#include "app/productivity/reminder_views.h"
#include "corvana/ui/corvana_qml_api.h"
#include "platform/calendar/eds_task_store.h"
#include "tests/support/qml_test_helper.h"
#include "tests/support/temp_dir.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QDBusMessage>
#include <QDBusConnectionInterface>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orbly::test {
namespace {

// An upper limit in milliseconds, not a delay: qWaitFor returns as soon as its condition holds, so
// only a failing run takes the full 90 seconds.
constexpr int kWaitMs = 90000;

// One VTODO of the built-in "Personal" task list as libecal reads it back.
struct StoredTask {
    QString summary;
    bool completed = false;
    // Stays nullopt for a task without a DUE property.
    std::optional<QDateTime> due;
    // The TZID parameter of DUE as written; empty when the property carries none.
    QString dueZone;
    int alarms = 0;
    // Set only from a trigger that names a moment. A trigger relative to the task leaves it
    // nullopt.
    std::optional<QDateTime> alarmAt;
    QString alarmAction;
};

// Without a zone the fields of the time are taken as UTC; with one they are converted from that
// zone's wall time. For example, 10:30 in Berlin in winter becomes 09:30 UTC. The QDateTime shows
// local time but stands for the same moment.
QDateTime fromTime(ICalTime* time, ICalTimezone* zone) {
    const time_t seconds = zone ? i_cal_time_as_timet_with_zone(time, zone) : i_cal_time_as_timet(time);
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds));
}

// The built-in "Personal" task list, read as another program would.
class PersonalTasks {
public:
    // Blocks until the registry and the client are connected. A failure is recorded and leaves
    // client_ null, so a test has to check ok() before it calls tasks().
    PersonalTasks() {
        GError* error = nullptr;
        registry_ = e_source_registry_new_sync(nullptr, &error);
        if (!registry_) {
            ADD_FAILURE() << "no source registry: " << (error ? error->message : "");
            g_clear_error(&error);
            return;
        }
        // This call hands over a reference, which is dropped right after the connection attempt,
        // whether that worked or not.
        ESource* source = e_source_registry_ref_builtin_task_list(registry_);
        EClient* client =
            e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_TASKS, static_cast<guint32>(-1), nullptr, &error);
        g_object_unref(source);
        if (!client) {
            ADD_FAILURE() << "no task list client: " << (error ? error->message : "");
            g_clear_error(&error);
            return;
        }
        client_ = E_CAL_CLIENT(client);
    }
    // Either pointer may be null after a constructor that stopped early, and g_object_unref does
    // not accept null.
    ~PersonalTasks() {
        if (client_) {
            g_object_unref(client_);
        }
        if (registry_) {
            g_object_unref(registry_);
        }
    }
    bool ok() const { return client_ != nullptr; }

    // Asks the server afresh on every call, so it can be polled. The client must be connected. A
    // failed query is recorded as a test failure and gives an empty list.
    std::vector<StoredTask> tasks() const {
        std::vector<StoredTask> found;
        GSList* components = nullptr;
        GError* error = nullptr;
        // "#t" is the query that matches everything, so completed tasks are listed too; the tests
        // count on that when they look for a finished task.
        if (!e_cal_client_get_object_list_sync(client_, "#t", &components, nullptr, &error)) {
            ADD_FAILURE() << "cannot list tasks: " << (error ? error->message : "");
            g_clear_error(&error);
            return found;
        }
        for (GSList* link = components; link; link = link->next) {
            auto* component = static_cast<ICalComponent*>(link->data);
            StoredTask task;
            task.summary = QString::fromUtf8(i_cal_component_get_summary(component));
            task.completed = i_cal_component_get_status(component) == I_CAL_STATUS_COMPLETED;
            if (ICalProperty* due = i_cal_component_get_first_property(component, I_CAL_DUE_PROPERTY)) {
                ICalTimezone* zone = nullptr;
                if (ICalParameter* tzid = i_cal_property_get_first_parameter(due, I_CAL_TZID_PARAMETER)) {
                    task.dueZone = QString::fromUtf8(i_cal_parameter_get_tzid(tzid));
                    // Resolves the TZID through the server. If that fails the zone stays null and
                    // fromTime reads the value as UTC. The zone belongs to the client, so it is
                    // not released here.
                    e_cal_client_get_timezone_sync(client_, i_cal_parameter_get_tzid(tzid), &zone, nullptr, nullptr);
                    g_object_unref(tzid);
                }
                ICalTime* time = i_cal_property_get_due(due);
                task.due = fromTime(time, zone);
                g_object_unref(time);
                g_object_unref(due);
            }
            // Counts the alarms; with more than one, the action and time of the last that has them
            // are kept. The getters of libical's GLib wrapper return new references, hence the
            // unref for each object.
            for (ICalComponent* alarm = i_cal_component_get_first_component(component, I_CAL_VALARM_COMPONENT); alarm;
                 alarm = i_cal_component_get_next_component(component, I_CAL_VALARM_COMPONENT)) {
                ++task.alarms;
                if (ICalProperty* action = i_cal_component_get_first_property(alarm, I_CAL_ACTION_PROPERTY)) {
                    task.alarmAction = i_cal_property_get_action(action) == I_CAL_ACTION_DISPLAY
                                           ? QStringLiteral("DISPLAY")
                                           : QStringLiteral("other");
                    g_object_unref(action);
                }
                if (ICalProperty* trigger = i_cal_component_get_first_property(alarm, I_CAL_TRIGGER_PROPERTY)) {
                    ICalTrigger* value = i_cal_property_get_trigger(trigger);
                    ICalTime* at = i_cal_trigger_get_time(value);
                    // A relative trigger, such as "15 minutes before", yields the null time here
                    // and must not be turned into a date.
                    if (at && !i_cal_time_is_null_time(at)) {
                        // No zone is passed because iCalendar writes absolute triggers in UTC.
                        task.alarmAt = fromTime(at, nullptr);
                    }
                    if (at) {
                        g_object_unref(at);
                    }
                    g_object_unref(value);
                    g_object_unref(trigger);
                }
                g_object_unref(alarm);
            }
            found.push_back(task);
        }
        // Frees the list together with the reference it holds on each component; the strings were
        // copied into StoredTask before this.
        g_slist_free_full(components, g_object_unref);
        return found;
    }

private:
    ESourceRegistry* registry_ = nullptr;
    ECalClient* client_ = nullptr;
};

// A due time as libical itself reads the task list's own file: a value with "Z" is UTC
// whatever its TZID says (as Evolution and every other reader take it), a zoned one is
// converted from the VTIMEZONE the file carries.
struct StrictDue {
    QString value;   // as written, after the colon
    // Empty when DUE has no TZID parameter.
    QString tzid;
    // Missing when the TZID names a zone that the file does not define.
    std::optional<QDateTime> moment;
};

// Finds the first task with this summary and a due time. It gives nullopt while the file is
// missing, cannot be parsed or does not hold the task yet, so a caller can poll it until the
// server has written the file.
std::optional<StrictDue> strictDue(const EdsBus& bus, const QString& summary) {
    // The data home comes from the test bus's environment, so this is the file of the server on
    // that bus and not the user's own list.
    const QString path = bus.environment().value(QStringLiteral("XDG_DATA_HOME")) +
                         QStringLiteral("/evolution/tasks/system/tasks.ics");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    ICalComponent* calendar = i_cal_parser_parse_string(file.readAll().constData());
    if (!calendar) {
        return std::nullopt;
    }
    std::optional<StrictDue> found;
    for (ICalComponent* todo = i_cal_component_get_first_component(calendar, I_CAL_VTODO_COMPONENT); todo && !found;
         todo = i_cal_component_get_next_component(calendar, I_CAL_VTODO_COMPONENT)) {
        if (QString::fromUtf8(i_cal_component_get_summary(todo)) == summary) {
            if (ICalProperty* due = i_cal_component_get_first_property(todo, I_CAL_DUE_PROPERTY)) {
                StrictDue result;
                // Only the value, without the property name and parameters, so a trailing "Z"
                // stays visible. The string belongs to the caller and is freed below.
                gchar* value = i_cal_property_get_value_as_string(due);
                result.value = QString::fromUtf8(value);
                g_free(value);
                ICalTimezone* zone = nullptr;
                if (ICalParameter* tzid = i_cal_property_get_first_parameter(due, I_CAL_TZID_PARAMETER)) {
                    result.tzid = QString::fromUtf8(i_cal_parameter_get_tzid(tzid));
                    // Looks the zone up in the file's own VTIMEZONE entries and does not ask the
                    // server, so the file has to be complete in itself.
                    zone = i_cal_component_get_timezone(calendar, i_cal_parameter_get_tzid(tzid));
                    g_object_unref(tzid);
                }
                ICalTime* time = i_cal_property_get_due(due);
                time_t seconds = 0;
                // The "Z" is checked first because it outranks the TZID. Under a Berlin TZID in
                // winter, 103000Z means 10:30 UTC, which is 11:30 in Berlin, while 103000 means
                // 10:30 in Berlin, which is 09:30 UTC. A value with neither mark is also read as
                // UTC.
                if (i_cal_time_is_utc(time) || !zone) {
                    seconds = i_cal_time_as_timet(time);
                } else {
                    seconds = i_cal_time_as_timet_with_zone(time, zone);
                }
                if (!i_cal_time_is_utc(time) && !zone && !result.tzid.isEmpty()) {
                    // A zone the file does not define: no reader can place the time.
                    result.moment.reset();
                } else {
                    result.moment = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds));
                }
                g_object_unref(time);
                g_object_unref(due);
                found = result;
            }
        }
        g_object_unref(todo);
    }
    g_object_unref(calendar);
    return found;
}

// A task list of its own whose file may not be written, made the default list.
bool addReadOnlyDefaultList(const QString& folder) {
    GError* error = nullptr;
    // A connection to the registry of its own, needed only to set up the list and released before
    // returning.
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    if (!registry) {
        ADD_FAILURE() << (error ? error->message : "no registry");
        g_clear_error(&error);
        return false;
    }
    const QString path = folder + QStringLiteral("/read-only.ics");
    QFile ics(path);
    ics.open(QIODevice::WriteOnly);
    // A valid calendar without any tasks, so the list can be opened although nothing may be
    // written to it. iCalendar lines end in CRLF.
    ics.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nEND:VCALENDAR\r\n");
    ics.close();
    // With no UID given, the source gets a newly generated one, which is used below to look it up.
    ESource* source = e_source_new(nullptr, nullptr, &error);
    e_source_set_display_name(source, "Shared, read only");
    // Local sources hang under "local-stub" in the registry's tree.
    e_source_set_parent(source, "local-stub");
    // Asking for the extension creates it, and that is what makes the source a task list. The
    // source owns the extension, so there is no unref for it.
    auto* list = static_cast<ESourceBackend*>(e_source_get_extension(source, E_SOURCE_EXTENSION_TASK_LIST));
    e_source_backend_set_backend_name(list, "local");
    auto* local = static_cast<ESourceLocal*>(e_source_get_extension(source, E_SOURCE_EXTENSION_LOCAL_BACKEND));
    GFile* file = g_file_new_for_path(path.toUtf8().constData());
    e_source_local_set_custom_file(local, file);
    g_object_unref(file);
    // The list is read-only through this setting of the source, not through the permissions of the
    // file.
    e_source_local_set_writable(local, FALSE);
    const bool committed = e_source_registry_commit_source_sync(registry, source, nullptr, &error);
    if (!committed) {
        ADD_FAILURE() << (error ? error->message : "not committed");
        g_clear_error(&error);
    } else {
        // The registry lists it once it has taken it in.
        const bool listed = QTest::qWaitFor([&] {
            // The lookup returns a new reference or null, so a hit is released at once. qWaitFor
            // keeps the event loop running between tries, which lets the registry's news arrive.
            ESource* listed = e_source_registry_ref_source(registry, e_source_get_uid(source));
            if (listed) {
                g_object_unref(listed);
            }
            return listed != nullptr;
        }, kWaitMs);
        EXPECT_TRUE(listed) << "the registry lists the new task list";
        // Done only after the wait, so that the registry already knows the source that is to
        // become the default.
        e_source_registry_set_default_task_list(registry, source);
    }
    g_object_unref(source);
    g_object_unref(registry);
    return committed;
}

// The quick field offscreen over the real service on Evolution Data Server.
struct FieldOnEds {
    // Members are destroyed from the last to the first: the QML goes before the field model it
    // shows, the model before the service, and the service before this reference to the store.
    std::shared_ptr<platform::EdsTaskStore> store = std::make_shared<platform::EdsTaskStore>();
    int beeps = 0;
    std::unique_ptr<AppReminderService> service;
    std::unique_ptr<QuickReminderFieldModel> field;
    QmlFixture fixture;

    // Connects to the session bus as it is at this moment, so a test has to create its EdsBus
    // first, and any task list the store should find as well.
    FieldOnEds() {
        AppReminderService::Environment environment{store, nullptr, {}};
        // Counts beeps instead of sounding them. It is set before the environment is moved into
        // the service, and it captures this object, which must therefore stay where it is.
        environment.beep = [this] { ++beeps; };
        service = std::make_unique<AppReminderService>(std::move(environment));
        // Runs on the real clock and zone, so the tests compare due times with a range around the
        // moment of typing and not with a fixed value.
        field = std::make_unique<QuickReminderFieldModel>(*service, ReminderViewTime::system());
        registerAppQmlTypes();
        corvana::prepareEngine(fixture.engine());
    }
    // The model is passed as a plain pointer and stays owned by this struct. The field lies alone
    // in the window, without the rows.
    bool load() {
        const QByteArray qml = R"(
import QtQuick
import Orbly.App
Rectangle {
    width: 420
    height: 40
    color: "black"
    property QtObject field
    QuickReminderField { width: parent.width; model: field }
})";
        const bool loaded = fixture.loadData(qml, {{QStringLiteral("field"), QVariant::fromValue<QObject*>(field.get())}});
        fixture.settle(20);
        return loaded;
    }
    // Needs a successful load(), since the input is looked up without a check. It returns right
    // after the key press; saving goes on afterwards, so callers wait for its effect.
    void typeAndReturn(const QString& typed) {
        fixture.findItem(QStringLiteral("quickReminderInput"))->forceActiveFocus();
        for (const QChar c : typed) {
            QTest::keyClick(fixture.window(), c.toLatin1());
        }
        QTest::keyClick(fixture.window(), Qt::Key_Return);
    }
};

// The real app on the test's bus and display, until the test ends.
class RunningOrbly {
public:
    // Only starts the process; ready() does the waiting. The two removed variables would force the
    // test's own display platform and renderer on the app, which is to choose them as in normal
    // use.
    explicit RunningOrbly(const EdsBus& bus) {
        QProcessEnvironment env = bus.environment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("QT_QUICK_BACKEND"));
        app_.setProcessEnvironment(env);
        app_.setProcessChannelMode(QProcess::ForwardedChannels);
        app_.start(QStringLiteral(ORBLY_APP), {});
    }
    // Asks the app to quit and gives it 30 seconds before it is killed, so no instance keeps the
    // bus name once the test is over.
    ~RunningOrbly() {
        app_.terminate();
        if (!app_.waitForFinished(30000)) {
            app_.kill();
            app_.waitForFinished(10000);
        }
    }
    // The name comes first (the single-instance check takes it at launch) and the actions
    // object later: gdbus guesses the argument types from the object it finds.
    bool ready() {
        return QTest::qWaitFor(
            [] {
                // An error reply, as when nobody owns the name yet, counts as "not yet" and is
                // tried again. The reply has to mention AddReminder, because an answer alone does
                // not show that the actions are there. Each call blocks for at most 2 seconds.
                QDBusMessage introspect = QDBusMessage::createMethodCall(
                    QStringLiteral("app.corvana.orbly"), QStringLiteral("/app/corvana/orbly/Actions"),
                    QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
                const QDBusMessage reply = QDBusConnection::sessionBus().call(introspect, QDBus::Block, 2000);
                return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                       reply.arguments().front().toString().contains(QStringLiteral("AddReminder"));
            },
            kWaitMs);
    }
    // `gdbus call … AddReminder title minutes`: its exit code and what it printed. The
    // minutes are written as a double: gdbus reads the method's types from the app, but when
    // a busy app answers that look-up too late it guesses them from the text ("10" an int).
    static std::pair<int, QString> addReminder(const EdsBus& bus, const QString& title, const QString& minutes) {
        QProcess gdbus;
        gdbus.setProcessEnvironment(bus.environment());
        // gdbus prints errors on its error channel; merging the channels lets the caller find the
        // app's error text in the output.
        gdbus.setProcessChannelMode(QProcess::MergedChannels);
        gdbus.start(QStringLiteral("gdbus"),
                    {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                     QStringLiteral("app.corvana.orbly"), QStringLiteral("--object-path"),
                     QStringLiteral("/app/corvana/orbly/Actions"), QStringLiteral("--method"),
                     QStringLiteral("app.corvana.orbly.Actions.AddReminder"), title, minutes});
        // Also false when gdbus cannot be started. The -1 differs from success, so a caller
        // expecting 0 fails and prints this text.
        if (!gdbus.waitForFinished(kWaitMs)) {
            return {-1, QStringLiteral("gdbus did not answer")};
        }
        return {gdbus.exitCode(), QString::fromUtf8(gdbus.readAll())};
    }

private:
    QProcess app_;
};

// Returns the first match or null. The pointer leads into the vector passed in, so it is valid
// only until that vector is changed or assigned again.
const StoredTask* named(const std::vector<StoredTask>& tasks, const QString& summary) {
    for (const StoredTask& task : tasks) {
        if (task.summary == summary) {
            return &task;
        }
    }
    return nullptr;
}

TEST(RemindersOnEvolutionDataServer, AddsListsAndCompletesTasksFromTheFieldAndTheScriptedAction) {
    // The bus comes first because the registry, the store and the app below all connect to it. The
    // flag true makes Evolution Data Server available there.
    EdsBus bus(true);
    ASSERT_TRUE(bus.ok());
    PersonalTasks personal;
    ASSERT_TRUE(personal.ok());
    FieldOnEds f;
    EXPECT_EQ(f.service->access(), ReminderAccess::granted);
    ASSERT_TRUE(f.load()) << f.fixture.errors().toStdString();

    // Taken before typing, so the time spent on the keys can only lengthen the distance to the due
    // time.
    const QDateTime typedAt = QDateTime::currentDateTime();
    f.typeAndReturn(QStringLiteral("Call Sam in 30 minutes"));
    // The service's own list is the sign that the add went through: the new task has come back
    // from the server.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.service->upcoming().size() == 1; }, kWaitMs));
    EXPECT_EQ(f.service->status(), QStringLiteral("Added to Reminders"));
    EXPECT_EQ(f.field->text(), QString()) << "saved: the field is empty";

    std::vector<StoredTask> stored = personal.tasks();
    ASSERT_EQ(stored.size(), 1u);
    // Refers into stored, which is assigned again further down; this reference must not be used
    // after that.
    const StoredTask& call = stored.front();
    EXPECT_EQ(call.summary, QStringLiteral("Call Sam"));
    ASSERT_TRUE(call.due.has_value());
    const qint64 ahead = typedAt.secsTo(*call.due);
    // The range leaves room for seconds dropped from the due time and for slow typing. Typed at
    // 10:00:40 and due at 10:30:00, for instance, the reminder is 29 minutes 20 seconds ahead.
    EXPECT_GE(ahead, 29 * 60);
    EXPECT_LE(ahead, 32 * 60);
    // On a machine running at UTC the time may be stored without a TZID, so the zone is demanded
    // only where the offset is not zero.
    if (QTimeZone::systemTimeZone().offsetFromUtc(typedAt) != 0) {
        EXPECT_FALSE(call.dueZone.isEmpty());
    }
    EXPECT_EQ(call.alarms, 1);
    EXPECT_EQ(call.alarmAction, QStringLiteral("DISPLAY"));
    // The alarm goes off at the due time itself, with no lead.
    EXPECT_EQ(call.alarmAt, call.due);
    EXPECT_FALSE(call.completed);

    const ReminderItem listed = f.service->upcoming().front();
    EXPECT_EQ(listed.title, QStringLiteral("Call Sam"));
    // The service counts from its own reference date and not from 1970, so the stored moment is
    // converted before comparing.
    EXPECT_EQ(listed.due, secondsSinceReferenceDate(static_cast<double>(call.due->toSecsSinceEpoch())));
    EXPECT_TRUE(listed.color.has_value());
    // From 23:30 on, 30 minutes ahead is already tomorrow: typed at 23:40, the reminder is due at
    // 00:10 and does not belong in today's list.
    if (typedAt.time() < QTime(23, 30)) {
        ASSERT_EQ(f.service->dueToday().size(), 1u);
        EXPECT_EQ(f.service->dueToday().front().id, listed.id);
    }

    // The service drops the item from its list at once, which is checked without waiting. The
    // server takes the change later, so the stored state is polled.
    f.service->complete(listed);
    EXPECT_TRUE(f.service->upcoming().empty());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto tasks = personal.tasks();
            return tasks.size() == 1 && tasks.front().completed;
        },
        kWaitMs));

    // The scripted action of the running app adds a second task.
    RunningOrbly app(bus);
    ASSERT_TRUE(app.ready());
    const QDateTime scriptedAt = QDateTime::currentDateTime();
    const auto [code, output] = RunningOrbly::addReminder(bus, QStringLiteral("Buy milk"), QStringLiteral("10.0"));
    EXPECT_EQ(code, 0) << output.toStdString();
    // Read without polling: the action may report success only once the task is in the list. The
    // completed first task is still there, which makes two.
    stored = personal.tasks();
    ASSERT_EQ(stored.size(), 2u);
    const StoredTask* milk = named(stored, QStringLiteral("Buy milk"));
    ASSERT_NE(milk, nullptr);
    ASSERT_TRUE(milk->due.has_value());
    // The due time falls on a full minute, so it can lie almost a minute off the ten asked for. A
    // call at 10:00:40 gives 560 seconds if cut to 10:10 and 620 if raised to 10:11; both pass the
    // limits below.
    EXPECT_EQ(milk->due->time().second(), 0);
    EXPECT_GE(scriptedAt.secsTo(*milk->due), 9 * 60 - 1);
    EXPECT_LE(scriptedAt.secsTo(*milk->due), 11 * 60);
    EXPECT_EQ(milk->alarms, 1);
    ASSERT_TRUE(milk->alarmAt.has_value());
    // The alarm may differ from the exact 600 seconds by less than one minute, for the same
    // reason.
    EXPECT_LT(std::abs(scriptedAt.secsTo(*milk->alarmAt) - 600), 60);
    EXPECT_FALSE(milk->completed);
    ASSERT_NE(named(stored, QStringLiteral("Call Sam")), nullptr);
    EXPECT_TRUE(named(stored, QStringLiteral("Call Sam"))->completed);
    // Another program's task reaches the service through the list's view.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.service->upcoming().size() == 1; }, kWaitMs));
    EXPECT_EQ(f.service->upcoming().front().title, QStringLiteral("Buy milk"));
}

// A due time in Berlin is stored as Berlin's wall time under its TZID, not as that wall
// time marked UTC ("TZID=…:…Z"), which every reader takes an hour late.
TEST(RemindersOnEvolutionDataServer, ADueTimeIsStoredAsItsZonesWallTime) {
    EdsBus bus(true);
    ASSERT_TRUE(bus.ok());
    FieldOnEds f;
    ASSERT_TRUE(f.load()) << f.fixture.errors().toStdString();
    const QDateTime typedAt = QDateTime::currentDateTime();
    f.typeAndReturn(QStringLiteral("Call Sam in 30 minutes"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.service->upcoming().size() == 1; }, kWaitMs));
    std::optional<StrictDue> due;
    // The server may write its file later than it announces the task, so the file is polled. The
    // lambda keeps the last result in due for the checks below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (due = strictDue(bus, QStringLiteral("Call Sam"))).has_value(); }, kWaitMs))
        << "the task list's file holds the task";
    EXPECT_FALSE(due->value.endsWith(QLatin1Char('Z'))) << due->value.toStdString();
    // Only the end is compared because libical can put a prefix of its own before the zone's name.
    // The check expects the test to run with Berlin as the system zone.
    EXPECT_TRUE(due->tzid.endsWith(QStringLiteral("Europe/Berlin"))) << due->tzid.toStdString();
    ASSERT_TRUE(due->moment.has_value()) << "the file defines the zone it names";
    const qint64 ahead = typedAt.secsTo(*due->moment);
    // Berlin's wall time marked as UTC would lie 60 minutes further on in winter and 120 in
    // summer, so about 90 or 150 minutes ahead, far outside this range.
    EXPECT_GE(ahead, 29 * 60);
    EXPECT_LE(ahead, 32 * 60);
}

// A default list that takes no writes refuses the reminder (it would live only in the
// server's memory) and the field keeps what was typed.
TEST(RemindersOnEvolutionDataServer, AReadOnlyDefaultListRefusesAndTheTextStays) {
    EdsBus bus(true);
    ASSERT_TRUE(bus.ok());
    // Declared before the field so that it is destroyed after it: the list's file must exist as
    // long as the store uses it.
    testing::TempDir folder;
    // The list has to be the default before the store is created, so that the store meets it from
    // the start.
    ASSERT_TRUE(addReadOnlyDefaultList(QString::fromStdString(folder.path().string())));
    FieldOnEds f;
    ASSERT_TRUE(f.load()) << f.fixture.errors().toStdString();
    f.typeAndReturn(QStringLiteral("Call Sam in 30 minutes"));
    // The refusal arrives as a message after a round trip to the server, unlike the immediate beep
    // when access is denied.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.service->status().has_value(); }, kWaitMs));
    EXPECT_EQ(f.service->status(), QStringLiteral("The default Reminders list is read-only"));
    EXPECT_EQ(f.field->text(), QStringLiteral("Call Sam in 30 minutes"));
    EXPECT_TRUE(f.service->upcoming().empty());
}

TEST(RemindersOnEvolutionDataServer, IsDeniedWhereNothingOfItCanStart) {
    // With false, Evolution Data Server cannot be started on this bus, though the bus itself works
    // and the app can still take its name there.
    EdsBus bus(false);
    ASSERT_TRUE(bus.ok());
    FieldOnEds f;
    f.service->refresh();
    EXPECT_EQ(f.service->access(), ReminderAccess::denied);
    ASSERT_TRUE(f.load()) << f.fixture.errors().toStdString();
    f.typeAndReturn(QStringLiteral("Call Sam in 30 minutes"));
    // Checked without waiting: with access denied, Return is refused on the spot.
    EXPECT_EQ(f.beeps, 1);
    EXPECT_EQ(f.field->text(), QStringLiteral("Call Sam in 30 minutes")) << "refused: what was typed stays";
    EXPECT_EQ(f.field->trailingText(), QStringLiteral("Reminders need Evolution Data Server, which isn't running."));

    RunningOrbly app(bus);
    // The app has to offer its actions without the server too, so that a script gets a reason and
    // not just a missing object.
    ASSERT_TRUE(app.ready());
    const auto [code, output] = RunningOrbly::addReminder(bus, QStringLiteral("Buy milk"), QStringLiteral("10.0"));
    // The failure must reach the caller both as an exit code and as the same sentence the field
    // shows.
    EXPECT_NE(code, 0);
    EXPECT_TRUE(output.contains(QStringLiteral("Reminders need Evolution Data Server, which isn't running.")))
        << output.toStdString();
}

}  // namespace
}  // namespace orbly::test
