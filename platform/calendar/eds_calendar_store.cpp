// GLib's headers name struct members "signals", which Qt defines as a keyword: they come first.
#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include "platform/calendar/eds_calendar_store.h"
#include "platform/calendar/eds_source_registry.h"

#include <QLoggingCategory>
#include <QTimeZone>

#include <set>
#include <vector>

Q_LOGGING_CATEGORY(lcCalendarStore, "app.corvana.orbly.platform.calendar")

namespace orbly::platform {

namespace {

const char* const kCompleteKey = "orbly-view-complete";

QString text(const gchar* value) { return QString::fromUtf8(value ? value : ""); }

std::optional<QString> optionalText(const gchar* value) {
    if (!value) {
        return std::nullopt;
    }
    return QString::fromUtf8(value);
}

QString errorText(const GError* error) { return error ? QString::fromUtf8(error->message) : QStringLiteral("unknown"); }

// An address of an ATTENDEE or the calendar's own, as compared: no "mailto:", lower case.
QString bareAddress(const QString& address) {
    QString bare = address.trimmed();
    if (bare.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
        bare = bare.mid(7);
    }
    return bare.toCaseFolded();
}

// An instance time in the system zone: dates at their local midnight, floating times as
// local wall times, zoned times converted from their TZID.
std::optional<QDateTime> toDateTime(ICalTime* time) {
    if (!time || i_cal_time_is_null_time(time) || !i_cal_time_is_valid_time(time)) {
        return std::nullopt;
    }
    const QTimeZone local = QTimeZone::systemTimeZone();
    const QDate day(i_cal_time_get_year(time), i_cal_time_get_month(time), i_cal_time_get_day(time));
    if (i_cal_time_is_date(time)) {
        return QDateTime(day, QTime(0, 0), local);
    }
    if (i_cal_time_is_utc(time)) {
        return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(i_cal_time_as_timet(time)), local);
    }
    if (ICalTimezone* zone = i_cal_time_get_timezone(time)) {
        const time_t seconds = i_cal_time_as_timet_with_zone(time, zone);
        g_object_unref(zone);
        return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), local);
    }
    const QTime clock(i_cal_time_get_hour(time), i_cal_time_get_minute(time), i_cal_time_get_second(time));
    return QDateTime(day, clock, local);
}

struct InstanceContext {
    std::vector<CalendarItem>* items = nullptr;
    CalendarInfo calendar;
    QString ownAddress;
};

gboolean collectInstance(ICalComponent* component, ICalTime* start, ICalTime* end, gpointer data, GCancellable*,
                         GError**) {
    auto* context = static_cast<InstanceContext*>(data);
    CalendarItem item;
    item.identifier = text(i_cal_component_get_uid(component));
    item.title = optionalText(i_cal_component_get_summary(component));
    item.start = toDateTime(start);
    item.end = toDateTime(end);
    item.isAllDay = start && i_cal_time_is_date(start);
    item.isCancelled = i_cal_component_get_status(component) == I_CAL_STATUS_CANCELLED;
    for (ICalProperty* property = i_cal_component_get_first_property(component, I_CAL_ATTENDEE_PROPERTY); property;) {
        CalendarAttendee attendee;
        const QString address = bareAddress(text(i_cal_property_get_attendee(property)));
        attendee.isCurrentUser = !context->ownAddress.isEmpty() && address == context->ownAddress;
        if (ICalParameter* status = i_cal_property_get_first_parameter(property, I_CAL_PARTSTAT_PARAMETER)) {
            attendee.declined = i_cal_parameter_get_partstat(status) == I_CAL_PARTSTAT_DECLINED;
            g_object_unref(status);
        }
        item.attendees.push_back(attendee);
        g_object_unref(property);
        property = i_cal_component_get_next_property(component, I_CAL_ATTENDEE_PROPERTY);
    }
    item.calendar = context->calendar;
    item.location = optionalText(i_cal_component_get_location(component));
    item.notes = optionalText(i_cal_component_get_description(component));
    if (ICalProperty* url = i_cal_component_get_first_property(component, I_CAL_URL_PROPERTY)) {
        const QUrl parsed(text(i_cal_property_get_url(url)));
        if (parsed.isValid() && !parsed.isEmpty()) {
            item.url = parsed;
        }
        g_object_unref(url);
    }
    context->items->push_back(std::move(item));
    return TRUE;
}

}  // namespace

