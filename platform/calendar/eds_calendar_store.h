#pragma once

#include "platform/calendar/calendar_store.h"

#include <memory>
#include <mutex>

namespace orbly::platform {

namespace eds {
class SourceClients;
}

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
    void reportChange();

    std::mutex mutex_;
    // The GLib side (the registry, clients and views), kept out of this header.
    std::unique_ptr<eds::SourceClients> sources_;
};

}  // namespace orbly::platform
