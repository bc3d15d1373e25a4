#pragma once

#include "platform/calendar/task_store.h"

#include <memory>
#include <mutex>

namespace orbly::platform {

namespace eds {
class SourceClients;
}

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
    void reportChange();

    std::mutex mutex_;
    // The GLib side (the registry, clients and views), kept out of this header.
    std::unique_ptr<eds::SourceClients> sources_;
};

}  // namespace orbly::platform
