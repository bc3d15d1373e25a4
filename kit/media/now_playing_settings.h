#pragma once

#include <QLatin1String>
#include <QString>

namespace orbly {

class SettingsStore;

// Hovering over the now-playing ear opens the ear peek with playback controls.
inline constexpr QLatin1String earPeekControlsKey{"earPeekControls"};
inline constexpr bool earPeekControlsDefault = true;
// A track change shows the new title in the ears for trackChangeFlashDuration.
inline constexpr QLatin1String trackChangeFlashKey{"trackChangeFlash"};
inline constexpr bool trackChangeFlashDefault = true;
inline constexpr double trackChangeFlashDuration = 2.5;
// The home tab's now-playing card shows lyrics.
inline constexpr QLatin1String nowPlayingLyricsShownKey{"nowPlayingLyricsShown"};
inline constexpr bool nowPlayingLyricsShownDefault = false;
// Follow media of any app through the system's media services; off follows only the two
// scriptable players.
inline constexpr QLatin1String nowPlayingAnyAppKey{"nowPlayingAnyApp"};
inline constexpr bool nowPlayingAnyAppDefault = true;

// The store's own bool reading when it holds a value for the key (stored or registered),
// otherwise the given default.
bool boolValue(const SettingsStore& store, const QString& key, bool defaultValue);

}  // namespace orbly
