// GLib's headers name struct members "signals", which Qt defines as a keyword: they come first.
#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include "platform/calendar/eds_source_registry.h"
#include "platform/calendar/eds_backends.h"
#include "platform/modules/module_export.h"

#include <QLoggingCategory>
#include <QTimeZone>

#include <memory>
#include <mutex>
#include <set>
#include <string>

Q_LOGGING_CATEGORY(lcTaskStore, "app.corvana.orbly.platform.tasks")

namespace orbly::platform {

namespace {

QString text(const gchar* value) { return QString::fromUtf8(value ? value : ""); }

// Frees the error and nulls the caller's pointer, so the same variable can go to the next GLib
// call, as add() does with up to three of them.
QString errorText(GError*& error) {
    QString message = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown");
    g_clear_error(&error);
    return message;
}

// The caller owns the result and must unref it. Milliseconds are dropped.
ICalTime* utcTime(const QDateTime& time) {
    return i_cal_time_new_from_timet_with_zone(static_cast<time_t>(time.toSecsSinceEpoch()), FALSE,
                                               i_cal_timezone_get_utc_timezone());
}

// The system zone as libical knows it; null for UTC or a zone it does not know.
ICalTimezone* localZone() {
    const QByteArray id = QTimeZone::systemTimeZoneId();
    if (id.isEmpty() || id == "UTC" || id == "Etc/UTC" || id == "Etc/GMT" || id == "GMT") {
        return nullptr;
    }
    // The zone belongs to libical, so callers do not unref it. On null, add() writes the due time
    // in UTC instead.
    return i_cal_timezone_get_builtin_timezone(id.constData());
}

// A task's DUE: a date stays a date; a time with a TZID converts from that zone (the list's
// own or libical's built-in one); a UTC time converts; a floating time is local.
struct Due {
    // In the system zone in each case; for a date, midnight at the start of that day.
    QDateTime time;
    bool isDate = false;
};

// Gives nothing when DUE is absent, null or invalid, which makes incompleteTasks() leave the task
// out. The client is needed only to look up a TZID in the list's own zones.
std::optional<Due> dueOf(ICalComponent* component, ECalClient* client) {
    ICalProperty* property = i_cal_component_get_first_property(component, I_CAL_DUE_PROPERTY);
    if (!property) {
        return std::nullopt;
    }
    ICalTime* time = i_cal_property_get_due(property);
    QString tzid;
    if (ICalParameter* parameter = i_cal_property_get_first_parameter(property, I_CAL_TZID_PARAMETER)) {
        tzid = text(i_cal_parameter_get_tzid(parameter));
        g_object_unref(parameter);
    }
    // The TZID is already copied and the time is an object of its own, released at the end, so the
    // property can go now.
    g_object_unref(property);
    std::optional<Due> due;
    if (time && !i_cal_time_is_null_time(time) && i_cal_time_is_valid_time(time)) {
        const QTimeZone local = QTimeZone::systemTimeZone();
        const QDate day(i_cal_time_get_year(time), i_cal_time_get_month(time), i_cal_time_get_day(time));
        ICalTimezone* zone = nullptr;
        // A date has no clock time to convert, so the zone lookup is skipped for it.
        if (!tzid.isEmpty() && !i_cal_time_is_date(time)) {
            const QByteArray id = tzid.toUtf8();
            GError* error = nullptr;
            // The list's own definition comes first, since it may differ from the built-in one of
            // that name. Failing that, libical is asked for the id as a TZID and then as a plain
            // location such as Europe/Berlin. If nothing matches, `zone` stays null and the time
            // is read as UTC or local by its own mark.
            if (!e_cal_client_get_timezone_sync(client, id.constData(), &zone, nullptr, &error)) {
                g_clear_error(&error);
                zone = i_cal_timezone_get_builtin_timezone_from_tzid(id.constData());
                if (!zone) {
                    zone = i_cal_timezone_get_builtin_timezone(id.constData());
                }
            }
        }
        // The TZID decides: a time read back with one can come marked as UTC.
        if (i_cal_time_is_date(time)) {
            due = Due{QDateTime(day, QTime(0, 0), local), true};
        } else if (zone) {
            // The clock fields are read in `zone` and the moment is then shown in the system zone:
            // 09:00 on 1 July in Europe/Berlin is 07:00 UTC, which becomes 08:00 on a machine set
            // to Europe/London.
            const time_t seconds = i_cal_time_as_timet_with_zone(time, zone);
            due = Due{QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), local), false};
        } else if (i_cal_time_is_utc(time)) {
            due = Due{QDateTime::fromSecsSinceEpoch(static_cast<qint64>(i_cal_time_as_timet(time)), local), false};
        } else {
            const QTime clock(i_cal_time_get_hour(time), i_cal_time_get_minute(time), i_cal_time_get_second(time));
            due = Due{QDateTime(day, clock, local), false};
        }
    }
    if (time) {
        g_object_unref(time);
    }
    return due;
}

