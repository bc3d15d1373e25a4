#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class QQmlComponent;
class QQmlEngine;

namespace corvana {

// Renders a QML component into PNG files in a window nobody sees: once per scheme
// ("name-light.png", "name-dark.png") or once in a theme ("name.png"). The window is
// never shown, so the picture is the component alone, without a window frame, at
// exactly width × height pixels. Settings come from the settings of the theme store of the
// component's engine (`CorvanaThemeStore::of`; no engine: the store outside any app):
// "CorvanaSnapshots" (output folder), "CorvanaSnapshotsOnly" (name filter) and
// "CorvanaSnapshotsActive" (show and activate the window while rendering).
// CORVANA_SNAPSHOT_DEBUG in the environment writes one line per capture to stderr.
// Main thread only: rendering spins the event loop for the settle time.
namespace CorvanaSnapshot {

inline constexpr double defaultSettleSeconds = 0.6;

std::optional<QString> outputDirectory(const QQmlEngine* engine);
std::optional<QStringList> nameFilter(const QQmlEngine* engine);
// Split at ",", trimmed of spaces and tabs (not line breaks), empty pieces dropped.
QStringList parseNameFilter(const QString& text);
bool includes(const QString& name, const QQmlEngine* engine);
bool includes(const QString& name, const std::optional<QStringList>& filter);

// The component's picture on the desktop's window background, in the scheme (and
// the theme identifier, when given, as the view's environment). Null when the
// component does not load or nothing could be captured.
QImage renderToImage(QQmlComponent& component, const QVariantMap& properties, bool dark,
                     double width, double height, double settleSeconds,
                     const std::optional<QString>& themeID = std::nullopt,
                     bool* capturedByWindow = nullptr);

// True when the PNG file was written.
bool renderImage(QQmlComponent& component, const QVariantMap& properties,
                 const QString& filePath, bool dark, const QString& title, double width,
                 double height, double settleSeconds = defaultSettleSeconds,
                 const std::optional<QString>& themeID = std::nullopt);
void renderLightAndDark(QQmlComponent& component, const QVariantMap& properties,
                        const QString& name, const QString& folder, const QString& title,
                        double width, double height);
void renderThemed(QQmlComponent& component, const QVariantMap& properties,
                  const QString& name, const QString& themeID, const QString& folder,
                  const QString& title, double width, double height);
// Asks the application to quit.
void finish();

}  // namespace CorvanaSnapshot

}  // namespace corvana
