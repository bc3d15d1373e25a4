// GLib's headers name struct members "signals", which Qt defines as a keyword: they come first.
#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include "tests/support/eds_bus.h"

#include "app/dictation/dictation_library.h"
#include "app/productivity/scratchpad_store.h"
#include "platform/calendar/eds_task_store.h"
#include "tests/app/dictation/delivery_fixture.h"
#include "tests/support/temp_dir.h"

#include <QDateTime>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace orbly {
namespace {

// Sends one dictated sentence through the controller and the real voice-note router, then checks
// where it ended up: the data server's built-in task list, Markdown files in a notes folder, or
// the clipboard when the server is absent. Each test sets up its bus first, builds the desktop
// fixture on it, dictates, and waits for the router's outcome before looking at anything else.
// Tasks are read back through a separate libecal client, and the library's history is compared
// both in memory and on disk. The waits share this limit in milliseconds.
constexpr int kWaitMs = 90000;

// One VTODO of the built-in task list as another program reads it.
struct StoredTask {
    QString uid;
    QString summary;
    QString description;
    // Empty when the task has no DUE property, so a comparison with a date fails instead of
    // matching some default.
    std::optional<QDateTime> due;
    // "DISPLAY", "other" for a different action, or empty when there is no alarm or no action.
    QString alarmAction;
    std::optional<QDateTime> alarmAt;
};

// With a zone the clock time is read in that zone, without one as UTC. For example, 09:00 in a
// zone two hours ahead is 07:00 UTC; dropping the zone would make the result two hours late. The
// result is an instant, so it compares equal to the same moment in local time.
QDateTime fromTime(ICalTime* time, ICalTimezone* zone) {
    const time_t seconds = zone ? i_cal_time_as_timet_with_zone(time, zone) : i_cal_time_as_timet(time);
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds));
}

