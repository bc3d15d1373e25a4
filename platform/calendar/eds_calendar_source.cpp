// GLib's headers name struct members "signals", which Qt defines as a keyword: they come first.
#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include "platform/calendar/eds_backends.h"
#include "platform/modules/module_export.h"
#include "platform/calendar/eds_source_registry.h"

#include <QLoggingCategory>
#include <QTimeZone>

#include <memory>
#include <mutex>
#include <set>
#include <vector>

Q_LOGGING_CATEGORY(lcCalendarStore, "app.corvana.orbly.platform.calendar")

namespace orbly::platform {

namespace {

// Null becomes an empty string, for fields that are not optional.
QString text(const gchar* value) { return QString::fromUtf8(value ? value : ""); }

// Null means the field is absent; an empty but present value stays an empty string.
std::optional<QString> optionalText(const gchar* value) {
    if (!value) {
        return std::nullopt;
    }
    return QString::fromUtf8(value);
}

// An address of an ATTENDEE or the calendar's own, as compared: no "mailto:", lower case.
QString bareAddress(const QString& address) {
    // Trimmed first, so that leading spaces do not hide the prefix, whose length is the 7 cut
    // below.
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
    // Dates are tested before any zone, so an all-day event keeps its calendar day instead of
    // shifting through a conversion.
    if (i_cal_time_is_date(time)) {
        return QDateTime(day, QTime(0, 0), local);
    }
    if (i_cal_time_is_utc(time)) {
        return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(i_cal_time_as_timet(time)), local);
    }
    // 09:00 in a zone at UTC+2 is the instant 07:00 UTC, which reads as 08:00 when the system zone
    // is UTC+1. A time without a zone falls through and keeps its clock reading.
    if (ICalTimezone* zone = i_cal_time_get_timezone(time)) {
        const time_t seconds = i_cal_time_as_timet_with_zone(time, zone);
        g_object_unref(zone);
        return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), local);
    }
    const QTime clock(i_cal_time_get_hour(time), i_cal_time_get_minute(time), i_cal_time_get_second(time));
    return QDateTime(day, clock, local);
}

// What collectInstance needs for one calendar. The items vector is shared by all calendars of a
// fetch, and the context only has to live through one synchronous call.
struct InstanceContext {
    std::vector<CalendarItem>* items = nullptr;
    CalendarInfo calendar;
    QString ownAddress;
};

// Called by libecal once per occurrence. The start and end arguments belong to the occurrence,
// while the remaining fields come from the component, so occurrences of a repeating event can
// share an identifier.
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
    // The walk uses the component's own iterator, so nothing inside the loop may start another
    // property walk on it. Each property is released before the next is fetched.
    for (ICalProperty* property = i_cal_component_get_first_property(component, I_CAL_ATTENDEE_PROPERTY); property;) {
        CalendarAttendee attendee;
        const QString address = bareAddress(text(i_cal_property_get_attendee(property)));
        // Without the check for an empty own address, an attendee with no address would match a
        // calendar that has none.
        attendee.isCurrentUser = !context->ownAddress.isEmpty() && address == context->ownAddress;
        // An attendee without a participation status counts as not declined.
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
        // A missing, empty or malformed URL leaves the field unset.
        if (parsed.isValid() && !parsed.isEmpty()) {
            item.url = parsed;
        }
        g_object_unref(url);
    }
    context->items->push_back(std::move(item));
    // TRUE asks for the next occurrence; FALSE would end the expansion early.
    return TRUE;
}

}  // namespace

// What the store's backend does on libecal; the app's EdsCalendarStore forwards to it.
class EdsCalendarSource final : public EdsCalendarBackend {
public:
    explicit EdsCalendarSource(std::function<void()> changed);
    ~EdsCalendarSource() override;

    bool isAvailable() const override;
    std::expected<std::vector<CalendarItem>, CalendarStoreError> items(const QDateTime& start,
                                                                       const QDateTime& end) override;
    bool reconnect() override;

private:
    void reportChange();

    std::function<void()> changed_;
    // Serialises items, reconnect and the teardown of sources_. isAvailable does not take it, so
    // it need not wait for a running fetch.
    std::mutex mutex_;
    std::unique_ptr<eds::SourceClients> sources_;
};

