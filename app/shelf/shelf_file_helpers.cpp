/*
 * Turns shelf items into the URLs or paths a desktop call takes, then makes that call. Opening and
 * revealing use the function passed in when there is one and fall back to the desktop's own
 * service.
 */
#include "app/shelf/shelf_file_helpers.h"

#include "app/shell/reveal_in_file_manager.h"
#include "platform/clipboard/system_clipboard.h"

#include <QDesktopServices>

namespace orbly::ShelfFiles {

void openShelfItems(const QList<ShelfItem>& items, const std::function<void(const QUrl&)>& open) {
    // `first(n)` must not ask for more than the list holds, hence the `min`: 3 items open 3 files,
    // 25 open the first 20.
    for (const ShelfItem& item : items.first(std::min(items.size(), openLimit))) {
        if (open) {
            open(item.url());
        } else {
            QDesktopServices::openUrl(item.url());
        }
    }
}

void revealShelfItems(const QList<ShelfItem>& items, const std::function<void(const QStringList&)>& reveal) {
    if (items.isEmpty()) {
        return;
    }
    QStringList paths;
    for (const ShelfItem& item : items) {
        paths.append(item.path);
    }
    if (reveal) {
        reveal(paths);
    } else {
        revealInFileManager(paths);
    }
}

void copyShelfItems(const QList<ShelfItem>& items, platform::SystemClipboard& clipboard) {
    if (items.isEmpty()) {
        return;
    }
    QStringList paths;
    for (const ShelfItem& item : items) {
        paths.append(item.path);
    }
    clipboard.writeFiles(paths);
}

void airDropShelfItems(const QList<ShelfItem>& items, const std::function<void()>& beep) {
    QList<QUrl> urls;
    for (const ShelfItem& item : items) {
        urls.append(item.url());
    }
    airDropFiles(urls, beep);
}

void airDropFiles(const QList<QUrl>&, const std::function<void()>& beep) {
    // With or without files left to send there is no service to send them with: one beep.
    if (beep) {
        beep();
    }
}

}  // namespace orbly::ShelfFiles
