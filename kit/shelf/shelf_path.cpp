/*
 * Gives paths one spelling and splits them, working on the text alone: symbolic links are not
 * resolved and the disk is not read. The other code compares these spellings exactly.
 */
#include "kit/shelf/shelf_path.h"

#include <QDir>

namespace orbly::ShelfPath {

QString standardized(QStringView path) {
    QString clean = QDir::cleanPath(path.toString());
    // The root's parent is the root, so "/.." components that cleanPath keeps name "/".
    while (clean.startsWith(QLatin1String("/..")) && (clean.size() == 3 || clean.at(3) == u'/')) {
        // Takes one "/.." at a time: "/../../a" ends as "/a". A name such as "/..a" fails the test
        // on the fourth character and stays.
        clean.remove(0, 3);
    }
    // "/.." has just been reduced to nothing; a relative path that cleans to nothing stays empty.
    if (clean.isEmpty() && path.startsWith(u'/')) {
        clean = QStringLiteral("/");
    }
    return clean;
}

QString standardizedPath(const QUrl& url) {
    return standardized(url.isLocalFile() ? url.toLocalFile() : url.path(QUrl::FullyDecoded));
}

QString lastComponent(QStringView path) {
    qsizetype end = path.size();
    // Stopping at 1 keeps the root's own slash.
    while (end > 1 && path.at(end - 1) == u'/') {
        --end;
    }
    const QStringView trimmed = path.first(end);
    if (trimmed == u"/") {
        return QStringLiteral("/");
    }
    return trimmed.sliced(trimmed.lastIndexOf(u'/') + 1).toString();
}

QString parent(QStringView path) {
    const QString clean = standardized(path);
    const qsizetype slash = clean.lastIndexOf(u'/');
    // A relative name with no slash has no parent to give.
    if (slash < 0) {
        return QString();
    }
    return slash == 0 ? QStringLiteral("/") : clean.first(slash);
}

QUrl fileURL(const QString& path) {
    return QUrl::fromLocalFile(path);
}

}  // namespace orbly::ShelfPath
