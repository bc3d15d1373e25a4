#pragma once

#include "kit/shelf/shelf.h"

#include <QList>
#include <QUrl>

#include <functional>

namespace orbly {

namespace platform {
class SystemClipboard;
}

// Handing shelf files to the rest of the desktop: open, show in the file manager, copy,
// send. No state; main thread.
namespace ShelfFiles {

// At most this many files open at once.
inline constexpr qsizetype openLimit = 20;

// Opens the first 20 items' files one by one (each with the desktop's handler by default).
void openShelfItems(const QList<ShelfItem>& items, const std::function<void(const QUrl&)>& open = {});
// Shows every item's file selected in one file manager call; nothing for an empty list.
void revealShelfItems(const QList<ShelfItem>& items,
                      const std::function<void(const QStringList& paths)>& reveal = {});
// Replaces the clipboard with the items' files (URL list and the file manager's "copy");
// an empty list leaves the clipboard as it was.
void copyShelfItems(const QList<ShelfItem>& items, platform::SystemClipboard& clipboard);
void airDropShelfItems(const QList<ShelfItem>& items, const std::function<void()>& beep);
// Linux has no such service: beeps, after the check that something exists to send.
void airDropFiles(const QList<QUrl>& urls, const std::function<void()>& beep);

}  // namespace ShelfFiles

}  // namespace orbly
