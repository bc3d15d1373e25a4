// The AT-SPI client's trust is the permission centre's accessibility, and without an
// accessibility bus every read gives nothing at once.
#include "platform/accessibility/atspi_accessibility_client.h"
#include "platform/permissions/fake_permission_probes.h"

#include <gtest/gtest.h>

namespace orbly::platform {
namespace {

// One row: the two inputs read from the probe and the trust expected from them.
struct TrustCase {
    bool xTest;
    AccessibilityBus bus;
    bool trusted;
};

class AtspiTrust : public ::testing::TestWithParam<TrustCase> {};

// Trust needs both conditions at once: each failing row breaks just one of them, either XTest or
// the bus state.
TEST_P(AtspiTrust, FollowsXTestAndAnEnabledBus) {
    auto probe = std::make_unique<FakeAccessibilityProbe>();
    // The probe is set up before it is moved, because afterwards the client owns it.
    probe->xTest = GetParam().xTest;
    probe->state = GetParam().bus;
    // No connection was ever opened under this name, so the object is disconnected and the test
    // can't reach a real session bus.
    AtspiAccessibilityClient client(QDBusConnection(QStringLiteral("orbly-no-bus")), std::move(probe));
    EXPECT_EQ(client.isTrusted(), GetParam().trusted);
}

INSTANTIATE_TEST_SUITE_P(Cases, AtspiTrust,
                         ::testing::Values(TrustCase{true, AccessibilityBus::enabled, true},
                                           TrustCase{true, AccessibilityBus::disabled, false},
                                           TrustCase{true, AccessibilityBus::off, false},
                                           TrustCase{false, AccessibilityBus::enabled, false}));

TEST(AtspiAccessibilityClient, WithoutABusEveryReadGivesNothing) {
    AtspiAccessibilityClient client(QDBusConnection(QStringLiteral("orbly-no-bus")),
                                    std::make_unique<FakeAccessibilityProbe>());
    // A well-formed reference, so that the empty results come from the missing bus and not from a
    // bad address.
    const AccessibleElement element{QStringLiteral(":1.1"), QStringLiteral("/org/a11y/atspi/accessible/root")};
    EXPECT_EQ(client.application(1), std::nullopt);
    EXPECT_EQ(client.focusedWindow(element), std::nullopt);
    EXPECT_EQ(client.role(element), std::nullopt);
    // A list read reports nothing as an empty list, where the single-value reads give no value.
    EXPECT_TRUE(client.children(element, 10).empty());
    EXPECT_EQ(client.documentAttribute(element, QStringLiteral("URI")), std::nullopt);
}

}  // namespace
}  // namespace orbly::platform
