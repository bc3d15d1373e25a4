#pragma once

#include "app/shell/notch_services.h"
#include "app/shell/notch_view_model.h"
#include "kit/notch/notch_geometry.h"
#include "tests/app/activities/center_fixture.h"

#include <optional>
#include <vector>

// What the expanded panel's, the home tab's and the ear peek's tests build on.
namespace orbly::panelhome {

// The live-activity centre's fakes publish what the test sets and record commands.
using FakePlayer = testing::FakeNowPlayingFeed;
using FakeBattery = testing::FakeBatteryFeed;

inline NowPlayingInfo track(const QString& title, const QString& artist, bool playing = true) {
    return NowPlayingInfo(NowPlayingInfo::Source::adapter, title, artist, QStringLiteral("Ærø"), playing, 200.0, 30.0,
                          std::nullopt, std::nullopt, QStringLiteral("org.mpris.MediaPlayer2.spotify"));
}

inline NotchGeometry geometry(NotchStyle style) {
    ScreenMetrics m;
    m.frame = {0, 0, 1920, 1080};
    return *NotchGeometry::build(m, style);
}

inline BatterySnapshot battery(std::int64_t percent, bool charging, bool pluggedIn,
                               std::optional<std::int64_t> toEmpty = std::nullopt,
                               std::optional<std::int64_t> toFull = std::nullopt) {
    BatterySnapshot s;
    s.percent = percent;
    s.isCharging = charging;
    s.isPluggedIn = pluggedIn;
    s.minutesToEmpty = toEmpty;
    s.minutesToFull = toFull;
    return s;
}

}  // namespace orbly::panelhome
