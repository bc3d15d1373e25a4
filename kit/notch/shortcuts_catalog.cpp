/*
 * Cleans up the text output of the shortcuts tool and handles the pinned favourites. The tool's
 * listing and its failure output are both split into lines and trimmed before use. storedFavorites
 * passes its names through favorites, so the text it writes already meets the limit and reads back
 * as the same list. toggleFavorite returns a list and stores nothing.
 */
#include "kit/notch/shortcuts_catalog.h"

#include "kit/foundation/l10n.h"
#include "kit/foundation/qstring_text.h"
#include "kit/notch/notch_text.h"

#include <QCollator>
#include <QSet>

#include <algorithm>

namespace orbly::ShortcutsCatalog {

QStringList parseList(QStringView output, const QLocale& locale) {
    QStringList names;
    QSet<QString> seen;
    for (const QStringView line : notchtext::lines(output)) {
        const QString name = notchtext::trimmedSpaces(line).toString();
        // Repeats are matched case-sensitively, so "Log" and "log" both stay although they sort
        // together.
        if (name.isEmpty() || seen.contains(name)) {
            continue;
        }
        seen.insert(name);
        names.append(name);
    }
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that the collator treats as equal keep the order of the tool's listing.
    std::stable_sort(names.begin(), names.end(), [&collator](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
    return names;
}

QString failureMessage(QStringView output, std::int32_t exitStatus) {
    QStringView line;
    for (const QStringView candidate : notchtext::lines(output)) {
        const QStringView trimmed = notchtext::trimmedSpaces(candidate);
        if (!trimmed.isEmpty()) {
            line = trimmed;
            break;
        }
    }
    QString message = line.toString();
    static const QString prefix = QStringLiteral("error:");
    const QString head = text::graphemePrefix(line, prefix.size());
    if (text::lowercased(head) == prefix) {
        // Cuts by the length of the piece taken from this line, so "Error: not found" becomes "not
        // found".
        message = notchtext::trimmedSpaces(line.sliced(head.size())).toString();
    }
    // Covers output without any text as well as a line with nothing after the prefix.
    if (message.isEmpty()) {
        // Appended rather than braced: g++ 12 reports the braced copy as uninitialised.
        QList<FormatArg> args;
        args.append(FormatArg(exitStatus));
        message = L10n::format(QStringLiteral("The shortcut failed (exit code %d)."), args);
    }
    return oneLine(message, failureMessageLimit);
}

QStringList favorites(const std::optional<QString>& stored) {
    QStringList names;
    if (!stored) {
        return names;
    }
    QSet<QString> seen;
    for (const QStringView piece : QStringView(*stored).split(u'\n', Qt::SkipEmptyParts)) {
        // Counts accepted names, so skipped repeats do not use up places.
        if (names.size() == maxFavorites) {
            break;
        }
        QString name = piece.toString();
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(std::move(name));
        }
    }
    return names;
}

QString storedFavorites(const QStringList& names) {
    return favorites(names.join(u'\n')).join(u'\n');
}

QStringList toggleFavorite(const QString& name, const QStringList& favorites) {
    if (favorites.contains(name)) {
        QStringList rest = favorites;
        rest.removeAll(name);
        return rest;
    }
    // Tested after the unpin branch, so a full list can still lose a name.
    if (favorites.size() >= maxFavorites) {
        return favorites;
    }
    QStringList pinned = favorites;
    pinned.prepend(name);
    return pinned;
}

}  // namespace orbly::ShortcutsCatalog
