/*
 * Gives hot key backends a common base that hands its parent to QObject.
 */
#include "platform/input/global_hot_keys.h"

namespace orbly::platform {

GlobalHotKeys::GlobalHotKeys(QObject* parent) : QObject(parent) {}

GlobalHotKeys::~GlobalHotKeys() = default;

}  // namespace orbly::platform
