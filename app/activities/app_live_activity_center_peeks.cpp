// The live-activity centre's peeks and the actions of the ear and peek buttons.
#include "app/activities/app_live_activity_center.h"

#include "app/activities/custom_activity_hub.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_view_model.h"
#include "kit/foundation/log_categories.h"

#include <QFileInfo>

#include <algorithm>

#include <type_traits>

namespace orbly {

namespace {

// Clamped in 64 bits before the narrowing to int, so an out-of-range level can't wrap: 104 gives
// 100 and -3 gives 0.
int percentOf(const BatterySnapshot& snapshot) {
    return int(std::clamp<std::int64_t>(snapshot.percent, 0, 100));
}

}  // namespace

// The handlers below leave the source check to this method. A peek whose source is disabled is
// dropped, not kept for later, and nothing is shown while no onPeek callback is installed.
void AppLiveActivityCenter::peek(const LiveActivity& activity, double seconds) {
    if (!board_.isEnabled(activity.source())) {
        return;
    }
    qCDebug(lcActivities).noquote() << "peek:" << toString(activity.source()) << "for" << seconds << "s";
    if (onPeek) {
        onPeek(activity, seconds);
    }
}

void AppLiveActivityCenter::handleVolume(double level, bool muted, std::uint32_t device) {
    qCDebug(lcActivities) << "volume:" << level << "muted" << muted;
    // The filter is fed even while the volume source is disabled, since that check comes only in
    // peek. A reading for which it returns nothing ends here.
    if (const std::optional<LiveActivity> activity = volumeFilter_.filter(level, muted, device)) {
        peek(*activity, volumePeekSeconds);
    }
}

void AppLiveActivityCenter::peekEvent(const LiveActivity& activity) {
    peek(activity, eventPeekSeconds);
}

void AppLiveActivityCenter::handleBatterySnapshot(const std::optional<BatterySnapshot>& snapshot) {
    // The tracker gets every snapshot, an absent one too, before the source check, so what it has
    // seen doesn't depend on the settings. The snapshot test below also guards the dereference for
    // the percentage.
    const std::optional<BatteryAlertKind> kind = batteryAlerts_.update(snapshot);
    if (!kind || !snapshot) {
        return;
    }
    const LiveActivity activity = LiveActivity::BatteryAlert{percentOf(*snapshot), *kind};
    peek(activity, activity.peekDuration());
}

void AppLiveActivityCenter::handlePowerTransition(const PowerTransitionEvent& event) {
    // Without a snapshot the peek still goes out, with 0 as its level. Any transition other than
    // chargerConnected makes the flag false.
    const int percent = event.snapshot ? percentOf(*event.snapshot) : 0;
    peek(LiveActivity::Charging{percent, event.transition == PowerTransition::chargerConnected}, eventPeekSeconds);
}

void AppLiveActivityCenter::handleDownloadFinished(const QUrl& file, std::int64_t bytes) {
    // A file URL for /tmp/a.zip yields the name a.zip and the plain path /tmp/a.zip.
    const LiveActivity activity = LiveActivity::DownloadFinished{file.fileName(), file.path(), bytes};
    peek(activity, activity.peekDuration());
}

void AppLiveActivityCenter::handleDriveEvent(const DriveActivity& drive) {
    // Converted first because both the source and the duration are asked of the LiveActivity.
    const LiveActivity activity = drive;
    peek(activity, activity.peekDuration());
}

void AppLiveActivityCenter::handleCapsLock(bool on) {
    const LiveActivity activity = LiveActivity::CapsLock{on};
    peek(activity, activity.peekDuration());
}

void AppLiveActivityCenter::handleCustomEnded(const CustomActivity& ended) {
    const LiveActivity activity = ended;
    peek(activity, activity.peekDuration());
}

void AppLiveActivityCenter::perform(const ActivityActions::Action& action) {
    using Action = ActivityActions::Action;
    // The payload's type picks the branch at compile time; a type without a branch does nothing.
    std::visit(
        [this](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, Action::Reveal>) {
                options_.reveal(a.path);
            } else if constexpr (std::is_same_v<A, Action::Open>) {
                // fromLocalFile keeps a '#' or '?' in a file name as part of the path, where
                // parsing the text as a URL would cut it off.
                options_.openURL(QUrl::fromLocalFile(a.path));
            } else if constexpr (std::is_same_v<A, Action::AddToShelf>) {
                ShelfStore* shelf = services().shelf;
                // The file may have been moved or deleted since the button appeared, so it is
                // looked up again. The haptic confirms an add and stays silent when one of these
                // tests fails.
                if (shelf && shelfTabShown() && QFileInfo::exists(a.path)) {
                    shelf->add({a.path});
                    (model_ ? model_->look() : NotchLook::shared()).performHaptic(platform::HapticPattern::levelChange);
                }
            } else if constexpr (std::is_same_v<A, Action::Eject>) {
                if (drives_) {
                    drives_->eject(a.path);
                }
            } else if constexpr (std::is_same_v<A, Action::ToggleMicMute>) {
                if (micMute_) {
                    micMute_->toggle();
                }
                (model_ ? model_->look() : NotchLook::shared()).performHaptic(platform::HapticPattern::generic);
            }
        },
        action.payload);
}

}  // namespace orbly