struct EdsCalendarStore::Connection {
    struct Client {
        ECalClient* client = nullptr;
        ECalClientView* view = nullptr;
        QString ownAddress;
    };

    ESourceRegistry* registry = nullptr;
    std::map<std::string, Client> clients;  // by source uid

    static void viewObjects(ECalClientView* view, gpointer, gpointer data) {
        // The first batch is what the view found when it started, not a change.
        if (g_object_get_data(G_OBJECT(view), kCompleteKey)) {
            static_cast<EdsCalendarStore*>(data)->reportChange();
        }
    }
    static void viewComplete(ECalClientView* view, const GError*, gpointer) {
        g_object_set_data(G_OBJECT(view), kCompleteKey, GINT_TO_POINTER(1));
    }
    static void sourceEvent(ESourceRegistry*, ESource* source, gpointer data) {
        if (e_source_has_extension(source, E_SOURCE_EXTENSION_CALENDAR)) {
            static_cast<EdsCalendarStore*>(data)->reportChange();
        }
    }

    static void drop(Client& client, gpointer owner) {
        if (client.view) {
            g_signal_handlers_disconnect_by_data(client.view, owner);
            e_cal_client_view_stop(client.view, nullptr);
            g_object_unref(client.view);
        }
        if (client.client) {
            g_object_unref(client.client);
        }
        client = {};
    }

    // The source's client, connected (and watched) on first use; null when it cannot connect.
    Client* clientFor(ESource* source, gpointer owner) {
        const std::string uid = e_source_get_uid(source);
        if (auto found = clients.find(uid); found != clients.end()) {
            return &found->second;
        }
        GError* error = nullptr;
        // The local calendar never reports itself connected on a bare session: do not wait.
        EClient* connected = e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS,
                                                       static_cast<guint32>(-1), nullptr, &error);
        if (!connected) {
            qCWarning(lcCalendarStore) << "cannot open calendar" << text(e_source_get_display_name(source)) << ":"
                                       << errorText(error);
            g_clear_error(&error);
            return nullptr;
        }
        Client client;
        client.client = E_CAL_CLIENT(connected);
        const QByteArray zoneID = QTimeZone::systemTimeZoneId();
        ICalTimezone* zone = i_cal_timezone_get_builtin_timezone(zoneID.constData());
        if (!zone) {
            zone = i_cal_timezone_get_utc_timezone();
        }
        e_cal_client_set_default_timezone(client.client, zone);
        gchar* address = nullptr;
        if (e_client_get_backend_property_sync(connected, E_CAL_BACKEND_PROPERTY_CAL_EMAIL_ADDRESS, &address, nullptr,
                                               nullptr)) {
            client.ownAddress = bareAddress(text(address));
        }
        g_free(address);
        ECalClientView* view = nullptr;
        if (e_cal_client_get_view_sync(client.client, "#t", &view, nullptr, &error)) {
            GSList fields{const_cast<gchar*>("UID"), nullptr};
            e_cal_client_view_set_fields_of_interest(view, &fields, nullptr);
            g_signal_connect(view, "objects-added", G_CALLBACK(viewObjects), owner);
            g_signal_connect(view, "objects-modified", G_CALLBACK(viewObjects), owner);
            g_signal_connect(view, "objects-removed", G_CALLBACK(viewObjects), owner);
            g_signal_connect(view, "complete", G_CALLBACK(viewComplete), owner);
            e_cal_client_view_start(view, &error);
            client.view = view;
        }
        if (error) {
            qCWarning(lcCalendarStore) << "cannot watch calendar" << text(e_source_get_display_name(source)) << ":"
                                       << errorText(error);
            g_clear_error(&error);
        }
        return &clients.emplace(uid, client).first->second;
    }
};

