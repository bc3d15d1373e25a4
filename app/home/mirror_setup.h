#pragma once

#include <QObject>

#include <memory>

namespace orbly {

class AppMirrorService;
class NotchViewModel;
struct NotchServices;
namespace platform {
class Platform;
}  // namespace platform

// The app's camera mirror over the platform's camera access and mirror camera, which
// outlive it.
std::unique_ptr<AppMirrorService> makeMirrorService(platform::Platform& platform);

// The mirror pane's model over the app's mirror service, whose "Close Mirror" turns the
// view model's mirror switch off; none when the mirror slot holds no app mirror service.
std::unique_ptr<QObject> makeMirrorViewModel(NotchServices& services, NotchViewModel& notch);

}  // namespace orbly
