#pragma once

#include "platform/calendar/task_store.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace orbly::platform {

class EdsTaskBackend;

// The task lists of Evolution Data Server: the source registry's enabled task-list
// sources, each read through an ECalClient for tasks; new tasks go to the registry's
// default task list. Store calls run on the caller's (background) thread; each list's
// view reports added, modified and removed tasks on the main thread (through the GLib
// main context Qt's event dispatcher runs) as `changed`.
class EdsTaskStore final : public TaskStore {
    Q_OBJECT
public:
    explicit EdsTaskStore(QObject* parent = nullptr);
    ~EdsTaskStore() override;

    bool isAvailable() const override;
    std::expected<std::vector<TaskItem>, TaskStoreError> incompleteTasks(const QDateTime& end) override;
    std::expected<QString, TaskStoreError> add(const NewTask& task) override;
    std::expected<void, TaskStoreError> complete(const QString& identifier, const QDateTime& at) override;

private:
    // The module's backend, made on the first call that needs the store; null when the
    // module cannot be opened (tried again on the next call).
    EdsTaskBackend* backend();

    std::mutex mutex_;
    // Kept with its module: the module stays for the process's life.
    std::unique_ptr<EdsTaskBackend> backend_;
    std::atomic<EdsTaskBackend*> made_{nullptr};
};

}  // namespace orbly::platform
