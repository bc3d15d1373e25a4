#pragma once

#include "kit/bridge/bridge_message.h"

#include <QString>

namespace orbly {

class SettingsStore;

// The two stored switches of the mail codes.
struct MailCodePreferences {
    static inline const QString enabledKey = QStringLiteral("parcelleCodesEnabled");
    static inline const QString pairedKey = QStringLiteral("parcelleCodesPaired");

    bool enabled = true;
    bool paired = false;

    // enabled: the stored value when it is a boolean, else true; paired: the store's
    // boolean reading (false when absent).
    static MailCodePreferences load(const SettingsStore& defaults);
    // What the app announces to the mail app: off, else paired or pending.
    BridgeState state() const;

    bool operator==(const MailCodePreferences&) const = default;
};

}  // namespace orbly
