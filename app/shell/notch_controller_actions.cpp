// The notch controller as the host of the notch actions: opening with the keyboard,
// hot keys, messages in the notch, and the attach step at start.
#include "app/shell/notch_controller.h"

#include "app/shell/notch_panel.h"
#include "app/shell/notch_root_layout.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/hot_key_map.h"
#include "kit/notch/orbly_defaults.h"

namespace orbly {

namespace {

const QString paletteHotKeyMigratedKey = QStringLiteral("orbly.paletteHotKeyMigrated");

}  // namespace

bool NotchController::showMessage(const NotchMessage& message) {
    if (!isUsable()) {
        return false;
    }
    if (machine_.isOpen()) {
        return false;
    }
    // No peek competes with the message.
    model_->setPeek(std::nullopt);
    env_.actions.overlay().setMessage(message);
    qCDebug(lcNotch).noquote() << QStringLiteral("message shown for %1 s").arg(message.seconds());
    step(HoverEvent::liveActivity(message.seconds()));
    return true;
}

void NotchController::attachActions() {
    NotchActions& actions = env_.actions;
    actions.attach(model_.get(), this, this);
    // A message wider than the peek widens the surface it shows on, so its subtitle is
    // not cut.
    connect(&actions.overlay(), &NotchOverlay::messageChanged, this, [this] {
        const std::optional<NotchMessage>& message = env_.actions.overlay().message();
        model_->setMessageWidth(message ? NotchRootLayout::messageWidth(*message) : 0);
    });
    migratePaletteHotKey();
    actions.followDoubleControlSetting(env_.settings);
    actions.resumeWaiters();
}

void NotchController::migratePaletteHotKey() {
    SettingsStore& settings = env_.settings;
    if (settings.boolValue(paletteHotKeyMigratedKey)) {
        return;
    }
    // Set first: the migration is tried once per user, whatever comes of it.
    settings.setValue(paletteHotKeyMigratedKey, true);
    const QString key(OrblyDefaults::hotKeys);
    // What the user stored, not the registered default.
    std::optional<QString> stored;
    if (const auto value = settings.storedValue(key); value && value->typeId() == QMetaType::QString) {
        stored = value->toString();
    }
    if (const std::optional<QString> migrated = HotKeyMap::migratePaletteDefault(stored)) {
        settings.setValue(key, *migrated);
    }
}

void NotchController::handleHotKey(const HotKeyTarget& target) {
    if (target.kind == HotKeyTarget::Kind::palette) {
        PaletteController* palette = env_.actions.collaborators().palette;
        if (env_.actions.isReady() && palette) {
            if (palette->isVisible()) {
                palette->hide();
            } else {
                palette->show();
            }
        }
        return;
    }
    if (!isUsable()) {
        return;
    }
    if (target.kind == HotKeyTarget::Kind::togglePanel) {
        step(machine_.isOpen() ? HoverEvent::dismiss() : HoverEvent::summon());
    } else {
        const std::optional<NotchTab> tab = notchTabForJar(target.jar);
        if (!tab || !contains(model_->tabs().visible, *tab)) {
            env_.beep();
            return;
        }
        if (machine_.isOpen() && model_->tab() == *tab) {
            step(HoverEvent::dismiss());
        } else if (machine_.isOpen()) {
            model_->setTab(*tab);
        } else {
            pendingTab_ = tab;
            step(HoverEvent::summon());
        }
    }
    if (machine_.isOpen() && panel_) {
        panel_->makeKey();
        env_.actions.overlay().requestFocus();
    }
}

}  // namespace orbly