// Either mark is enough: a task that has a COMPLETED time but another status counts as done.
bool isCompleted(ICalComponent* component) {
    if (i_cal_component_get_status(component) == I_CAL_STATUS_COMPLETED) {
        return true;
    }
    ICalProperty* completed = i_cal_component_get_first_property(component, I_CAL_COMPLETED_PROPERTY);
    if (completed) {
        g_object_unref(completed);
        return true;
    }
    return false;
}

void removeAll(ICalComponent* component, ICalPropertyKind kind) {
    // Starts from the first property again after each removal, so no iteration runs across a
    // change to the component. Each lookup returns a reference, which is released here.
    while (ICalProperty* property = i_cal_component_get_first_property(component, kind)) {
        i_cal_component_remove_property(component, property);
        g_object_unref(property);
    }
}

}  // namespace

// What the store's backend does on libecal; the app's EdsTaskStore forwards to it.
class EdsTaskSource final : public EdsTaskBackend {
public:
    explicit EdsTaskSource(std::function<void()> changed);
    ~EdsTaskSource() override;

    bool isAvailable() const override;
    std::expected<std::vector<TaskItem>, TaskStoreError> incompleteTasks(const QDateTime& end) override;
    std::expected<QString, TaskStoreError> add(const NewTask& task) override;
    std::expected<void, TaskStoreError> complete(const QString& identifier, const QDateTime& at) override;

private:
    void reportChange();

    std::function<void()> changed_;
    // Held for the whole of each store call, server round trips included, because SourceClients
    // has no lock for its clients; a slow server therefore holds up the other callers.
    // isAvailable() and reportChange() do not take it.
    std::mutex mutex_;
    std::unique_ptr<eds::SourceClients> sources_;
};

// Opens nothing yet: the registry is connected by the first store call. The callback captures
// `this`, so `sources_` must be gone before the rest of the object is.
EdsTaskSource::EdsTaskSource(std::function<void()> changed)
    : changed_(std::move(changed)),
      sources_(std::make_unique<eds::SourceClients>(
          eds::SourceClients::Kind{E_SOURCE_EXTENSION_TASK_LIST, E_CAL_CLIENT_SOURCE_TYPE_TASKS, "task list"},
          lcTaskStore, [this] { reportChange(); },
          [](eds::SourceClients::Client& client) {
              // Runs once for each list as it is opened, so that the client resolves dates and
              // floating times in the system zone. With no zone the client keeps its own default.
              if (ICalTimezone* zone = localZone()) {
                  e_cal_client_set_default_timezone(client.client, zone);
              }
          })) {}

EdsTaskSource::~EdsTaskSource() {
    // Waits for a running store call to finish, then closes the lists and disconnects their signal
    // handlers while `changed_` still exists.
    std::lock_guard lock(mutex_);
    sources_.reset();
}

bool EdsTaskSource::isAvailable() const { return sources_->isAvailable(); }

