#pragma once

#include "kit/notch/notch_command.h"
#include "kit/notch/notch_tab.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace orbly {

// The lower-case names by which URLs and the palette refer to a tab; no name belongs to
// two tabs.
QStringList notchTabURLNames(NotchTab tab);
// The tab one of whose names is the text, after trimming spaces and lower-casing.
std::optional<NotchTab> notchTabFromURLName(QStringView name);

// orbly:// URLs to notch commands. Anything that is not one of the commands, or whose values
// are out of range, gives nothing.
namespace NotchURL {

inline const QString scheme = QStringLiteral("orbly");

// Lower-cased parameter name to value; the first occurrence of a name wins.
using QueryMap = QHash<QString, QString>;

// The URL as text. The host is percent-decoded and lower-cased, then compared exactly
// (no IDNA mapping, which a QUrl applies on parsing); path and query are read leniently,
// as a browser would read a typed address.
std::optional<NotchCommand> parse(const QString& url);

// The timer length of a query: "min"/"minutes", else "sec"/"seconds", else "duration";
// whole seconds between 1 and 86400, or nothing.
std::optional<double> timerSeconds(const QueryMap& query);

// The C-locale number that is the whole text, or nothing.
std::optional<double> number(QStringView text);

}  // namespace NotchURL

}  // namespace orbly
