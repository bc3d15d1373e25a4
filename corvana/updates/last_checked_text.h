#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace corvana {

// "Last checked: never", or the date in the locale's medium date and short time styles.
// An empty locale name or an invalid zone: the process's own.
QString lastCheckedText(const std::optional<QDateTime>& date, const QByteArray& icuLocale = {},
                        const QTimeZone& zone = {});

}  // namespace corvana