// Collects the open tasks due before `end` from the enabled lists. Only a missing registry is an
// error: a list that cannot be opened or read is logged and skipped, so a successful result may be
// partial. Tasks without a usable DUE are left out.
std::expected<std::vector<TaskItem>, TaskStoreError> EdsTaskSource::incompleteTasks(const QDateTime& end) {
    std::lock_guard lock(mutex_);
    if (!sources_->connect()) {
        return std::unexpected(TaskStoreError::unavailable);
    }
    std::vector<TaskItem> items;
    std::set<std::string> enabled;
    GList* sources = e_source_registry_list_enabled(sources_->registry(), E_SOURCE_EXTENSION_TASK_LIST);
    for (GList* entry = sources; entry; entry = entry->next) {
        auto* source = static_cast<ESource*>(entry->data);
        const QString sourceID = text(e_source_get_uid(source));
        // Noted before the list is opened or read, so a failed read does not make keepOnly() close
        // the client of a list that is still enabled.
        enabled.insert(e_source_get_uid(source));
        eds::SourceClients::Client* client = sources_->clientFor(source);
        if (!client) {
            continue;
        }
        std::optional<QString> color;
        auto* selectable = static_cast<ESourceSelectable*>(e_source_get_extension(source, E_SOURCE_EXTENSION_TASK_LIST));
        gchar* colorText = e_source_selectable_dup_color(selectable);
        // A missing or blank color leaves `color` empty, so the item carries none.
        if (colorText && *colorText) {
            color = QString::fromUtf8(colorText);
        }
        g_free(colorText);
        GSList* components = nullptr;
        GError* error = nullptr;
        if (!e_cal_client_get_object_list_sync(client->client, "(not (is-completed?))", &components, nullptr, &error)) {
            qCWarning(lcTaskStore) << "cannot read task list" << text(e_source_get_display_name(source)) << ":"
                                   << errorText(error);
            continue;
        }
        for (GSList* link = components; link; link = link->next) {
            auto* component = static_cast<ICalComponent*>(link->data);
            // The query already asks the server for uncompleted tasks; this check applies
            // isCompleted()'s wider rule to what comes back.
            if (i_cal_component_isa(component) != I_CAL_VTODO_COMPONENT || isCompleted(component)) {
                continue;
            }
            const std::optional<Due> due = dueOf(component, client->client);
            // `end` is exclusive. With `end` at midnight tonight, a task due at 23:59:59 is kept,
            // one due at 00:00 is not, and neither is one dated tomorrow, as its time is that same
            // midnight.
            if (!due || due->time >= end) {
                continue;
            }
            TaskItem item;
            // complete() takes this apart at the first slash, so the list's uid must come first
            // and both places must keep the same form.
            item.identifier = sourceID + QLatin1Char('/') + text(i_cal_component_get_uid(component));
            if (const gchar* summary = i_cal_component_get_summary(component)) {
                item.title = QString::fromUtf8(summary);
            }
            item.due = due->time;
            item.dueIsDate = due->isDate;
            item.color = color;
            items.push_back(std::move(item));
        }
        // The items hold copies of the text, so the components can be released here.
        g_slist_free_full(components, g_object_unref);
    }
    g_list_free_full(sources, g_object_unref);
    // Lists switched off or removed are closed.
    sources_->keepOnly(enabled);
    return items;
}

