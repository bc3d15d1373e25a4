/*
 * An in-memory calendar store driven by its setters. Flags and counters are atomic, while the
 * mutex guards the items and the last interval, so a test can change them while another thread
 * fetches.
 */
#include "platform/calendar/calendar_store.h"

namespace orbly::platform {

std::expected<std::vector<CalendarItem>, CalendarStoreError> FakeCalendarStore::items(const QDateTime& start,
                                                                                      const QDateTime& end) {
    // Counted and recorded before the availability check, so failed fetches show up too.
    fetches_.fetch_add(1);
    std::lock_guard lock(mutex_);
    lastInterval_ = {start, end};
    if (!available_.load()) {
        return std::unexpected(CalendarStoreError::unavailable);
    }
    return items_;
}

bool FakeCalendarStore::reconnect() {
    reconnects_.fetch_add(1);
    available_.store(availableOnReconnect_.load());
    return available_.load();
}

void FakeCalendarStore::setItems(std::vector<CalendarItem> items) {
    std::lock_guard lock(mutex_);
    items_ = std::move(items);
}

std::pair<QDateTime, QDateTime> FakeCalendarStore::lastInterval() const {
    std::lock_guard lock(mutex_);
    return lastInterval_;
}

}  // namespace orbly::platform
