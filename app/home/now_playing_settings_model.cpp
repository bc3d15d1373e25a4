/*
 * Passes the switches straight through to the settings store and turns the store's change signal
 * into one settingsChanged() for all properties.
 */
#include "app/home/now_playing_settings_model.h"

#include "kit/foundation/l10n.h"
#include "kit/foundation/settings_store.h"

#include <QStringList>

namespace orbly {

NowPlayingSettingsModel::NowPlayingSettingsModel(SettingsStore& settings, QObject* parent)
    : QObject(parent), settings_(&settings) {
    connect(&settings, &SettingsStore::changed, this, [this](const QStringList& keys) {
        // An empty key list counts as a change to everything. The return after the first match
        // keeps a batch of several keys to one signal.
        for (const char* key : {anyAppKey, earPeekKey, trackFlashKey, artworkTintKey, minimalKey}) {
            if (keys.isEmpty() || keys.contains(QLatin1String(key))) {
                Q_EMIT settingsChanged();
                return;
            }
        }
    });
}

QString NowPlayingSettingsModel::anyAppHelp() const {
    return L10n::string(QStringLiteral("Any-app media uses a helper that follows every player; your music player and "
                                       "Spotify are followed without it."));
}

// Validity is checked first so that an unset key gives the caller's fallback; a stored false is
// valid and stays false.
bool NowPlayingSettingsModel::read(const char* key, bool fallback) const {
    const QString name = QLatin1String(key);
    if (!settings_ || !settings_->value(name).isValid()) {
        return fallback;
    }
    return settings_->boolValue(name);
}

void NowPlayingSettingsModel::write(const char* key, bool on) {
    if (settings_) {
        settings_->setValue(QLatin1String(key), on);
    }
}

}  // namespace orbly
