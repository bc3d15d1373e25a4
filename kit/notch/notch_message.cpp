/*
 * Builds the short message shown under the notch from loose input. The title is reduced to one
 * line first and decides whether there is a message at all; subtitle, symbol and duration are then
 * repaired one by one, so a bad value there costs only that value.
 */
#include "kit/notch/notch_message.h"

#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"
#include "kit/notch/notch_text.h"

#include <algorithm>
#include <cmath>

namespace orbly {
namespace {

// A symbol name is letters, numbers and dots; anything else falls back to the default.
QString validSymbol(std::optional<QStringView> symbol) {
    // A missing symbol becomes an empty view here and so takes the default, just like a blank one.
    const QStringView trimmed = notchtext::trimmedWhitespace(symbol.value_or(QStringView()));
    if (trimmed.isEmpty() || text::graphemeCount(trimmed) > NotchMessage::symbolLimit) {
        return NotchMessage::defaultSymbol();
    }
    // Only the first code point of each character is tested, so a letter with combining marks
    // passes. "moon.stars" is kept; "my symbol" falls back because of the space.
    for (const QString& character : text::graphemes(trimmed)) {
        if (character == QLatin1String(".")) {
            continue;
        }
        const char32_t first = notchtext::firstCodePoint(character);
        if (!text::isLetter(first) && !text::isNumber(first)) {
            return NotchMessage::defaultSymbol();
        }
    }
    return trimmed.toString();
}

}  // namespace

QString NotchMessage::defaultSymbol() {
    return QStringLiteral("bell.fill");
}

std::optional<NotchMessage> NotchMessage::make(QStringView title,
                                               std::optional<QStringView> subtitle,
                                               std::optional<QStringView> symbol,
                                               std::optional<double> seconds) {
    NotchMessage message;
    message.title_ = oneLine(title, titleLimit);
    if (message.title_.isEmpty()) {
        return std::nullopt;
    }
    if (subtitle) {
        QString line = oneLine(*subtitle, subtitleLimit);
        if (!line.isEmpty()) {
            message.subtitle_ = std::move(line);
        }
    }
    message.symbol_ = validSymbol(symbol);
    // The finite test must come before the clamp: NaN would pass through min and max unchanged,
    // and infinity would become 30 instead of the default 4. Finite values are clamped, so 0 gives
    // 1 and 100 gives 30.
    if (seconds && std::isfinite(*seconds)) {
        message.seconds_ = std::min(std::max(*seconds, secondsRange.lowerBound),
                                    secondsRange.upperBound);
    } else {
        message.seconds_ = defaultSeconds;
    }
    return message;
}

}  // namespace orbly
