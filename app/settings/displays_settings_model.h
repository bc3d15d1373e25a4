#pragma once

#include "kit/notch/display_preferences.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <vector>

namespace orbly {

class SettingsStore;
namespace platform {
class ScreenService;
struct ScreenInfo;
}  // namespace platform

// What the Displays tab shows and does: one row per connected display, in the screen
// service's order, with the modes it offers and the one stored for it, and the switch
// that says what "Automatic" means for displays without a housing. The displays are
// described again each time the form is shown and whenever the screen service reports a
// change; the modes and the switch are read from the settings store on every read and
// written at once. Stored modes of displays that are not connected are left alone.
class DisplaysSettingsModel : public QObject {
    Q_OBJECT
    // One map per display: {id, name, kindLine, mode, options: [{raw, title}]}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool pillByDefault READ pillByDefault WRITE setPillByDefault NOTIFY changed)
public:
    // A display as the notch shell names it. No display here reports a camera housing.
    static DisplayDescriptor descriptor(const platform::ScreenInfo& screen);
    // The switch as the user stored it; none when never stored (a registered default does
    // not count) or when what is stored is not a Boolean.
    static std::optional<bool> explicitPillDefault(const SettingsStore& settings);
    // The stored modes with the pill default in force for these displays.
    static DisplayPreferences effectivePreferences(const SettingsStore& settings,
                                                   const std::vector<DisplayDescriptor>& displays);
    // "External · Pill": the display's kind and the mode in force.
    static QString kindLine(const DisplayDescriptor& display, const DisplayPreferences& preferences);

    DisplaysSettingsModel(SettingsStore& settings, platform::ScreenService& screens, QObject* parent = nullptr);

    QVariantList rows() const;
    const std::vector<DisplayDescriptor>& displays() const { return displays_; }
    bool pillByDefault() const;
    // From now on an explicit choice.
    void setPillByDefault(bool on);

    // Each time the form comes on screen: the connected displays.
    Q_INVOKABLE void formShown();
    // A row's picker: automatic removes the display's entry, pill and off store it; an
    // unknown mode changes nothing.
    Q_INVOKABLE void chooseMode(const QString& displayID, const QString& mode);

signals:
    void changed();

private:
    void refresh();

    SettingsStore& settings_;
    platform::ScreenService& screens_;
    std::vector<DisplayDescriptor> displays_;
};

}  // namespace orbly
