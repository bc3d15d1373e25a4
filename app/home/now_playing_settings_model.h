/*
 * Gives the settings view properties whose values live in the settings store, with no copy kept
 * here. Getters and setters go through read() and write() with one of the key constants, and a
 * single signal, raised from the store's own, tells the view to read again.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace orbly {

class SettingsStore;

// The "Now Playing" section of the settings: four switches bound straight to their
// defaults (true when unset) and minimal mode, read only, which disables the track-change
// switch without touching its value. Follows changes made anywhere.
class NowPlayingSettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool anyApp READ anyApp WRITE setAnyApp NOTIFY settingsChanged)
    Q_PROPERTY(bool earPeek READ earPeek WRITE setEarPeek NOTIFY settingsChanged)
    Q_PROPERTY(bool trackFlash READ trackFlash WRITE setTrackFlash NOTIFY settingsChanged)
    Q_PROPERTY(bool artworkTint READ artworkTint WRITE setArtworkTint NOTIFY settingsChanged)
    Q_PROPERTY(bool minimal READ minimal NOTIFY settingsChanged)
    Q_PROPERTY(bool trackFlashEnabled READ trackFlashEnabled NOTIFY settingsChanged)
    Q_PROPERTY(QString anyAppHelp READ anyAppHelp CONSTANT)
public:
    // A key read by a property must also be in the constructor's list of watched keys, or the view
    // isn't told when it changes.
    static constexpr const char* anyAppKey = "nowPlayingAnyApp";
    static constexpr const char* earPeekKey = "earPeekControls";
    static constexpr const char* trackFlashKey = "trackChangeFlash";
    static constexpr const char* artworkTintKey = "artworkTint";
    static constexpr const char* minimalKey = "minimalMode";

    explicit NowPlayingSettingsModel(SettingsStore& settings, QObject* parent = nullptr);

    bool anyApp() const { return read(anyAppKey, true); }
    // The setters emit nothing themselves; the view hears of a write through the store's changed
    // signal.
    void setAnyApp(bool on) { write(anyAppKey, on); }
    bool earPeek() const { return read(earPeekKey, true); }
    void setEarPeek(bool on) { write(earPeekKey, on); }
    bool trackFlash() const { return read(trackFlashKey, true); }
    void setTrackFlash(bool on) { write(trackFlashKey, on); }
    bool artworkTint() const { return read(artworkTintKey, true); }
    void setArtworkTint(bool on) { write(artworkTintKey, on); }
    bool minimal() const { return read(minimalKey, false); }
    // Derived from minimal mode alone, so trackFlash() can be true while this is false.
    bool trackFlashEnabled() const { return !minimal(); }
    QString anyAppHelp() const;

Q_SIGNALS:
    void settingsChanged();

private:
    bool read(const char* key, bool fallback) const;
    void write(const char* key, bool on);

    // Becomes null when the store is destroyed; reads then give their fallback and writes do
    // nothing.
    QPointer<SettingsStore> settings_;
};

}  // namespace orbly
