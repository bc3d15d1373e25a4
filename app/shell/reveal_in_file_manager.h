#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace orbly {

// Shows a file selected in the desktop's file manager (org.freedesktop.FileManager1's
// ShowItems on the bus). Where no file manager answers, `openFolder` opens the file's
// folder instead (by default the desktop's handler for the folder's URL). Main thread;
// returns at once.
void revealInFileManager(const QString& path, QDBusConnection bus = QDBusConnection::sessionBus(),
                         std::function<void(const QUrl& folder)> openFolder = {});
// Several files selected in one call; the fallback opens the first file's folder. An empty
// list does nothing.
void revealInFileManager(const QStringList& paths, QDBusConnection bus = QDBusConnection::sessionBus(),
                         std::function<void(const QUrl& folder)> openFolder = {});

}  // namespace orbly
