#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Which new files in the screenshot folder go onto the shelf by themselves.
namespace orbly::ScreenshotStaging {

// File-name beginnings (lower case) of screenshots and screen recordings.
const QStringList& namePrefixes();

// The screenshot folder for the screenshot location setting: a path, "~" or "~/…", or a
// file URL; the Desktop in the home folder when there is none or it is not absolute.
QString folder(const std::optional<QString>& setting, const QString& home);

// Whether a new file is staged: directly in the folder, not hidden, an image, PDF or movie,
// not older than `maxAge` seconds when its creation time is known, and marked as a screen
// capture or named like one. Times are seconds since 1970.
bool shouldStage(QStringView path, QStringView folder, bool isScreenCapture, std::optional<double> created,
                 double maxAge, double now);

// Whether the file is a screen recording (".mov", ".mp4").
bool isRecording(QStringView path);

}  // namespace orbly::ScreenshotStaging
