#pragma once

#include "app/shell/feature_hub.h"
#include "kit/extras/extras_defaults.h"
#include "kit/notch/command_palette.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <set>

namespace orbly {

class ExtrasColorPicker;
class ExtrasHotKey;
class ExtrasOverlay;
class ExtrasSnippetStore;
class ExtrasTranslateCommand;
class PaletteExtensionRegistry;
class SettingsStore;

// The extras as a notch feature: while on, its palette extension "extras" offers and runs
// the switched-on tools' commands, the colour picker's shortcut follows settings, and a
// card of a tool switched off closes. It has no jar. Main thread only.
class ExtrasController final : public QObject, public NotchFeature {
    Q_OBJECT
public:
    struct Services {
        SettingsStore* settings = nullptr;
        ExtrasOverlay* overlay = nullptr;
        ExtrasHotKey* hotKey = nullptr;
        ExtrasSnippetStore* snippets = nullptr;
        ExtrasColorPicker* picker = nullptr;
        ExtrasTranslateCommand* translator = nullptr;
        // The app's palette registry; null until the notch is made.
        std::function<PaletteExtensionRegistry*()> extensions;
        // Whether a translator is installed; translation is offered only then.
        std::function<bool()> translationAvailable;
    };

    explicit ExtrasController(Services services, QObject* parent = nullptr);
    ~ExtrasController() override;

    std::optional<Jar> jar() const override { return std::nullopt; }
    void attach(const FeatureEnvironment& environment) override;
    void detach() override;
    void setEnabled(bool enabled) override;
    void systemWillSleep() override;

    bool isEnabled() const { return enabled_; }
    // Follows the settings: the shortcut, and the card of a tool switched off.
    void apply();
    std::set<ExtraTool> enabledTools() const;
    QList<PaletteItem> paletteItems();
    // True when the command was carried out; one from a link ("url") never is.
    bool runCommand(const QString& commandID, const std::optional<QString>& argument);
    void hotKeyPressed();

private:
    Services services_;
    bool enabled_ = false;
    QMetaObject::Connection defaultsObserver_;
};

}  // namespace orbly
