#pragma once

#include "corvana/ui/onboarding/onboarding_content.h"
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
    // Evolution Data Server answers for the calendars and for the task lists.
    std::function<bool()> calendarsAvailable;
    std::function<bool()> remindersAvailable;
    std::function<platform::CameraAuthorization()> camera;
};

// The rows in order: calendars, camera, reminders. Nothing here can grant any of them, so
// a row that is not granted shows "Not yet" without a button.
std::vector<corvana::CorvanaOnboardingPermission> probePermissions(const PermissionSources& sources);

}  // namespace onboarding
}  // namespace orbly
