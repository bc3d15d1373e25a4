#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

// The one spelling of a shelf path. Every comparison of shelf paths standardises the
// candidate and compares the texts exactly.
namespace orbly::ShelfPath {

// Redundant "." and ".." components, doubled slashes and a trailing slash removed; ".."
// at the root is the root ("/../a" is "/a").
QString standardized(QStringView path);

// The standardised path of a URL: the local file of a file URL, the path of any other.
QString standardizedPath(const QUrl& url);

// The last component ("b" of "/a/b/"); "/" for the root; the text itself without a slash.
QString lastComponent(QStringView path);

// The path without its last component ("/a" of "/a/b", "/" of "/a").
QString parent(QStringView path);

// The file URL of a path.
QUrl fileURL(const QString& path);

}  // namespace orbly::ShelfPath
