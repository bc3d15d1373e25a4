/*
 * Forwards calendar calls to a backend loaded from a separate module. Fetching or reconnecting
 * creates it through backendOnce; asking for availability does not. Backend changes return as the
 * changed signal on this object's thread.
 */
#include "platform/calendar/eds_calendar_store.h"

#include "platform/calendar/eds_backends.h"
#include "platform/calendar/eds_source_registry.h"

namespace orbly::platform {

EdsCalendarStore::EdsCalendarStore(QObject* parent) : CalendarStore(parent) {}

EdsCalendarStore::~EdsCalendarStore() = default;

EdsCalendarBackend* EdsCalendarStore::backend() {
    return eds::backendOnce(mutex_, backend_, made_, "orbly_calendar_make_events", [this] {
        // Queued: GLib's callbacks may come while a fetch holds the backend's lock.
        QMetaObject::invokeMethod(this, [this] { Q_EMIT changed(); }, Qt::QueuedConnection);
    });
}

bool EdsCalendarStore::isAvailable() const {
    // Before the first fetch the bus tells, without opening the module.
    const EdsCalendarBackend* backend = made_.load();
    // Reads the atomic pointer, not backend_, so the answer never waits for a module being loaded
    // under mutex_.
    return backend ? backend->isAvailable() : eds::sourceRegistryReachable();
}

std::expected<std::vector<CalendarItem>, CalendarStoreError> EdsCalendarStore::items(const QDateTime& start,
                                                                                     const QDateTime& end) {
    // Null means the module could not be opened, which callers see as an unavailable store; a
    // later call tries again.
    EdsCalendarBackend* calendars = backend();
    if (!calendars) {
        return std::unexpected(CalendarStoreError::unavailable);
    }
    return calendars->items(start, end);
}

bool EdsCalendarStore::reconnect() {
    EdsCalendarBackend* calendars = backend();
    return calendars && calendars->reconnect();
}

}  // namespace orbly::platform
