#pragma once

#include "kit/clipboard/clipboard_item.h"

#include <QString>
#include <QUrl>

#include <ostream>
#include <string>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QUrl& url, std::ostream* out) {
    *out << url.toString().toStdString();
}

namespace orbly::testing {

inline ClipboardItem textItem(const QString& text, double copiedAt, bool pinned = false) {
    ClipboardItem item;
    item.id = Uuid::random();
    item.content = ClipboardContent::text(text);
    item.copiedAt = copiedAt;
    item.isPinned = pinned;
    return item;
}

inline ClipboardItem imageItem(std::int64_t width, std::int64_t height, std::int64_t bytes,
                               std::uint64_t fingerprint, double copiedAt, bool pinned = false) {
    ClipboardItem item;
    item.id = Uuid::random();
    item.content = ClipboardContent::image({width, height, bytes, fingerprint});
    item.copiedAt = copiedAt;
    item.isPinned = pinned;
    return item;
}

inline QString repeated(QChar c, qsizetype count) {
    return QString(count, c);
}

}  // namespace orbly::testing
