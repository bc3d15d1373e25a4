#pragma once

#include "corvana/ui/onboarding/onboarding_content.h"
#include "platform/calendar/eds_reachability.h"
#include "platform/camera/camera_access.h"

#include <QSize>
#include <QString>

#include <functional>
#include <vector>

namespace orbly {

namespace platform {
struct ScreenInfo;
}

namespace onboarding {

// The app's welcome window: its flag, title and size.
inline const QString defaultsKey = QStringLiteral("orbly.onboardingShown");
QString windowTitle();
inline constexpr QSize windowSize{640, 480};

// The welcome texts and highlights; the tagline and the first highlight speak of the pill
// when no screen has a camera housing.
corvana::CorvanaOnboardingContent appContent(bool anyScreenHasNotch);

// Whether any of the screens, in order, has a camera housing.
bool anyScreenHasNotch(const std::vector<platform::ScreenInfo>& screens);

// What the permission rows are read from, afresh on every probe.
struct PermissionSources {
    // Evolution Data Server as it serves the calendars and the task lists; unset: the
    // platform has no such store.
    std::function<platform::EdsReach()> calendars;
    std::function<platform::EdsReach()> reminders;
    std::function<platform::CameraAuthorization()> camera;
    // Whether a camera is connected.
    std::function<bool()> hasCamera;
};

// The rows in order: calendars, camera, reminders. Nothing here can grant any of them, so
// a row that is not granted shows "Not yet" without a button, and says why where the
// reason is known: Evolution Data Server not running or not installed, no camera.
std::vector<corvana::CorvanaOnboardingPermission> probePermissions(const PermissionSources& sources);

}  // namespace onboarding
}  // namespace orbly
