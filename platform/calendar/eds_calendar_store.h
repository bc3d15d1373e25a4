#pragma once

#include "platform/calendar/calendar_store.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace orbly::platform {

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

    // The GLib side (the registry, clients and views), kept out of this header.
    struct Connection;

private:
    enum class Reach { unknown, answering, silent };
    bool connectLocked();
    void disconnectLocked();
    void reportChange();

    mutable std::atomic<Reach> reach_{Reach::unknown};
    std::mutex mutex_;
    std::unique_ptr<Connection> connection_;
};

}  // namespace orbly::platform
