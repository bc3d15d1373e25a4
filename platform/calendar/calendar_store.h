#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <expected>
#include <mutex>
#include <optional>
#include <vector>

namespace orbly::platform {

// One attendee of an event as the store reads it.
struct CalendarAttendee {
    // The attendee's address is the calendar's own.
    bool isCurrentUser = false;
    bool declined = false;
    bool operator==(const CalendarAttendee&) const = default;
};

// The calendar an event belongs to.
struct CalendarInfo {
    QString title;
    // "#rrggbb" as the store keeps it; none when the calendar has no colour.
    std::optional<QString> color;
    bool operator==(const CalendarInfo&) const = default;
};

// One occurrence of an event as the store has it, before the app reads it: a repeating
// event gives one item per occurrence. Times are instants (all-day ones at the local
// midnights of their days).
struct CalendarItem {
    QString identifier;
    std::optional<QString> title;
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    bool isAllDay = false;
    bool isCancelled = false;
    std::vector<CalendarAttendee> attendees;
    std::optional<CalendarInfo> calendar;
    std::optional<QString> location;
    std::optional<QString> notes;
    std::optional<QUrl> url;
    bool operator==(const CalendarItem&) const = default;
};

enum class CalendarStoreError {
    // The store does not answer (its service is not running and cannot start).
    unavailable,
};

// The user's calendars. `isAvailable` is cheap and may be asked on any thread; `items` and
// `reconnect` block on the store and belong on a background queue (one at a time).
class CalendarStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether the store answers (or, before it was first reached, can be started).
    virtual bool isAvailable() const = 0;
    // The occurrences of every event of every enabled calendar that overlap [start, end),
    // in the store's order.
    virtual std::expected<std::vector<CalendarItem>, CalendarStoreError> items(const QDateTime& start,
                                                                               const QDateTime& end) = 0;
    // Drops what is connected and connects again; true when the store answers.
    virtual bool reconnect() = 0;

Q_SIGNALS:
    // An event or a calendar changed; on the main thread.
    void changed();
};

// For tests: items, availability and changes set by hand; counts the calls.
class FakeCalendarStore final : public CalendarStore {
    Q_OBJECT
public:
    using CalendarStore::CalendarStore;

    bool isAvailable() const override { return available_.load(); }
    std::expected<std::vector<CalendarItem>, CalendarStoreError> items(const QDateTime& start,
                                                                       const QDateTime& end) override;
    bool reconnect() override;

    void setAvailable(bool available) { available_.store(available); }
    // Becomes available again on the next reconnect.
    void setAvailableOnReconnect(bool available) { availableOnReconnect_.store(available); }
    void setItems(std::vector<CalendarItem> items);
    // Sends `changed` as the store does on an edit.
    void change() { Q_EMIT changed(); }

    int fetchCount() const { return fetches_.load(); }
    int reconnectCount() const { return reconnects_.load(); }
    // The interval of the last fetch.
    std::pair<QDateTime, QDateTime> lastInterval() const;

private:
    std::atomic<bool> available_{true};
    std::atomic<bool> availableOnReconnect_{true};
    std::atomic<int> fetches_{0};
    std::atomic<int> reconnects_{0};
    mutable std::mutex mutex_;
    std::vector<CalendarItem> items_;
    std::pair<QDateTime, QDateTime> lastInterval_;
};

}  // namespace orbly::platform
