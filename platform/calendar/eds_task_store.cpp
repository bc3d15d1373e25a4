/*
 * Passes each store call on to a backend obtained through `backend()`, and turns a null backend
 * into the `unavailable` error. The availability query takes another path: it only reads the
 * atomic `made_`, so asking it neither creates the backend nor waits for `mutex_`.
 */
#include "platform/calendar/eds_task_store.h"

#include "platform/calendar/eds_backends.h"
#include "platform/calendar/eds_source_registry.h"

namespace orbly::platform {

EdsTaskStore::EdsTaskStore(QObject* parent) : TaskStore(parent) {}

EdsTaskStore::~EdsTaskStore() = default;

EdsTaskBackend* EdsTaskStore::backend() {
    // The store is also the context object of the queued call, so `changed` is emitted on the
    // store's own thread, and Qt drops a call still pending when the store is destroyed.
    return eds::backendOnce(mutex_, backend_, made_, "orbly_calendar_make_tasks", [this] {
        // Queued: GLib's callbacks may come while a store call holds the backend's lock.
        QMetaObject::invokeMethod(this, [this] { Q_EMIT changed(); }, Qt::QueuedConnection);
    });
}

bool EdsTaskStore::isAvailable() const {
    // Before the first call the bus tells, without opening the module.
    const EdsTaskBackend* backend = made_.load();
    return backend ? backend->isAvailable() : eds::sourceRegistryReachable();
}

std::expected<std::vector<TaskItem>, TaskStoreError> EdsTaskStore::incompleteTasks(const QDateTime& end) {
    EdsTaskBackend* tasks = backend();
    if (!tasks) {
        return std::unexpected(TaskStoreError::unavailable);
    }
    return tasks->incompleteTasks(end);
}

std::expected<QString, TaskStoreError> EdsTaskStore::add(const NewTask& task) {
    EdsTaskBackend* tasks = backend();
    if (!tasks) {
        return std::unexpected(TaskStoreError::unavailable);
    }
    return tasks->add(task);
}

std::expected<void, TaskStoreError> EdsTaskStore::complete(const QString& identifier, const QDateTime& at) {
    EdsTaskBackend* tasks = backend();
    if (!tasks) {
        return std::unexpected(TaskStoreError::unavailable);
    }
    return tasks->complete(identifier, at);
}

}  // namespace orbly::platform