// Builds a new task, saves it in the default list and returns the identifier that complete()
// accepts. Failing to read the list's properties or to store the time zone is only logged; a list
// that is missing, disabled, unopenable or read-only ends the call before anything is built.
std::expected<QString, TaskStoreError> EdsTaskSource::add(const NewTask& task) {
    std::lock_guard lock(mutex_);
    if (!sources_->connect()) {
        return std::unexpected(TaskStoreError::unavailable);
    }
    ESource* source = e_source_registry_ref_default_task_list(sources_->registry());
    if (!source || !e_source_has_extension(source, E_SOURCE_EXTENSION_TASK_LIST) || !e_source_get_enabled(source)) {
        if (source) {
            g_object_unref(source);
        }
        return std::unexpected(TaskStoreError::noDefaultList);
    }
    const QString sourceID = text(e_source_get_uid(source));
    eds::SourceClients::Client* client = sources_->clientFor(source);
    // SourceClients keeps the client under the source's uid, so this reference is no longer
    // needed, whether or not the list opened.
    g_object_unref(source);
    if (!client) {
        return std::unexpected(TaskStoreError::saveFailed);
    }
    // A list opened a moment ago (at the first use, after a restart) reads as read-only
    // until the server's word that it is writable reaches the client: asked for first.
    GError* error = nullptr;
    // If this fails, the read-only check below goes by what the client already knows.
    if (!e_client_retrieve_properties_sync(E_CLIENT(client->client), nullptr, &error)) {
        qCWarning(lcTaskStore) << "cannot read the task list's properties:" << errorText(error);
    }
    // A read-only list may still take the task, in the server's memory only, and lose it
    // when the server restarts: refused here.
    if (e_client_is_readonly(E_CLIENT(client->client))) {
        return std::unexpected(TaskStoreError::readOnly);
    }
    const QByteArray title = task.title.toUtf8();
    ICalComponent* component = i_cal_component_new_vtodo();
    gchar* uid = e_util_generate_uid();
    i_cal_component_set_uid(component, uid);
    g_free(uid);
    i_cal_component_set_summary(component, title.constData());
    if (task.notes) {
        i_cal_component_set_description(component, task.notes->toUtf8().constData());
    }
    // iCalendar requires DTSTAMP to be in UTC, whatever zone the due time uses.
    ICalTime* stamp = utcTime(QDateTime::currentDateTimeUtc());
    i_cal_component_set_dtstamp(component, stamp);
    g_object_unref(stamp);
    // The due is written as a time and not as a date, so dueOf() reads it back with `isDate`
    // false.
    if (task.due) {
        ICalTimezone* zone = localZone();
        ICalProperty* due = nullptr;
        if (zone) {
            // Turns the moment into the zone's wall clock: 07:00 UTC on 1 July becomes 09:00 for
            // Europe/Berlin.
            ICalTime* wall = i_cal_time_new_from_timet_with_zone(static_cast<time_t>(task.due->toSecsSinceEpoch()),
                                                                 FALSE, zone);
            // libical leaves the converted wall time marked as UTC, which would write
            // "TZID=…:…Z": every reader takes that as UTC, hours off. It is the zone's.
            i_cal_time_set_timezone(wall, zone);
            due = i_cal_property_new_due(wall);
            g_object_unref(wall);
            // The TZID comes from the same zone object whose definition is added to the list next,
            // so a reader can match the two.
            i_cal_property_take_parameter(due, i_cal_parameter_new_tzid(i_cal_timezone_get_tzid(zone)));
            // The list keeps the zone's definition beside the task.
            if (!e_cal_client_add_timezone_sync(client->client, zone, nullptr, &error)) {
                qCWarning(lcTaskStore) << "cannot add the time zone:" << errorText(error);
            }
        } else {
            // Without a local zone the same moment is written in UTC and needs no TZID.
            ICalTime* utc = utcTime(*task.due);
            due = i_cal_property_new_due(utc);
            g_object_unref(utc);
        }
        i_cal_component_take_property(component, due);
    }
    if (task.alarm) {
        ICalComponent* alarm = i_cal_component_new_valarm();
        // The take calls pass ownership to the component, so the single unref of `component` after
        // saving releases the alarm and its properties too. A DISPLAY alarm must have a
        // description, hence the title again.
        i_cal_component_take_property(alarm, i_cal_property_new_action(I_CAL_ACTION_DISPLAY));
        i_cal_component_take_property(alarm, i_cal_property_new_description(title.constData()));
        // Begins as a zero offset and is then given an absolute UTC time, so the alarm rings at
        // `alarm` itself and does not follow the due time.
        ICalTrigger* trigger = i_cal_trigger_new_from_int(0);
        ICalTime* at = utcTime(*task.alarm);
        i_cal_trigger_set_time(trigger, at);
        g_object_unref(at);
        i_cal_component_take_property(alarm, i_cal_property_new_trigger(trigger));
        g_object_unref(trigger);
        i_cal_component_take_component(component, alarm);
    }
    gchar* created = nullptr;
    const bool saved =
        e_cal_client_create_object_sync(client->client, component, E_CAL_OPERATION_FLAG_NONE, &created, nullptr, &error);
    g_object_unref(component);
    if (!saved) {
        qCWarning(lcTaskStore) << "cannot add a task:" << errorText(error);
        return std::unexpected(TaskStoreError::saveFailed);
    }
    // Uses the uid reported by the server, which may replace the generated one.
    const QString identifier = sourceID + QLatin1Char('/') + text(created);
    g_free(created);
    return identifier;
}

