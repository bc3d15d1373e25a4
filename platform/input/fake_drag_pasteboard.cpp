/*
 * Simulates desktop drags by storing a count, a time and types, then emitting the signals. State
 * is written before each signal, so a slot that reads back sees the new drag.
 */
#include "platform/input/fake_drag_pasteboard.h"

namespace orbly::platform {

FakeDragPasteboard::FakeDragPasteboard(QObject* parent) : DragPasteboard(parent) {}

std::expected<void, InputError> FakeDragPasteboard::start() {
    if (startFailure_) {
        InputError error = std::move(*startFailure_);
        startFailure_.reset();
        return std::unexpected(std::move(error));
    }
    running_ = true;
    return {};
}

void FakeDragPasteboard::beginDrag(const QStringList& types) {
    ++changeCount_;
    changeTime_ = nextChangeTime_;
    types_ = types;
    emit changed();
    emit typesChanged();
}

// Clearing the types keeps the previous drag's from showing; resolveTypes() supplies the new ones
// without raising the count.
void FakeDragPasteboard::beginDragWithPendingTypes() {
    ++changeCount_;
    changeTime_ = nextChangeTime_;
    types_.reset();
    emit changed();
}

void FakeDragPasteboard::resolveTypes(const QStringList& types) {
    types_ = types;
    emit typesChanged();
}

}  // namespace orbly::platform
