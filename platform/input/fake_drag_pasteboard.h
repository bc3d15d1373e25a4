#pragma once

#include "platform/input/drag_pasteboard.h"

namespace orbly::platform {

// A drag pasteboard that tests drive by hand.
class FakeDragPasteboard final : public DragPasteboard {
    Q_OBJECT
public:
    explicit FakeDragPasteboard(QObject* parent = nullptr);

    std::expected<void, InputError> start() override;
    void stop() override { running_ = false; }
    bool isRunning() const override { return running_; }
    std::int64_t changeCount() const override { return changeCount_; }
    std::uint32_t changeTime() const override { return changeTime_; }
    std::optional<QStringList> types() override { return types_; }

    // The next start fails with this error (once).
    void failNextStart(InputError error) { startFailure_ = std::move(error); }

    // A drag begins with these types (the count goes up), or with types still to come.
    void beginDrag(const QStringList& types);
    void beginDragWithPendingTypes();
    // The server time the next drag begins at (0: none, as a backend without times).
    void setNextChangeTime(std::uint32_t time) { nextChangeTime_ = time; }
    // The pending types arrive.
    void resolveTypes(const QStringList& types);

private:
    bool running_ = false;
    std::int64_t changeCount_ = 0;
    std::uint32_t changeTime_ = 0;
    std::uint32_t nextChangeTime_ = 0;
    std::optional<QStringList> types_ = QStringList();
    std::optional<InputError> startFailure_;
};

}  // namespace orbly::platform
