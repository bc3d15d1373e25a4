/*
 * Gives drag pasteboards a common base that hands its parent to QObject.
 */
#include "platform/input/drag_pasteboard.h"

namespace orbly::platform {

DragPasteboard::DragPasteboard(QObject* parent) : QObject(parent) {}

DragPasteboard::~DragPasteboard() = default;

}  // namespace orbly::platform