// Fetches the task, marks it done and writes the whole component back, so its other properties are
// kept. A malformed identifier, an unknown or unopenable list and a failed fetch all give
// `notFound`; a refused write gives `saveFailed`.
std::expected<void, TaskStoreError> EdsTaskSource::complete(const QString& identifier, const QDateTime& at) {
    std::lock_guard lock(mutex_);
    if (!sources_->connect()) {
        return std::unexpected(TaskStoreError::unavailable);
    }
    // Splits at the first slash, so a task uid may contain slashes itself: "home/a/b" is task
    // "a/b" in list "home". No slash (-1) and an empty list part (0) are both refused.
    const qsizetype slash = identifier.indexOf(QLatin1Char('/'));
    if (slash <= 0) {
        return std::unexpected(TaskStoreError::notFound);
    }
    const QByteArray sourceID = identifier.left(slash).toUtf8();
    const QByteArray uid = identifier.mid(slash + 1).toUtf8();
    ESource* source = e_source_registry_ref_source(sources_->registry(), sourceID.constData());
    if (!source) {
        return std::unexpected(TaskStoreError::notFound);
    }
    // The extension check keeps the uid of another kind of source, such as a calendar, from being
    // opened as a task list.
    eds::SourceClients::Client* client =
        e_source_has_extension(source, E_SOURCE_EXTENSION_TASK_LIST) ? sources_->clientFor(source) : nullptr;
    g_object_unref(source);
    if (!client) {
        return std::unexpected(TaskStoreError::notFound);
    }
    ICalComponent* component = nullptr;
    GError* error = nullptr;
    if (!e_cal_client_get_object_sync(client->client, uid.constData(), nullptr, &component, nullptr, &error)) {
        g_clear_error(&error);
        return std::unexpected(TaskStoreError::notFound);
    }
    i_cal_component_set_status(component, I_CAL_STATUS_COMPLETED);
    // Both properties may appear only once in a task, so old ones go before the new one is added:
    // a task at 40 percent ends with 100 alone, not with both.
    removeAll(component, I_CAL_PERCENTCOMPLETE_PROPERTY);
    i_cal_component_take_property(component, i_cal_property_new_percentcomplete(100));
    removeAll(component, I_CAL_COMPLETED_PROPERTY);
    // COMPLETED must be in UTC, so `at` is converted from whatever zone it carries.
    ICalTime* completed = utcTime(at);
    i_cal_component_take_property(component, i_cal_property_new_completed(completed));
    g_object_unref(completed);
    // For a recurring task the change applies to the whole series, not to one occurrence.
    const bool saved = e_cal_client_modify_object_sync(client->client, component, E_CAL_OBJ_MOD_ALL,
                                                       E_CAL_OPERATION_FLAG_NONE, nullptr, &error);
    g_object_unref(component);
    if (!saved) {
        qCWarning(lcTaskStore) << "cannot complete a task:" << errorText(error);
        return std::unexpected(TaskStoreError::saveFailed);
    }
    return {};
}

void EdsTaskSource::reportChange() {
    // Calling an empty std::function would throw, and the factory below passes on whatever it is
    // given.
    if (changed_) {
        changed_();
    }
}

}  // namespace orbly::platform

// The caller owns the returned object. Making it does not contact the server, so a missing one
// shows up only in later calls, and the QString argument is left untouched.
ORBLY_MODULE_EXPORT orbly::platform::EdsTaskBackend* orbly_calendar_make_tasks(const std::function<void()>& changed, QString*) {
    return new orbly::platform::EdsTaskSource(changed);
}
