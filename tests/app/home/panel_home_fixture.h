#pragma once

#include "app/shell/notch_services.h"
#include "app/shell/notch_view_model.h"
#include "kit/notch/notch_geometry.h"

#include <optional>
#include <vector>

// Fakes of the services the expanded panel, the home tab and the ear peek read: they
// publish what the test sets and record the commands they get.
namespace orbly::panelhome {

struct FakePlayer final : NowPlayingService {
    void start() override {}
    void stop() override {}
    void setActive(bool) override {}
    void markInactive() override {}
    void applyProviderState() override {}
    void updateResyncTimer() override {}
    bool hasInfo() const override { return current.has_value(); }
    void perform(const NowPlayingCommand& command) override { commands.push_back(command); }
    std::optional<NowPlayingInfo> info() const override { return current; }
    std::optional<QImage> artwork() const override { return image; }
    std::optional<RGBColor> tint() const override { return colour; }
    void setInfo(const std::optional<NowPlayingInfo>& value) {
        current = value;
        Q_EMIT infoChanged();
    }
    std::optional<NowPlayingInfo> current;
    std::optional<QImage> image;
    std::optional<RGBColor> colour;
    std::vector<NowPlayingCommand> commands;
};

struct FakeBattery final : BatteryMonitor {
    void start() override {}
    std::optional<BatterySnapshot> readSnapshot() const override { return current; }
    std::optional<BatterySnapshot> snapshot() const override { return current; }
    void setSnapshot(const std::optional<BatterySnapshot>& value) {
        current = value;
        Q_EMIT snapshotChanged();
    }
    std::optional<BatterySnapshot> current;
};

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
