/*
 * Asks the desktop's file manager over D-Bus to show the files selected, and falls back to opening
 * the first file's folder. The fallback runs at once when the bus is not connected, or later from
 * the reply handler when the call fails.
 */
#include "app/shell/reveal_in_file_manager.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>

namespace orbly {

void revealInFileManager(const QString& path, QDBusConnection bus, std::function<void(const QUrl& folder)> openFolder) {
    revealInFileManager(QStringList{path}, std::move(bus), std::move(openFolder));
}

void revealInFileManager(const QStringList& paths, QDBusConnection bus,
                         std::function<void(const QUrl& folder)> openFolder) {
    if (paths.isEmpty()) {
        return;
    }
    // An empty std::function throws when called, so the default goes in before either fallback can
    // use it.
    if (!openFolder) {
        openFolder = [](const QUrl& folder) { QDesktopServices::openUrl(folder); };
    }
    // For /home/a/b.txt this is /home/a.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(paths.front()).absolutePath());
    if (!bus.isConnected()) {
        openFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    QStringList uris;
    for (const QString& path : paths) {
        // Fully encoded, so a space in a name travels as %20.
        uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    }
    call << uris << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The reply comes after this function has returned, so the handler holds its own folder and
    // openFolder. The watcher has no parent and must delete itself, later because it is still
    // emitting.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, folder, openFolder = std::move(openFolder)] {
                         if (watcher->isError()) {
                             openFolder(folder);
                         }
                         watcher->deleteLater();
                     });
}

}  // namespace orbly
