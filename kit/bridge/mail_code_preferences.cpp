/*
 * Reads the two mail-code switches from the settings and folds them into the one state that is
 * announced.
 */
#include "kit/bridge/mail_code_preferences.h"

#include "kit/foundation/settings_store.h"

#include <QMetaType>
#include <QVariant>

namespace orbly {

MailCodePreferences MailCodePreferences::load(const SettingsStore& defaults) {
    MailCodePreferences preferences;
    const QVariant enabled = defaults.value(enabledKey);
    // The type is tested because toBool would also convert numbers and strings; an absent value
    // fails the test too.
    preferences.enabled = enabled.typeId() == QMetaType::Bool ? enabled.toBool() : true;
    preferences.paired = defaults.boolValue(pairedKey);
    return preferences;
}

BridgeState MailCodePreferences::state() const {
    // Off wins over a stored pairing.
    if (!enabled) {
        return BridgeState::off;
    }
    return paired ? BridgeState::paired : BridgeState::pending;
}

}  // namespace orbly
