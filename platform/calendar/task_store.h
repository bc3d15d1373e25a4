#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <atomic>
#include <expected>
#include <mutex>
#include <optional>
#include <vector>

namespace orbly::platform {

// One task of a task list as the store has it, before the app reads it.
struct TaskItem {
    // The list's source id, "/", and the task's own uid: unique across lists.
    QString identifier;
    std::optional<QString> title;
    // The due time; a date-only one carries its day at local midnight with `dueIsDate` set.
    std::optional<QDateTime> due;
    bool dueIsDate = false;
    bool isCompleted = false;
    // The list's colour, "#rrggbb" as the store keeps it; none when the list has none.
    std::optional<QString> color;
    bool operator==(const TaskItem&) const = default;
};

// A task to add to the default list: a due time becomes its DUE in the local zone, an
// alarm moment its one display alarm, notes its DESCRIPTION.
struct NewTask {
    QString title;
    std::optional<QDateTime> due;
    std::optional<QDateTime> alarm;
    std::optional<QString> notes = std::nullopt;
    bool operator==(const NewTask&) const = default;
};

enum class TaskStoreError {
    // The store does not answer (its service is not running and cannot start).
    unavailable,
    noDefaultList,
    // The default list takes no new tasks (a read-only calendar): what it would accept
    // lives only until the server restarts.
    readOnly,
    // No task has that identifier.
    notFound,
    saveFailed,
};

// The user's task lists. `isAvailable` may be asked on any thread; the rest block on the
// store and belong on a background queue (one call at a time).
class TaskStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether the store answers (or, before it was first reached, can be started).
    virtual bool isAvailable() const = 0;
    // The incomplete tasks of every enabled list that are due before `end`, in the store's
    // order (undated ones may be left out).
    virtual std::expected<std::vector<TaskItem>, TaskStoreError> incompleteTasks(const QDateTime& end) = 0;
    // Adds the task to the default list; its identifier.
    virtual std::expected<QString, TaskStoreError> add(const NewTask& task) = 0;
    // Marks the task completed at that time.
    virtual std::expected<void, TaskStoreError> complete(const QString& identifier, const QDateTime& at) = 0;

Q_SIGNALS:
    // A task or a list changed; on the main thread.
    void changed();
};

// For tests: tasks, availability, the default list and failures set by hand. Adds and
// completions change the tasks as the store would, without sending `changed`.
class FakeTaskStore final : public TaskStore {
    Q_OBJECT
public:
    using TaskStore::TaskStore;

    bool isAvailable() const override { return available_.load(); }
    std::expected<std::vector<TaskItem>, TaskStoreError> incompleteTasks(const QDateTime& end) override;
    std::expected<QString, TaskStoreError> add(const NewTask& task) override;
    std::expected<void, TaskStoreError> complete(const QString& identifier, const QDateTime& at) override;

    void setAvailable(bool available) { available_.store(available); }
    void setHasDefaultList(bool has) { hasDefaultList_.store(has); }
    void setReadOnly(bool readOnly) { readOnly_.store(readOnly); }
    void setFailsSaves(bool fails) { failsSaves_.store(fails); }
    void setTasks(std::vector<TaskItem> tasks);
    std::vector<TaskItem> tasks() const;
    // What `add` received, in order (refused ones too).
    std::vector<NewTask> added() const;
    void change() { Q_EMIT changed(); }

    int fetchCount() const { return fetches_.load(); }
    QDateTime lastEnd() const;

private:
    std::atomic<bool> available_{true};
    std::atomic<bool> hasDefaultList_{true};
    std::atomic<bool> readOnly_{false};
    std::atomic<bool> failsSaves_{false};
    std::atomic<int> fetches_{0};
    mutable std::mutex mutex_;
    std::vector<TaskItem> tasks_;
    std::vector<NewTask> added_;
    QDateTime lastEnd_;
    int nextID_ = 1;
};

}  // namespace orbly::platform
