// Whether the welcome window counts Evolution Data Server as there: only once its source
// registry answers on a real session bus, not because the bus could start it.
#include "tests/support/eds_bus.h"

#include "platform/calendar/eds_reachability.h"

#include <QDBusConnection>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

using platform::EdsReach;

TEST(OnboardingEds, TheRegistryCountsOnlyOnceItAnswers) {
    struct Case {
        const char* name;
        bool eds;
        std::map<QString, QByteArray> services;
        EdsReach expected;
    };
    const Case cases[] = {
        {"Debian's registry, started on demand", true, {}, EdsReach::answering},
        {"nothing can start it", false, {}, EdsReach::notInstalled},
        // Activatable, but the program ends at once: installed, not running.
        {"a registry that fails to start",
         false,
         {{QStringLiteral("org.gnome.evolution.dataserver.Sources5.service"),
           "[D-BUS Service]\nName=org.gnome.evolution.dataserver.Sources5\nExec=/bin/false\n"}},
         EdsReach::notRunning},
    };
    for (const Case& c : cases) {
        EdsBus bus(c.eds, c.services);
        ASSERT_TRUE(bus.ok()) << c.name;
        const QString connection = QStringLiteral("onboarding-eds@") + bus.address();
        {
            platform::DBusEdsReachability reach(QDBusConnection::connectToBus(bus.address(), connection));
            int changes = 0;
            QObject::connect(&reach, &platform::EdsReachability::changed, [&] { ++changes; });
            EXPECT_EQ(reach.reach(), EdsReach::unknown) << c.name;
            reach.check();
            // Asking twice while the first question is out asks once.
            reach.check();
            ASSERT_TRUE(QTest::qWaitFor([&] { return reach.reach() != EdsReach::unknown; }, 60'000)) << "reach.reach() != EdsReach::unknown";
            EXPECT_EQ(reach.reach(), c.expected) << c.name;
            EXPECT_EQ(changes, 1) << c.name;
        }
        QDBusConnection::disconnectFromBus(connection);
    }
}

}  // namespace
}  // namespace orbly::test
