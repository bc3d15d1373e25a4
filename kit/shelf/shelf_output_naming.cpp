/*
 * Builds names and paths for output files and picks the old outputs that may go. It does not touch
 * the disk itself: the caller passes in the exists check, the entries and the current time. Each
 * candidate path is standardised before exists sees it, so a check by text must use the same
 * spelling. Nothing is created or reserved here, so a returned path is free only as of that check.
 */
#include "kit/shelf/shelf_output_naming.h"

#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"
#include "kit/foundation/uuid.h"
#include "kit/shelf/shelf_path.h"
#include "kit/shelf/shelf_text.h"

#include <algorithm>

namespace orbly::ShelfOutputNaming {

namespace {

// Counted in graphemes, so an accented letter built from two code points counts once; it is no
// limit on bytes.
constexpr qsizetype maximumNameLength = 200;
// A longer extension is treated as part of the name and cut with it.
constexpr qsizetype maximumKeptExtension = 16;

bool isReplaced(char32_t c) {
    return ShelfText::isControlOrFormat(c) || text::isNewline(c) || c == U'/' || c == U'\\' || c == U':';
}

// Bounds the search, so an exists check that keeps answering true cannot loop forever.
constexpr int maximumCandidates = 9999;

QString joined(const QString& folder, const QString& name) {
    return ShelfPath::standardized(QString(folder + QLatin1Char('/') + name));
}

QString uuidText() {
    return QString::fromStdString(Uuid::random().toString());
}

// The name without its extension; the name itself when it has none.
QString stem(const QString& name) {
    const QString extension = pathExtension(name);
    // The extra 1 is the dot: "a.tar.gz" becomes "a.tar", while ".profile" and "name." have no
    // extension and stay whole.
    return extension.isEmpty() ? name : name.first(name.size() - extension.size() - 1);
}

}  // namespace

QString outputFolder(const QString& base) {
    return ShelfPath::standardized(QString(base + QStringLiteral("/Orbly/Shelf Output")));
}

QString pathExtension(QStringView path) {
    // Without a slash lastIndexOf gives -1, so the slice starts at 0 and takes the whole text.
    const QStringView name = path.sliced(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // Covers no dot (-1), a leading dot only (0) and a dot at the end, which has nothing after it.
    if (dot <= 0 || dot == name.size() - 1) {
        return {};
    }
    return name.mid(dot + 1).toString();
}

QString sanitize(QStringView value, const QString& fallback) {
    QString replaced;
    replaced.reserve(value.size());
    for (qsizetype i = 0; i < value.size();) {
        const qsizetype start = i;
        // Moves i past the whole code point, so the slice from start to i copies a surrogate pair
        // unbroken.
        const char32_t c = text::nextCodePoint(value, i);
        if (isReplaced(c)) {
            replaced += QLatin1Char('-');
        } else {
            replaced += value.mid(start, i - start);
        }
    }
    QString result = ShelfText::trimmedSpaces(replaced);
    while (result.startsWith(QLatin1Char('.'))) {
        result.remove(0, 1);
    }
    // Removing dots can bare a space: ". name" becomes " name", which needs this second trim.
    result = ShelfText::trimmedSpaces(result);
    if (text::graphemeCount(result) > maximumNameLength) {
        const QString extension = pathExtension(result);
        QString tail;
        if (!extension.isEmpty() && text::graphemeCount(extension) <= maximumKeptExtension) {
            tail = QLatin1Char('.') + extension;
        }
        // The tail's length comes off the limit first: for a 250-character name ending in ".png"
        // the tail is 4, so 196 characters are kept and the result has 200.
        result = text::graphemePrefix(result, maximumNameLength - text::graphemeCount(tail)) + tail;
    }
    return result.isEmpty() ? fallback : result;
}

QString uniqueURL(const QString& name, const QString& folder, const std::function<bool(const QString&)>& exists) {
    const QString extension = pathExtension(name);
    const auto named = [&](const QString& base) {
        return extension.isEmpty() ? base : base + QLatin1Char('.') + extension;
    };
    for (int n = 1; n <= maximumCandidates; ++n) {
        // Only the last extension moves behind the number: "a.tar.gz" is followed by "a.tar 2.gz".
        const QString candidate = joined(folder, n == 1 ? name : named(stem(name) + QLatin1Char(' ') + QString::number(n)));
        if (!exists(candidate)) {
            return candidate;
        }
    }
    // The random part stands in for a check here; exists is not asked about this path.
    return joined(folder, named(stem(name) + QLatin1Char(' ') + uuidText()));
}

QString outputURL(const QString& source, const std::optional<QString>& suffix, const QString& fileExtension,
                  const QString& folder, const std::function<bool(const QString&)>& exists) {
    // For "/a/photo.heic", suffix "small" and extension "png" the candidates are "photo
    // (small).png", then "photo (small) 2.png".
    QString base = stem(ShelfPath::lastComponent(source));
    if (suffix) {
        base += QStringLiteral(" (") + *suffix + QLatin1Char(')');
    }
    // Candidates are standardised, so the source must be too for the text comparison below to
    // match.
    const QString sourcePath = ShelfPath::standardized(source);
    for (int n = 1; n <= maximumCandidates; ++n) {
        const QString number = n == 1 ? QString() : QLatin1Char(' ') + QString::number(n);
        const QString candidate = joined(folder, base + number + QLatin1Char('.') + fileExtension);
        // The source is ruled out whatever exists says, so converting a file to its own type in
        // its own folder does not return the input's path.
        if (candidate != sourcePath && !exists(candidate)) {
            return candidate;
        }
    }
    return joined(folder, base + QLatin1Char(' ') + uuidText() + QLatin1Char('.') + fileExtension);
}

QString baseName(const QStringList& paths, const QString& fallback) {
    if (paths.size() != 1) {
        return fallback;
    }
    const QString name = ShelfPath::lastComponent(paths.first());
    const QString base = stem(name);
    return base.isEmpty() ? name : base;
}

QStringList staleOutputs(const QList<OutputEntry>& entries, const QSet<QString>& keep, double now, double maxAge) {
    QStringList stale;
    for (const OutputEntry& entry : entries) {
        // An entry exactly maxAge old stays. The negated comparison also keeps an entry whose age
        // is not a number.
        if (keep.contains(entry.path) || !(now - entry.placedAt > maxAge)) {
            continue;
        }
        // A folder output (an unzipped archive, exported pages) that holds a parked file.
        const QString folder = entry.path.endsWith(u'/') ? entry.path : entry.path + u'/';
        // The slash at the end of folder stops "/out/a" from claiming "/out/ab/x". The match is on
        // text, so keep must spell its paths as the entries do.
        const bool holdsKept = std::any_of(keep.cbegin(), keep.cend(), [&](const QString& path) {
            return path.startsWith(folder);
        });
        if (!holdsKept) {
            stale.append(entry.path);
        }
    }
    return stale;
}

}  // namespace orbly::ShelfOutputNaming
