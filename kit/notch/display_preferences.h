#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace orbly {

class SettingsStore;

// How the notch surface shows on one display.
enum class DisplayMode { automatic, pill, off };

inline constexpr std::array<DisplayMode, 3> allDisplayModes{DisplayMode::automatic, DisplayMode::pill,
                                                            DisplayMode::off};

QString toString(DisplayMode mode);
// Exact raw value only.
std::optional<DisplayMode> displayModeFromString(QStringView rawValue);
QString title(DisplayMode mode);

// A connected display as the app describes it. The id is opaque here: any text that
// stays the same for the same monitor across launches.
struct DisplayDescriptor {
    QString id;
    QString name;
    bool hasNotch = false;
    bool isBuiltIn = false;

    bool operator==(const DisplayDescriptor&) const = default;
};

// The modes the settings offer for a display: no pill where there is a housing.
std::vector<DisplayMode> displayModeChoices(const DisplayDescriptor& display);

// The user's choice per display, and whether displays without a housing get the pill
// when their choice is automatic.
struct DisplayPreferences {
    // By display id; a display without an entry is automatic.
    std::map<QString, DisplayMode> modes;
    bool pillOnNonNotchByDefault = false;

    // Reads "id=mode" entries joined by ";"; bad entries are skipped, a later entry for
    // an id wins. Absent text reads as empty.
    static DisplayPreferences fromStorageString(const std::optional<QString>& text, bool pillOnNonNotchByDefault);
    // The entries that are not automatic, sorted by id, joined by ";".
    QString storageString() const;

    DisplayMode mode(const QString& displayID) const;
    // Automatic removes the entry.
    void setMode(DisplayMode mode, const QString& displayID);
    // The mode in force: automatic only where there is a housing, a pill only where
    // there is none.
    DisplayMode resolvedMode(const DisplayDescriptor& display) const;
    // The display that carries the notch surface: the preferred one (under the pointer),
    // else the current one, else the first with a housing, the first built-in, the first;
    // only among displays whose mode in force is not off.
    std::optional<DisplayDescriptor> activeDisplay(const std::vector<DisplayDescriptor>& displays,
                                                   const std::optional<QString>& preferredID,
                                                   const std::optional<QString>& currentID) const;
    // The user's own (stored) non-notch switch when set; otherwise true exactly when no
    // display has a housing.
    static bool effectivePillDefault(std::optional<bool> userSwitch, const std::vector<DisplayDescriptor>& displays);
    // That switch: "enableOnNonNotchDisplays" when it is stored as a Boolean, else none.
    static std::optional<bool> storedPillDefault(const SettingsStore& settings);

    bool operator==(const DisplayPreferences&) const = default;
};

// Remembers the last parse of the stored modes, so unchanged settings and displays are
// not parsed again.
struct DisplayPreferencesCache {
    struct Key {
        std::optional<QString> modes;
        bool pillFlag = false;
        std::vector<DisplayDescriptor> displays;

        bool operator==(const Key&) const = default;
    };

    std::optional<Key> key;
    std::optional<DisplayPreferences> value;

    // The preferences for these inputs; the reader of the user's switch (nothing when it
    // was never set) is called only when the inputs changed.
    DisplayPreferences preferences(const std::optional<QString>& modesText, bool pillFlag,
                                   const std::vector<DisplayDescriptor>& displays,
                                   const std::function<std::optional<bool>()>& readUserSwitch);
    void clear();
};

}  // namespace orbly
