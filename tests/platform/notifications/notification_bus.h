#pragma once

#include "tests/support/private_bus.h"

#include <QStringList>

#include <vector>

namespace orbly::testing {

// The tests' own bus: it starts only the services the tests allow, so an installed
// notification server never takes the name before the test's own.
using NotificationBus = PrivateBus;

// python3-dbusmock's notification-daemon template on such a bus, with the capabilities
// it lists (its own defaults, body-markup among them, when none are given).
class NotificationMock : public DBusMock {
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

    explicit NotificationMock(const NotificationBus& bus, const QString& capabilities = {})
        : DBusMock(bus, arguments(capabilities), kService, kPath) {}

    // The arguments of each recorded call of a method, in order.
    std::vector<QVariantList> calls(const QString& method) { return methodCalls(kPath, method); }

private:
    static QStringList arguments(const QString& capabilities) {
        QStringList arguments{QStringLiteral("-t"), QStringLiteral("notification_daemon")};
        if (!capabilities.isEmpty()) {
            arguments << QStringLiteral("-p") << QStringLiteral("{\"capabilities\": \"%1\"}").arg(capabilities);
        }
        return arguments;
    }
};

}  // namespace orbly::testing
