#pragma once

#include "platform/calendar/calendar_store.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace orbly::platform {

class EdsCalendarBackend;

// The calendars of Evolution Data Server: the source registry's enabled calendar sources,
// each read through an ECalClient, repeating events expanded into their occurrences. The
// registry and the clients are reached from the caller's (background) thread; their
// change signals arrive on the main thread through the GLib main context that Qt's event
// dispatcher runs, and come out as `changed`.
class EdsCalendarStore final : public CalendarStore {
    Q_OBJECT
public:
    explicit EdsCalendarStore(QObject* parent = nullptr);
    ~EdsCalendarStore() override;

    bool isAvailable() const override;
    std::expected<std::vector<CalendarItem>, CalendarStoreError> items(const QDateTime& start,
                                                                       const QDateTime& end) override;
    bool reconnect() override;

private:
    // The module's backend, made on the first call that needs the store; null when the
    // module cannot be opened (tried again on the next call).
    EdsCalendarBackend* backend();

    std::mutex mutex_;
    // Kept with its module: the module stays for the process's life.
    std::unique_ptr<EdsCalendarBackend> backend_;
    std::atomic<EdsCalendarBackend*> made_{nullptr};
};

}  // namespace orbly::platform
