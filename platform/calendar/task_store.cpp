/*
 * Keeps tasks in memory and answers the store calls from them, with flags deciding which error a
 * call gives. One mutex guards the task list, the record of adds, the last end date and the id
 * counter, while the flags and the fetch count are atomics that can be used without it.
 */
#include "platform/calendar/task_store.h"

#include <algorithm>
#include <iterator>

namespace orbly::platform {

std::expected<std::vector<TaskItem>, TaskStoreError> FakeTaskStore::incompleteTasks(const QDateTime& end) {
    // Counted before the availability check, so a refused fetch counts too; `lastEnd_` is likewise
    // kept for it.
    fetches_.fetch_add(1);
    std::lock_guard lock(mutex_);
    lastEnd_ = end;
    if (!available_.load()) {
        return std::unexpected(TaskStoreError::unavailable);
    }
    std::vector<TaskItem> open;
    std::copy_if(tasks_.begin(), tasks_.end(), std::back_inserter(open), [&end](const TaskItem& task) {
        // The bound is exclusive: a task due exactly at `end` is left out, and an undated one is
        // kept.
        return !task.isCompleted && (!task.due || *task.due < end);
    });
    return open;
}

std::expected<QString, TaskStoreError> FakeTaskStore::add(const NewTask& task) {
    std::lock_guard lock(mutex_);
    added_.push_back(task);
    if (!available_.load()) {
        return std::unexpected(TaskStoreError::unavailable);
    }
    // The first failing check decides the error: without a default list and with read-only set,
    // the result is `noDefaultList`.
    if (!hasDefaultList_.load()) {
        return std::unexpected(TaskStoreError::noDefaultList);
    }
    if (readOnly_.load()) {
        return std::unexpected(TaskStoreError::readOnly);
    }
    if (failsSaves_.load()) {
        return std::unexpected(TaskStoreError::saveFailed);
    }
    TaskItem item;
    // The first successful add yields "default/1"; refused adds use up no number.
    item.identifier = QStringLiteral("default/%1").arg(nextID_++);
    item.title = task.title;
    item.due = task.due;
    tasks_.push_back(item);
    return item.identifier;
}

std::expected<void, TaskStoreError> FakeTaskStore::complete(const QString& identifier, const QDateTime&) {
    std::lock_guard lock(mutex_);
    if (!available_.load()) {
        return std::unexpected(TaskStoreError::unavailable);
    }
    auto found = std::find_if(tasks_.begin(), tasks_.end(),
                              [&identifier](const TaskItem& task) { return task.identifier == identifier; });
    // An unknown identifier gives `notFound` even when saves are set to fail.
    if (found == tasks_.end()) {
        return std::unexpected(TaskStoreError::notFound);
    }
    if (failsSaves_.load()) {
        return std::unexpected(TaskStoreError::saveFailed);
    }
    found->isCompleted = true;
    return {};
}

void FakeTaskStore::setTasks(std::vector<TaskItem> tasks) {
    std::lock_guard lock(mutex_);
    tasks_ = std::move(tasks);
}

std::vector<TaskItem> FakeTaskStore::tasks() const {
    std::lock_guard lock(mutex_);
    return tasks_;
}

std::vector<NewTask> FakeTaskStore::added() const {
    std::lock_guard lock(mutex_);
    return added_;
}

QDateTime FakeTaskStore::lastEnd() const {
    std::lock_guard lock(mutex_);
    return lastEnd_;
}

}  // namespace orbly::platform