// Opens its own registry and client, so a task shows up only if it really reached the server.
// Errors are reported with ADD_FAILURE because ASSERT macros cannot be used in a function that
// returns a value; the caller then gets an empty list. `sourceUID` stays untouched if the registry
// cannot be opened.
std::vector<StoredTask> builtinTasks(QString* sourceUID) {
    std::vector<StoredTask> found;
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    if (!registry) {
        ADD_FAILURE() << "no source registry: " << (error ? error->message : "");
        g_clear_error(&error);
        return found;
    }
    ESource* source = e_source_registry_ref_builtin_task_list(registry);
    *sourceUID = QString::fromUtf8(e_source_get_uid(source));
    // The -1 means not to wait for the backend to be fully connected.
    EClient* client =
        e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_TASKS, static_cast<guint32>(-1), nullptr, &error);
    // Our reference is no longer needed once the connection attempt is over, whether or not it
    // succeeded.
    g_object_unref(source);
    if (!client) {
        ADD_FAILURE() << "no task list client: " << (error ? error->message : "");
        g_clear_error(&error);
        g_object_unref(registry);
        return found;
    }
    ECalClient* tasks = E_CAL_CLIENT(client);
    GSList* components = nullptr;
    // "#t" is the query expression for true, so it matches every component in the list.
    if (e_cal_client_get_object_list_sync(tasks, "#t", &components, nullptr, &error)) {
        for (GSList* link = components; link; link = link->next) {
            auto* component = static_cast<ICalComponent*>(link->data);
            StoredTask task;
            task.uid = QString::fromUtf8(i_cal_component_get_uid(component));
            task.summary = QString::fromUtf8(i_cal_component_get_summary(component));
            // DESCRIPTION is optional in a task, and the getter returns null when it is missing.
            if (const gchar* description = i_cal_component_get_description(component)) {
                task.description = QString::fromUtf8(description);
            }
            if (ICalProperty* due = i_cal_component_get_first_property(component, I_CAL_DUE_PROPERTY)) {
                ICalTimezone* zone = nullptr;
                if (ICalParameter* tzid = i_cal_property_get_first_parameter(due, I_CAL_TZID_PARAMETER)) {
                    // The client owns the zone it hands out, so the zone is not released here. If
                    // the lookup fails, `zone` stays null and the time is read as UTC.
                    e_cal_client_get_timezone_sync(tasks, i_cal_parameter_get_tzid(tzid), &zone, nullptr, nullptr);
                    g_object_unref(tzid);
                }
                // The libical-glib getters used here return new objects, which is why each one is
                // paired with its own unref.
                ICalTime* time = i_cal_property_get_due(due);
                task.due = fromTime(time, zone);
                g_object_unref(time);
                g_object_unref(due);
            }
            // Only the first alarm is looked at; further ones would go unnoticed.
            if (ICalComponent* alarm = i_cal_component_get_first_component(component, I_CAL_VALARM_COMPONENT)) {
                if (ICalProperty* action = i_cal_component_get_first_property(alarm, I_CAL_ACTION_PROPERTY)) {
                    task.alarmAction = i_cal_property_get_action(action) == I_CAL_ACTION_DISPLAY ? QStringLiteral("DISPLAY")
                                                                                                : QStringLiteral("other");
                    g_object_unref(action);
                }
                if (ICalProperty* trigger = i_cal_component_get_first_property(alarm, I_CAL_TRIGGER_PROPERTY)) {
                    ICalTrigger* value = i_cal_property_get_trigger(trigger);
                    ICalTime* at = i_cal_trigger_get_time(value);
                    // A trigger relative to the task, such as 15 minutes before, carries a null
                    // time and leaves `alarmAt` empty. An absolute trigger is in UTC, hence no
                    // zone.
                    if (at && !i_cal_time_is_null_time(at)) {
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
        // Frees the list together with the components, whose strings have been copied into `found`
        // by now.
        g_slist_free_full(components, g_object_unref);
    } else {
        ADD_FAILURE() << "cannot list tasks: " << (error ? error->message : "");
        g_clear_error(&error);
    }
    // `tasks` is the same object as `client` under another type, so this one unref releases it.
    g_object_unref(tasks);
    g_object_unref(registry);
    return found;
}

// The controller's voice-note run with the real router over the data server's task lists,
// the app's notes store and the dictation library, both in a folder of the test's own.
struct VoiceNotesOnTheDesktop {
    // Members are destroyed in reverse order, so the folder is removed only after everything that
    // writes into it is gone.
    testing::TempDir data;
    // Declared before the fixture because the router's addNote callback uses it and must not
    // outlive it.
    std::unique_ptr<AppScratchpadStore> notesStore;
    testing::DeliveryFixture f;
    DictationLibraryFiles libraryFiles{data / "Dictation"};
    std::unique_ptr<DictationLibrary> library;
    std::unique_ptr<DictationLibraryHistory> libraryHistory;

    // Settings, history sink and router are all in place before f.start() runs the controller. The
    // callbacks capture `this`, so the object must stay where it was built.
    explicit VoiceNotesOnTheDesktop(VoiceNoteDestination destination) {
        AppScratchpadStore::Environment environment;
        environment.dataFolder = data.path();
        notesStore = std::make_unique<AppScratchpadStore>(std::move(environment));
        // The note is spoken now, so "tomorrow" is the real one.
        f.c.timers.clock->setNow(static_cast<double>(QDateTime::currentSecsSinceEpoch()));
        f.c.settings.setValue(DictationSettings::Keys::history, true);
        f.c.settings.setValue(DictationSettings::Keys::voiceNotes, true);
        f.c.settings.setValue(DictationSettings::Keys::voiceNoteDestination, toString(destination));
        library = std::make_unique<DictationLibrary>(
            DictationLibrary::Environment{f.c.settings, libraryFiles, f.c.timers.clock, f.c.timers.scheduler()});
        libraryHistory =
            std::make_unique<DictationLibraryHistory>([this]() -> DictationLibrary& { return *library; });
        f.historySink = libraryHistory.get();
        VoiceNoteRouter::Services services;
        services.tasks = std::make_shared<platform::EdsTaskStore>();
        services.addNote = [this](const QString& text) -> std::optional<bool> { return notesStore->addNote(text); };
        f.useRouter(std::move(services));
        f.start();
    }
    ~VoiceNotesOnTheDesktop() {
        // The controller goes before the history it records into.
        f.c.controller.reset();
    }

    // Keeps the event loop turning while it polls. A different outcome does not fail early; it
    // shows up as a timeout.
    bool outcomeIs(const VoiceNoteRouter::Outcome& outcome) {
        return QTest::qWaitFor([&] { return f.router->lastOutcome() == outcome; }, kWaitMs);
    }
    // The library's history as it published it, and as its file holds it once written.
    void expectRecorded(std::optional<VoiceNoteDestination> destination) {
        // The file is written behind the published history, so it may be read only after pending
        // writes are done.
        library->waitForWrites();
        const DictationHistory saved = libraryFiles.loadHistory();
        // The same expectations run on both copies; nullopt stands for a note that must leave no
        // entry.
        for (const DictationHistory* history : {&library->history(), &saved}) {
            if (!destination) {
                EXPECT_TRUE(history->entries.empty());
                continue;
            }
            // Guards the indexing below. On a mismatch it leaves only this function, and the
            // calling test goes on.
            ASSERT_EQ(history->entries.size(), 1u);
            EXPECT_EQ(history->entries[0].destination, destination);
            EXPECT_EQ(history->entries[0].text, QStringLiteral("Call mom tomorrow at 9."));
        }
    }

};

TEST(DictationVoiceNotesOnTheDesktop, AReminderWithItsDueTimeAndAlarmLandsInTheBuiltInTaskList) {
    // Created before the desktop so that the task store finds it, and destroyed after it for the
    // same reason.
    test::EdsBus bus(true);
    ASSERT_TRUE(bus.ok());
    VoiceNotesOnTheDesktop desktop(VoiceNoteDestination::reminders);
    desktop.f.dictate(QStringLiteral("call mom tomorrow at 9"), true);
    ASSERT_TRUE(desktop.outcomeIs(VoiceNoteRouter::Outcome::sent(VoiceNoteDestination::reminders)));
    EXPECT_EQ(desktop.f.messages(), QStringList{QStringLiteral("Added to Reminders")});

    QString listUID;
    const std::vector<StoredTask> stored = builtinTasks(&listUID);
    EXPECT_EQ(listUID, QStringLiteral("system-task-list"));
    ASSERT_EQ(stored.size(), 1u);
    const StoredTask& task = stored.front();
    // The title loses the words that became the due time, while the description keeps the whole
    // sentence.
    EXPECT_EQ(task.summary, QStringLiteral("Call mom"));
    EXPECT_EQ(task.description, QStringLiteral("Call mom tomorrow at 9."));
    // Nine o'clock local time on the next day: dictated on 3 March, the task is due on 4 March at
    // 09:00. The alarm is expected at that same moment, with no lead time.
    const QDateTime nineTomorrow(QDate::currentDate().addDays(1), QTime(9, 0));
    EXPECT_EQ(task.due, nineTomorrow);
    EXPECT_EQ(task.alarmAction, QStringLiteral("DISPLAY"));
    EXPECT_EQ(task.alarmAt, nineTomorrow);
    desktop.expectRecorded(VoiceNoteDestination::reminders);
}

TEST(DictationVoiceNotesOnTheDesktop, WithoutTheDataServerTheTextStaysOnTheClipboard) {
    // The bus itself runs, but without the data server on it.
    test::EdsBus bus(false);
    ASSERT_TRUE(bus.ok());
    VoiceNotesOnTheDesktop desktop(VoiceNoteDestination::reminders);
    desktop.f.dictate(QStringLiteral("call mom tomorrow at 9"), true);
    ASSERT_TRUE(desktop.outcomeIs(VoiceNoteRouter::Outcome::needsPermission(VoiceNoteDestination::reminders)));
    EXPECT_EQ(desktop.f.copied, QStringList{QStringLiteral("Call mom tomorrow at 9.")});
    EXPECT_EQ(desktop.f.messages(),
              QStringList{QStringLiteral("Reminders need Evolution Data Server, which isn't running.")});
    // History is switched on in the fixture, yet a note that reached no destination leaves no
    // entry.
    desktop.expectRecorded(std::nullopt);
}

TEST(DictationVoiceNotesOnTheDesktop, ANoteIsWrittenToTheNotesFolderAndRecordedWithItsDestination) {
    test::EdsBus bus(true);
    ASSERT_TRUE(bus.ok());
    VoiceNotesOnTheDesktop desktop(VoiceNoteDestination::notes);
    desktop.f.dictate(QStringLiteral("call mom tomorrow at 9"), true);
    ASSERT_TRUE(desktop.outcomeIs(VoiceNoteRouter::Outcome::sent(VoiceNoteDestination::notes)));
    EXPECT_EQ(desktop.f.messages(), QStringList{QStringLiteral("Saved to Notes")});
    desktop.notesStore->flush();

    const std::filesystem::path folder = desktop.data.path() / "Orbly" / "Notes";
    QStringList written;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Each poll starts afresh, or texts read in earlier rounds would pile up in the list
            // and in the failure message.
            written.clear();
            for (const auto& file : std::filesystem::directory_iterator(folder)) {
                if (file.path().extension() == ".md") {
                    QFile note(QString::fromStdString(file.path().string()));
                    if (note.open(QIODevice::ReadOnly)) {
                        written << QString::fromUtf8(note.readAll());
                    }
                }
            }
            // On a string list this compares whole elements, so one file must hold exactly this
            // sentence, without a heading or a trailing newline.
            return written.contains(QStringLiteral("Call mom tomorrow at 9."));
        },
        kWaitMs))
        << written.join(QStringLiteral(" | ")).toStdString();
    desktop.expectRecorded(VoiceNoteDestination::notes);
}

}  // namespace
}  // namespace orbly
