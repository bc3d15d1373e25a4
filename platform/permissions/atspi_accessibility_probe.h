#pragma once

#include "platform/permissions/permission_probes.h"

#include <QByteArray>
#include <QDBusConnection>

namespace orbly::platform {

// Accessibility is two things here: XTEST on the display (sending keys to other apps)
// and the AT-SPI bus of the session (reading other apps' elements), which at-spi2-core's
// launcher answers for as "org.a11y.Bus" with its "org.a11y.Status" switches.
class AtspiAccessibilityProbe final : public AccessibilityProbe {
public:
    explicit AtspiAccessibilityProbe(QDBusConnection bus = QDBusConnection::sessionBus(),
                                     QByteArray displayName = {});
    bool offersXTest() override;
    // Reads without starting anything: a launcher that is not running reads as off.
    AccessibilityBus bus() override;
    // Sets "IsEnabled"; the session bus starts the launcher when it is not running.
    bool enableBus() override;

private:
    QDBusConnection bus_;
    QByteArray displayName_;
};

}  // namespace orbly::platform
