#include "platform/sounds/canberra_event_sounds.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

namespace orbly::platform {
namespace {

// Whether a file whose name holds `name` is mapped into this process.
bool mapped(const QByteArray& name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

// libcanberra and its decoders are mapped only once a sound is played, not while the app
// merely holds its sounds.
TEST(CanberraEventSounds, TheLibraryLoadsWithTheFirstSound) {
    // No sound server is reached (and none is started): the sound goes nowhere.
    setenv("PULSE_SERVER", "unix:/nonexistent/orbly-test-pulse", 1);
    setenv("CANBERRA_DRIVER", "pulse", 1);
    ASSERT_FALSE(mapped("libcanberra.so"));
    CanberraEventSounds sounds;
    EXPECT_FALSE(sounds.play(QStringLiteral("Submarine")));
    EXPECT_FALSE(mapped("libcanberra.so"));

    sounds.play(QStringLiteral("Ping"));
    EXPECT_TRUE(mapped("libcanberra.so"));
    // Later sounds reuse the context.
    sounds.play(QStringLiteral("Glass"));
    EXPECT_TRUE(mapped("libcanberra.so"));
}

}  // namespace
}  // namespace orbly::platform
