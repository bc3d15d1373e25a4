/*
 * Reads a boolean setting, using the caller's default only when the store yields no valid value.
 */
#include "kit/media/now_playing_settings.h"

#include "kit/foundation/settings_store.h"

namespace orbly {

bool boolValue(const SettingsStore& store, const QString& key, bool defaultValue) {
    const QVariant value = store.value(key);
    return value.isValid() ? SettingsStore::toBool(value) : defaultValue;
}

}  // namespace orbly