// Hands SourceClients the kind of source to open and two callbacks: one forwards changes through
// reportChange, the other prepares a client with its time zone and own address. Both run against
// this object, so sources_ must not outlive it.
EdsCalendarSource::EdsCalendarSource(std::function<void()> changed)
    : changed_(std::move(changed)),
      sources_(std::make_unique<eds::SourceClients>(
          eds::SourceClients::Kind{E_SOURCE_EXTENSION_CALENDAR, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, "calendar"},
          lcCalendarStore, [this] { reportChange(); },
          [](eds::SourceClients::Client& client) {
              const QByteArray zoneID = QTimeZone::systemTimeZoneId();
              // The lookup gives null for a zone ID libical does not know, and UTC is used then.
              // The default zone decides where floating and all-day events fall when occurrences
              // are generated.
              ICalTimezone* zone = i_cal_timezone_get_builtin_timezone(zoneID.constData());
              e_cal_client_set_default_timezone(client.client, zone ? zone : i_cal_timezone_get_utc_timezone());
              gchar* address = nullptr;
              // If the property cannot be read, ownAddress is not set here, and with an empty one
              // no attendee is marked as the current user.
              if (e_client_get_backend_property_sync(E_CLIENT(client.client), E_CAL_BACKEND_PROPERTY_CAL_EMAIL_ADDRESS,
                                                     &address, nullptr, nullptr)) {
                  client.ownAddress = bareAddress(text(address));
              }
              g_free(address);
          })) {}

EdsCalendarSource::~EdsCalendarSource() {
    // Waits for a running fetch or reconnect to finish before the clients go away.
    std::lock_guard lock(mutex_);
    sources_.reset();
}

bool EdsCalendarSource::isAvailable() const { return sources_->isAvailable(); }

// Connects if needed, then walks the enabled calendars and lets collectInstance append each one's
// occurrences to a single list. The lock is held throughout, including the blocking calls.
std::expected<std::vector<CalendarItem>, CalendarStoreError> EdsCalendarSource::items(const QDateTime& start,
                                                                                     const QDateTime& end) {
    std::lock_guard lock(mutex_);
    // A failed connection is reported as an error, so the caller can tell it from an empty
    // calendar.
    if (!sources_->connect()) {
        return std::unexpected(CalendarStoreError::unavailable);
    }
    std::vector<CalendarItem> items;
    std::set<std::string> enabled;
    GList* sources = e_source_registry_list_enabled(sources_->registry(), E_SOURCE_EXTENSION_CALENDAR);
    for (GList* entry = sources; entry; entry = entry->next) {
        auto* source = static_cast<ESource*>(entry->data);
        // Noted before the client is requested, so a calendar that fails to open still counts as
        // enabled for keepOnly.
        enabled.insert(e_source_get_uid(source));
        eds::SourceClients::Client* client = sources_->clientFor(source);
        if (!client) {
            // One calendar that cannot be opened is left out and the others are still read.
            continue;
        }
        InstanceContext context;
        context.items = &items;
        context.ownAddress = client->ownAddress;
        context.calendar.title = text(e_source_get_display_name(source));
        auto* selectable = static_cast<ESourceSelectable*>(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR));
        gchar* color = e_source_selectable_dup_color(selectable);
        // An empty colour string is treated like no colour.
        if (color && *color) {
            context.calendar.color = QString::fromUtf8(color);
        }
        g_free(color);
        // Being synchronous, this finishes with the context before it leaves scope. Its result is
        // not checked, so whatever was collected stays in the list.
        e_cal_client_generate_instances_sync(client->client, static_cast<time_t>(start.toSecsSinceEpoch()),
                                             static_cast<time_t>(end.toSecsSinceEpoch()), nullptr, collectInstance,
                                             &context);
    }
    // Frees the list and the reference it holds on each source; the enabled set has its own copies
    // of the UIDs.
    g_list_free_full(sources, g_object_unref);
    // Calendars switched off or removed are closed.
    sources_->keepOnly(enabled);
    return items;
}

bool EdsCalendarSource::reconnect() {
    std::lock_guard lock(mutex_);
    return sources_->reconnect();
}

// Runs on whichever thread delivers the change and takes no lock, so the receiver must not assume
// that a fetch has ended.
void EdsCalendarSource::reportChange() {
    if (changed_) {
        changed_();
    }
}

}  // namespace orbly::platform

// The caller owns the returned object; backendOnce puts it in a unique_ptr. The error string is
// left untouched.
ORBLY_MODULE_EXPORT orbly::platform::EdsCalendarBackend* orbly_calendar_make_events(const std::function<void()>& changed, QString*) {
    return new orbly::platform::EdsCalendarSource(changed);
}
