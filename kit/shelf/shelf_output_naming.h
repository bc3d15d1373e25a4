#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

// Names and places of the files the shelf writes itself (copies of files handed over by
// Shortcuts, converted files).
namespace orbly::ShelfOutputNaming {

// `base`/Orbly/Shelf Output.
QString outputFolder(const QString& base);

// A free title as a safe file name: control and format characters, line breaks, "/",
// "\\" and ":" become "-", spaces, tabs and leading dots are trimmed, and a name longer
// than 200 characters is cut to 200 keeping an extension of at most 16 characters. The
// fallback when nothing is left.
QString sanitize(QStringView text, const QString& fallback);

// The first free path in the folder for the name: the name itself, then "stem 2.ext",
// "stem 3.ext" … up to 9999, then the stem with a fresh UUID. `exists` is asked about
// the standardised candidate paths.
QString uniqueURL(const QString& name, const QString& folder, const std::function<bool(const QString&)>& exists);

// The name of a converted file in the folder: the source's name without its last
// extension, " (suffix)" when there is a suffix, and the extension; "name 2.ext",
// "name 3.ext" … when taken (the source itself always counts as taken), a UUID after 9999.
QString outputURL(const QString& source, const std::optional<QString>& suffix, const QString& fileExtension,
                  const QString& folder, const std::function<bool(const QString&)>& exists);

// The base name of one output made from the paths: the one path's name without its
// extension; the fallback for none or several.
QString baseName(const QStringList& paths, const QString& fallback);

// A file or folder in the output folder with the time it was put there (seconds since
// 1970): its change time, not its modification time, which an unzip or a move may have
// carried over from long ago.
struct OutputEntry {
    QString path;
    double placedAt = 0;

    bool operator==(const OutputEntry&) const = default;
};

// The outputs older than `maxAge` seconds that may be deleted, in entry order. An entry
// stays when it is in `keep` or holds a path of `keep` (a parked file inside an unzipped
// folder keeps the folder).
QStringList staleOutputs(const QList<OutputEntry>& entries, const QSet<QString>& keep, double now, double maxAge);

// The extension of the last component of a path (after its last dot, not counting a
// leading one); empty when it has none.
QString pathExtension(QStringView path);

}  // namespace orbly::ShelfOutputNaming
