#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace orbly {

// Text handling around the user's Shortcuts: the tool's listing, the message of a failed
// run, and the pinned favourites in their stored form (names joined by line feeds, newest
// first).
namespace ShortcutsCatalog {

inline constexpr qsizetype maxFavorites = 8;
inline constexpr qsizetype failureMessageLimit = 160;

// The listed names, trimmed, without repeats, sorted case-insensitively in `locale`.
QStringList parseList(QStringView output, const QLocale& locale = QLocale());

// One line for the notch: the tool's first line without an "error:" prefix, else the
// exit-status text.
QString failureMessage(QStringView output, std::int32_t exitStatus);

QStringList favorites(const std::optional<QString>& stored);
QString storedFavorites(const QStringList& names);
// Unpins a pinned name; pins a new one first unless eight are pinned already.
QStringList toggleFavorite(const QString& name, const QStringList& favorites);

}  // namespace ShortcutsCatalog

}  // namespace orbly
