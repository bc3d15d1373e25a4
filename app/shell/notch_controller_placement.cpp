// Where the notch shows: the host display, its panel and the pointer following it.
#include "app/shell/notch_controller.h"

#include "app/shell/capture_shield.h"
#include "app/shell/hot_key_center.h"
#include "app/shell/notch_panel.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/app_hide_list.h"
#include "kit/notch/orbly_defaults.h"
#include "kit/notch/panel_appearance.h"
#include "platform/panel/panel_window_system.h"
#include "platform/input/drag_pasteboard.h"
#include "platform/input/pointer_monitor.h"
#include "platform/observers/menu_tracking.h"
#include "platform/observers/system_events.h"
#include "platform/observers/workspace.h"
#include "app/shell/notch_look.h"
#include "corvana/ui/desktop_appearance.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMetaObject>
#include <QQmlEngine>
#include <QQuickItem>

#include <algorithm>
#include <climits>
#include <cmath>
#include <unistd.h>
namespace orbly {

namespace {

// All four edges count as inside, so a pointer resting on a display's last coordinate still has a
// display. Two displays that share an edge both match there: with frames 0 to 1920 and 1920 to
// 3840, x = 1920 lies in both, and the order of the callers' tests decides.
bool containsClosed(const Rect& r, Point p) {
    return r.minX() <= p.x && p.x <= r.maxX() && r.minY() <= p.y && p.y <= r.maxY();
}

}  // namespace

// MARK: placement

std::optional<bool> NotchController::enableOnNonNotchOverride() const {
    return DisplayPreferences::storedPillDefault(env_.settings);
}

DisplayDescriptor NotchController::displayDescriptor(const platform::ScreenInfo& screen) const {
    // The notch flag comes from the same metrics that rebuildPanels() hands to
    // NotchGeometry::build(), so the two can't disagree about a display.
    return {screen.id, screen.name, screenMetrics(screen).hasNotch(), screen.isBuiltIn};
}

// The menu bar's height is the gap between the top of the frame and the top of the visible frame,
// with y growing upwards: tops at 1080 and 1052 give 28. A visible frame reaching above the
// display's would give a negative gap, which is held at 0.
ScreenMetrics NotchController::screenMetrics(const platform::ScreenInfo& screen) const {
    ScreenMetrics m;
    m.frame = screen.frame;
    // No display here reports a camera housing: no safe area, no strips beside it.
    m.menuBarHeight = std::max(0.0, screen.frame.maxY() - screen.visibleFrame.maxY());
    return m;
}

// Keeps the order and length of the input: rebuildPanels() uses one index for both lists.
std::vector<DisplayDescriptor> NotchController::describe(const std::vector<platform::ScreenInfo>& screens) const {
    std::vector<DisplayDescriptor> result;
    result.reserve(screens.size());
    for (const auto& screen : screens) {
        result.push_back(displayDescriptor(screen));
    }
    return result;
}

DisplayPreferences NotchController::currentDisplayPreferences() {
    // Filled on first use, then replaced by rebuildPanels(); between rebuilds the displays aren't
    // queried again.
    if (!displayDescriptors_) {
        displayDescriptors_ = describe(env_.screens.screens());
    }
    const auto modes = env_.settings.stringValue(QString(OrblyDefaults::displayModes));
    const bool flag = env_.settings.boolValue(QString(OrblyDefaults::enableOnNonNotchDisplays));
    return displayPreferencesCache_.preferences(modes, flag, *displayDescriptors_,
                                                [this] { return enableOnNonNotchOverride(); });
}

void NotchController::rebuildPanels() {
    // While asleep the host, the panel and the cached descriptors all stay as they were, so a
    // change of displays takes effect only at a rebuild after waking.
    if (isAsleep_) {
        return;
    }
    const std::vector<platform::ScreenInfo> screens = env_.screens.screens();
    const std::vector<DisplayDescriptor> descriptors = describe(screens);
    displayDescriptors_ = descriptors;

    const auto modes = env_.settings.stringValue(QString(OrblyDefaults::displayModes));
    const bool pillDefault = DisplayPreferences::effectivePillDefault(enableOnNonNotchOverride(), descriptors);
    const DisplayPreferences prefs = DisplayPreferences::fromStorageString(modes, pillDefault);

    // The desktop's pointer: a rebuild may come long after the last pointer event.
    const Point pointer = env_.screens.pointerLocation();
    // Stays empty when no display holds the pointer; on a shared edge the first match wins.
    std::optional<std::size_t> pointerIndex;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (containsClosed(screens[i].frame, pointer)) {
            pointerIndex = i;
            break;
        }
    }
    const std::optional<QString> pointerID =
        pointerIndex ? std::optional<QString>(descriptors[*pointerIndex].id) : std::nullopt;
    const std::optional<DisplayDescriptor> chosen = prefs.activeDisplay(descriptors, pointerID, hostDisplayID_);