EdsCalendarStore::EdsCalendarStore(QObject* parent) : CalendarStore(parent) {}

EdsCalendarStore::~EdsCalendarStore() {
    std::lock_guard lock(mutex_);
    disconnectLocked();
}

bool EdsCalendarStore::isAvailable() const {
    switch (reach_.load()) {
    case Reach::answering:
        return true;
    case Reach::silent:
        return false;
    case Reach::unknown:
        break;
    }
    // Not reached yet: the registry is running or the bus can start it.
    return eds::sourceRegistryReachable();
}

bool EdsCalendarStore::connectLocked() {
    if (connection_) {
        return true;
    }
    QString error;
    ESourceRegistry* registry = eds::connectSourceRegistry(error);
    if (!registry) {
        qCWarning(lcCalendarStore) << "the calendar source registry does not answer:" << error;
        reach_.store(Reach::silent);
        return false;
    }
    connection_ = std::make_unique<Connection>();
    connection_->registry = registry;
    for (const char* signal : {"source-added", "source-removed", "source-changed", "source-enabled", "source-disabled"}) {
        g_signal_connect(registry, signal, G_CALLBACK(Connection::sourceEvent), this);
    }
    reach_.store(Reach::answering);
    return true;
}

void EdsCalendarStore::disconnectLocked() {
    if (!connection_) {
        return;
    }
    for (auto& [uid, client] : connection_->clients) {
        Connection::drop(client, this);
    }
    g_signal_handlers_disconnect_by_data(connection_->registry, this);
    g_object_unref(connection_->registry);
    connection_.reset();
}

std::expected<std::vector<CalendarItem>, CalendarStoreError> EdsCalendarStore::items(const QDateTime& start,
                                                                                     const QDateTime& end) {
    std::lock_guard lock(mutex_);
    if (!connectLocked()) {
        return std::unexpected(CalendarStoreError::unavailable);
    }
    std::vector<CalendarItem> items;
    std::set<std::string> enabled;
    GList* sources = e_source_registry_list_enabled(connection_->registry, E_SOURCE_EXTENSION_CALENDAR);
    for (GList* entry = sources; entry; entry = entry->next) {
        auto* source = static_cast<ESource*>(entry->data);
        enabled.insert(e_source_get_uid(source));
        Connection::Client* client = connection_->clientFor(source, this);
        if (!client) {
            continue;
        }
        InstanceContext context;
        context.items = &items;
        context.ownAddress = client->ownAddress;
        context.calendar.title = text(e_source_get_display_name(source));
        auto* selectable = static_cast<ESourceSelectable*>(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR));
        gchar* color = e_source_selectable_dup_color(selectable);
        if (color && *color) {
            context.calendar.color = QString::fromUtf8(color);
        }
        g_free(color);
        e_cal_client_generate_instances_sync(client->client, static_cast<time_t>(start.toSecsSinceEpoch()),
                                             static_cast<time_t>(end.toSecsSinceEpoch()), nullptr, collectInstance,
                                             &context);
    }
    g_list_free_full(sources, g_object_unref);
    // Calendars switched off or removed are closed.
    for (auto it = connection_->clients.begin(); it != connection_->clients.end();) {
        if (enabled.contains(it->first)) {
            ++it;
        } else {
            Connection::drop(it->second, this);
            it = connection_->clients.erase(it);
        }
    }
    return items;
}

bool EdsCalendarStore::reconnect() {
    std::lock_guard lock(mutex_);
    disconnectLocked();
    reach_.store(Reach::unknown);
    return connectLocked();
}

void EdsCalendarStore::reportChange() {
    // Queued: the GLib callbacks may come while a fetch holds the lock.
    QMetaObject::invokeMethod(this, [this] { Q_EMIT changed(); }, Qt::QueuedConnection);
}

}  // namespace orbly::platform
