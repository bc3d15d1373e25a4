#pragma once

#include "platform/camera/camera_session.h"

#include <optional>
#include <string>
#include <vector>

// The camera backend's decisions, apart from Qt Multimedia so that they are tested
// without a camera: which camera, which format, what a failure means, when a configured
// camera is gone.
namespace orbly::platform {

struct CameraCandidate {
    bool frontFacing = false;
    bool isDefault = false;
    bool operator==(const CameraCandidate&) const = default;
};

struct CameraFormatCandidate {
    int width = 0;
    int height = 0;
    double maxFrameRate = 0;
    bool operator==(const CameraFormatCandidate&) const = default;
};

// The start gives up on a camera that neither runs nor fails after this long.
inline constexpr double kCameraStartTimeout = 5.0;
// The largest picture the mirror asks for (a medium-quality preview).
inline constexpr int kMirrorFormatMaxWidth = 640;
inline constexpr int kMirrorFormatMaxHeight = 480;

// A front-facing camera, else the default one, else the first listed; none without any.
std::optional<std::size_t> chooseCamera(const std::vector<CameraCandidate>& cameras);
// The largest format within 640 × 480 (then the higher frame rate); when none fits, the
// smallest; none without formats (the camera's own default stays).
std::optional<std::size_t> chooseFormat(const std::vector<CameraFormatCandidate>& formats);
// A camera error as a start result: a busy device reads as in use by another app, an
// error without text as unavailable, any other error as its own text.
CameraSession::StartResult startResultForError(const QString& errorText);
// The localised failure texts.
QString cameraInUseText();
QString cameraUnavailableText();
// Whether the configured camera is gone: its id is no longer among the listed ones.
bool isStale(const std::string& configuredID, const std::vector<std::string>& listedIDs);

}  // namespace orbly::platform