    std::optional<std::size_t> index;
    if (chosen) {
        const auto it = std::find(descriptors.begin(), descriptors.end(), *chosen);
        if (it != descriptors.end()) {
            index = std::size_t(it - descriptors.begin());
        }
    }
    // A choice that matches no descriptor is treated as off, so both cases end in noHost().
    const DisplayMode mode = index ? prefs.resolvedMode(descriptors[*index]) : DisplayMode::off;
    if (!index || mode == DisplayMode::off) {
        noHost();
        return;
    }

    const platform::ScreenInfo& screen = screens[*index];
    const NotchLayout layout = settingsNow().layout();
    const auto built = NotchGeometry::build(screenMetrics(screen),
                                            mode == DisplayMode::pill ? NotchStyle::pill : NotchStyle::notch, layout);
    if (!built) {
        noHost();
        return;
    }
    // The ears go in before the comparison below; without them a notch with ears could look
    // changed at each rebuild.
    const NotchGeometry placed = built->withEars(model_->ears(), layout);

    screen_ = screen;
    hostDisplayID_ = chosen->id;
    lastPointerScreenNumber_ =
        pointerIndex ? std::optional<std::uint32_t>(screens[*pointerIndex].number) : std::nullopt;

    // The hover state is reset only when the geometry differs, so a rebuild that lands in the same
    // place doesn't disturb an open notch.
    const bool geometryChanged = model_->geometry() != placed;
    if (geometryChanged) {
        model_->setGeometry(placed);
        step(HoverEvent::reset());
    }

    const QRect frame = env_.screens.coordinates().toDesktopPixels(placed.windowFrame);
    // The panel and its root view are made once, for the first host; noHost() only orders the
    // panel out, and later rebuilds move the same one.
    if (!panel_) {
        panel_ = std::make_unique<NotchPanel>(frame, env_.panels, env_.shield);
        installRootView();
    }
    if (geometryChanged || panel_->geometry() != frame) {
        panel_->setGeometry(frame);
    }
    // The transcript indicator overrides hiding for full screen. The flag must be cleared too,
    // since the pointer handlers return early while it is set.
    if (transcriptIndicatorShown_) {
        hiddenForFullScreen_ = false;
        orderPanelFront();
    } else {
        hiddenForFullScreen_ = shouldHidePanel();
        if (hiddenForFullScreen_) {
            panel_->orderOut();
        } else {
            orderPanelFront();
        }
    }
    qCDebug(lcNotch).noquote() << "panel placed on" << screen.id << "at" << frame.x() << frame.y() << frame.width()
                               << frame.height();
    // Comes last because it reads the panel and the model's geometry, and is needed because a
    // resting pointer sends no move after the panel has changed place.
    updateMousePassThrough(pointerLocation());
}

void NotchController::orderPanelFront() {
    if (panel_) {
        panel_->orderFront();
    }
}

void NotchController::noHost() {
    screen_.reset();
    hostDisplayID_.reset();
    if (panel_) {
        panel_->orderOut();
    }
    // With no geometry the pointer handlers return early, so moves alone can't bring the notch
    // back: that takes another call to rebuildPanels().
    model_->setGeometry(std::nullopt);
    step(HoverEvent::reset());
    qCDebug(lcNotch) << "no display hosts the notch";
}

void NotchController::followPointerToScreen(Point point) {
    // An open notch, or one with a drag inside, stays on its display even if the pointer leaves
    // it.
    if (machine_.isOpen() || machine_.dragInside()) {
        return;
    }
    // Cheap tests first: describing the displays costs a query and a UUID each.
    if (env_.screens.screenCount() < 2) {
        return;
    }
    // The host is tested before the other displays, so a pointer on a shared edge doesn't pull the
    // notch across.
    if (screen_ && containsClosed(screen_->frame, point)) {
        lastPointerScreenNumber_ = screen_->number;
        return;
    }
    const std::vector<platform::ScreenInfo> screens = env_.screens.screens();
    const auto it = std::find_if(screens.begin(), screens.end(),
                                 [point](const platform::ScreenInfo& s) { return containsClosed(s.frame, point); });
    if (it == screens.end() || lastPointerScreenNumber_ == it->number) {
        return;
    }
    // Recorded before the mode is known, so a display that is off is described once when the
    // pointer arrives, not at each move across it.
    lastPointerScreenNumber_ = it->number;
    const std::vector<DisplayDescriptor> descriptors = describe(screens);
    const bool pillDefault = DisplayPreferences::effectivePillDefault(enableOnNonNotchOverride(), descriptors);
    const DisplayPreferences prefs = DisplayPreferences::fromStorageString(
        env_.settings.stringValue(QString(OrblyDefaults::displayModes)), pillDefault);
    if (prefs.resolvedMode(displayDescriptor(*it)) != DisplayMode::off) {
        rebuildPanels();
    }
}

}  // namespace orbly
