/*
 * Checks the arithmetic between desktop and model coordinates, the identity given to displays, and
 * the forwarding from a second instance to the first. Everything runs on plain values or an
 * in-process fake, so no display is needed.
 */
#include "platform/instance/single_instance.h"
#include "platform/screens/screen_service.h"

#include <gtest/gtest.h>

namespace orbly::platform {
namespace {

TEST(ScreenCoordinates, FlipsAroundThePrimaryDisplaysBottomEdge) {
    // The primary display is 1920×1080 at the desktop's origin; a second one to its right
    // is taller and starts higher.
    const ScreenCoordinates c{0, 1080};
    EXPECT_EQ(c.toModel(QRectF(0, 0, 1920, 1080)), (Rect{0, 0, 1920, 1080}));
    // The model's y grows upward from the primary display's bottom edge, and a rectangle is placed
    // by its lower edge: 1080 - (-200 + 1440) = -160.
    EXPECT_EQ(c.toModel(QRectF(1920, -200, 1280, 1440)), (Rect{1920, -160, 1280, 1440}));
    EXPECT_EQ(c.toModel(QPointF(10, 0)), (Point{10, 1080}));
    // The notch window: 640×194 hanging from the top edge.
    EXPECT_EQ(c.toDesktopPixels(Rect{640, 886, 640, 194}), QRect(640, 0, 640, 194));
    EXPECT_EQ(c.toDesktop(c.toModel(QRectF(5, 7, 11, 13))), QRectF(5, 7, 11, 13));
    // A primary display that is not at the desktop's origin.
    const ScreenCoordinates shifted{1280, 1024};
    // Here x is shifted as well: 1280 - 1280 = 0 and 1024 - 1024 = 0.
    EXPECT_EQ(shifted.toModel(QPointF(1280, 1024)), (Point{0, 0}));
    EXPECT_EQ(shifted.toDesktop(Point{0, 1024}), QPointF(1280, 0));
}

TEST(ScreenIdentity, EdidGivesAStableUuidAndTheConnectorIsTheFallback) {
    const QString a = stableDisplayID("DEL", "DELL U2720Q", "ABC123", "DP-1");
    // The same monitor on another connector keeps its identity; one changed character in the
    // serial gives another.
    EXPECT_EQ(a, stableDisplayID("DEL", "DELL U2720Q", "ABC123", "HDMI-2"));
    EXPECT_NE(a, stableDisplayID("DEL", "DELL U2720Q", "ABC124", "DP-1"));
    // The length of a UUID in text: 32 hex digits and 4 hyphens.
    EXPECT_EQ(a.size(), 36);
    EXPECT_EQ(a, a.toUpper());
    // Without any EDID text the connector's name is all there is to tell displays apart.
    EXPECT_EQ(stableDisplayID("", "", "", "screen"), QStringLiteral("display-screen"));
    EXPECT_EQ(displayNumber(a), displayNumber(a));
    EXPECT_NE(displayNumber(QStringLiteral("display-left")), 0u);
    EXPECT_TRUE(isBuiltInConnector(QStringLiteral("eDP-1")));
    EXPECT_TRUE(isBuiltInConnector(QStringLiteral("LVDS1")));
    EXPECT_FALSE(isBuiltInConnector(QStringLiteral("HDMI-1")));
}

TEST(FakeSingleInstance, ASecondInstanceForwardsToTheFirst) {
    // The shared registry is what lets the two instances see each other; whichever claims first
    // becomes primary.
    auto registry = std::make_shared<FakeSingleInstance::Registry>();
    FakeSingleInstance first(registry);
    FakeSingleInstance second(registry);
    ASSERT_EQ(first.claim(), SingleInstance::Role::primary);
    ASSERT_EQ(second.claim(), SingleInstance::Role::secondary);
    QStringList received;
    QObject::connect(&first, &SingleInstance::urlsReceived, [&](const QStringList& urls) { received = urls; });
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activated, [&] { ++activations; });
    // No event loop runs here, so the signal has to arrive before forward returns.
    EXPECT_TRUE(second.forward({QStringLiteral("orbly://open")}));
    EXPECT_EQ(received, QStringList{QStringLiteral("orbly://open")});
    EXPECT_EQ(activations, 0);
    // A launch without URLs activates the first instance instead.
    received.clear();
    EXPECT_TRUE(second.forward({}));
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(received.isEmpty());
}

}  // namespace
}  // namespace orbly::platform
