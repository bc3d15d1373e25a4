#pragma once

#include "platform/calendar/calendar_store.h"
#include "platform/calendar/task_store.h"

#include <functional>

// The calendars and task lists of Evolution Data Server on libecal and libedataserver, in
// the module lib/orbly/orbly-calendar.so, which EdsCalendarStore and EdsTaskStore open on
// their first call to the store: a session that never reads a calendar never maps the EDS
// client (nor the NSS, libsoup, Kerberos and libical it brings). Calls as the stores'.
namespace orbly::platform {

class EdsCalendarBackend {
public:
    virtual ~EdsCalendarBackend() = default;
    virtual bool isAvailable() const = 0;
    virtual std::expected<std::vector<CalendarItem>, CalendarStoreError> items(const QDateTime& start,
                                                                               const QDateTime& end) = 0;
    virtual bool reconnect() = 0;
};

class EdsTaskBackend {
public:
    virtual ~EdsTaskBackend() = default;
    virtual bool isAvailable() const = 0;
    virtual std::expected<std::vector<TaskItem>, TaskStoreError> incompleteTasks(const QDateTime& end) = 0;
    virtual std::expected<QString, TaskStoreError> add(const NewTask& task) = 0;
    virtual std::expected<void, TaskStoreError> complete(const QString& identifier, const QDateTime& at) = 0;
};

namespace eds {
// The module's factories, exported as orbly_calendar_make_events and orbly_calendar_make_tasks:
// `changed` is called (on the thread running GLib's main context) on an edit.
using MakeCalendarBackend = EdsCalendarBackend*(const std::function<void()>& changed, QString* error);
using MakeTaskBackend = EdsTaskBackend*(const std::function<void()>& changed, QString* error);
}  // namespace eds

}  // namespace orbly::platform

#include "platform/modules/feature_module.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace orbly::platform::eds {

// The backend the module's factory makes, once: made under `lock`, published in `made`
// (which `isAvailable` reads without the lock). Null while the module cannot be opened.
template <class Backend>
Backend* backendOnce(std::mutex& lock, std::unique_ptr<Backend>& owner, std::atomic<Backend*>& made,
                     const char* factory, const std::function<void()>& changed) {
    if (Backend* backend = made.load()) {
        return backend;
    }
    const std::lock_guard guard(lock);
    if (!owner) {
        auto backend = makeModuleObject<Backend, const std::function<void()>&>(
            QStringLiteral("orbly-calendar"), moduleFolder(), ModuleLifetime::process, factory, changed);
        if (!backend) {
            return nullptr;
        }
        // The module stays mapped for the process's life, so the backend needs no hold on it.
        owner.reset(backend->release());
        made.store(owner.get());
    }
    return owner.get();
}

}  // namespace orbly::platform::eds
