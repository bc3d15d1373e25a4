/*
 * Decides which camera and format to use, what a failure text means and whether a configured
 * camera has gone. The functions keep no state and work on plain lists and strings; the two
 * choosers return an index into the caller's list, so it is meaningful only while that list keeps
 * its order.
 */
#include "platform/camera/camera_choice.h"

#include "kit/foundation/l10n.h"

#include <algorithm>

namespace orbly::platform {

QString toString(const CameraSession::StartResult& result) {
    switch (result.kind) {
    case CameraSession::StartResult::Kind::running:
        return QStringLiteral("running");
    case CameraSession::StartResult::Kind::noCamera:
        return QStringLiteral("noCamera");
    case CameraSession::StartResult::Kind::failed:
        return QStringLiteral("failed(%1)").arg(result.text);
    }
    return {};
}

std::optional<std::size_t> chooseCamera(const std::vector<CameraCandidate>& cameras) {
    if (cameras.empty()) {
        return std::nullopt;
    }
    // With several front-facing cameras the first listed wins, even if another one is the default.
    const auto front = std::find_if(cameras.begin(), cameras.end(), [](const auto& c) { return c.frontFacing; });
    if (front != cameras.end()) {
        return static_cast<std::size_t>(front - cameras.begin());
    }
    const auto standard = std::find_if(cameras.begin(), cameras.end(), [](const auto& c) { return c.isDefault; });
    // Index 0 is valid here because the empty list has already returned.
    return standard != cameras.end() ? static_cast<std::size_t>(standard - cameras.begin()) : 0;
}

std::optional<std::size_t> chooseFormat(const std::vector<CameraFormatCandidate>& formats) {
    const auto area = [](const CameraFormatCandidate& f) {
        // Widened before multiplying so that large sizes do not overflow int; a negative side
        // counts as 0.
        return static_cast<long long>(std::max(f.width, 0)) * std::max(f.height, 0);
    };
    const auto fits = [](const CameraFormatCandidate& f) {
        return f.width > 0 && f.height > 0 && f.width <= kMirrorFormatMaxWidth && f.height <= kMirrorFormatMaxHeight;
    };
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (!fits(formats[i])) {
            continue;
        }
        // Both comparisons are strict, so a full tie keeps the earlier entry. Given 640×480 at 15,
        // 640×480 at 30 and 1280×720 at 60, the last does not fit and the second replaces the
        // first on frame rate.
        if (!best || area(formats[i]) > area(formats[*best]) ||
            (area(formats[i]) == area(formats[*best]) && formats[i].maxFrameRate > formats[*best].maxFrameRate)) {
            best = i;
        }
    }
    if (best) {
        return best;
    }
    // Reached only when nothing fits, so `best` starts empty: 1920×1080 and 1280×720 give the
    // latter. An empty list falls through and returns none.
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (!best || area(formats[i]) < area(formats[*best])) {
            best = i;
        }
    }
    return best;
}

QString cameraInUseText() { return L10n::string(QStringLiteral("Camera is in use by another app")); }
QString cameraUnavailableText() { return L10n::string(QStringLiteral("Camera unavailable")); }

CameraSession::StartResult startResultForError(const QString& errorText) {
    // GStreamer's v4l2src words a device held by another program as "Device '…' is busy".
    if (errorText.contains(QStringLiteral("busy"), Qt::CaseInsensitive)) {
        return CameraSession::StartResult::failed(cameraInUseText());
    }
    // Text of whitespace alone counts as empty, so the user is not shown a blank failure.
    if (errorText.trimmed().isEmpty()) {
        return CameraSession::StartResult::failed(cameraUnavailableText());
    }
    return CameraSession::StartResult::failed(errorText);
}

// With an empty list, any configured id is stale.
bool isStale(const std::string& configuredID, const std::vector<std::string>& listedIDs) {
    return std::find(listedIDs.begin(), listedIDs.end(), configuredID) == listedIDs.end();
}

}  // namespace orbly::platform
