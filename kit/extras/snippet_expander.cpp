#include "kit/extras/snippet_expander.h"

#include "kit/extras/extras_text.h"
#include "kit/foundation/icu_format.h"
#include "kit/foundation/qstring_text.h"
#include "kit/notch/notch_text.h"

#include <QHash>

#include <algorithm>

namespace orbly::SnippetExpander {

namespace {

using IcuFormat::Style;

// ICU's empty text means it could not write the date: the placeholder then stays as
// written, so a mistyped format shows instead of vanishing.
std::optional<QString> written(QString text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

std::optional<QString> styled(const Context& context, Style dateStyle, Style timeStyle) {
    const QDateTime local = context.timeZone.isValid() ? context.now.toTimeZone(context.timeZone)
                                                       : context.now.toUTC();
    return written(IcuFormat::formatWallTime(local.date(), local.time(), context.locale, dateStyle, timeStyle));
}

std::optional<QString> patterned(const Context& context, const QLocale& locale, QStringView pattern) {
    return written(IcuFormat::formatPattern(context.now, context.timeZone, locale, pattern));
}

// "date:" and a format of at most 40 characters that holds more than spaces and tabs.
std::optional<QString> customDate(QStringView name, const Context& context) {
    constexpr qsizetype kPrefixLength = 5;
    const QList<qsizetype> bounds = extras_text::characterBounds(name);
    const qsizetype count = bounds.size() - 1;
    if (count < kPrefixLength || text::lowercased(name.first(bounds[kPrefixLength])) != u"date:") {
        return std::nullopt;
    }
    const QStringView format = name.sliced(bounds[kPrefixLength]);
    if (count - kPrefixLength > maxDateFormatLength || notchtext::trimmedSpaces(format).isEmpty()) {
        return std::nullopt;
    }
    return patterned(context, context.locale, format);
}

// Placeholders that resolve alike share a key: names in any letter case, a custom date
// format as written.
QString resolvedKey(QStringView name) {
    QString key = text::lowercased(name);
    if (key.startsWith(u"date:")) {
        key.truncate(5);
        key.append(name.sliced(5));
    }
    return key;
}

}  // namespace

bool usesClipboard(QStringView body) {
    return body.contains(u"{clipboard}", Qt::CaseInsensitive);
}

std::optional<QString> resolve(QStringView name, const Context& context) {
    const QString key = text::lowercased(name);
    if (key == u"date") {
        return styled(context, Style::mediumStyle, Style::none);
    }
    if (key == u"time") {
        return styled(context, Style::none, Style::shortStyle);
    }
    if (key == u"datetime") {
        return styled(context, Style::mediumStyle, Style::shortStyle);
    }
    if (key == u"isodate") {
        // Machine digits and the Gregorian year whatever the user's locale.
        return patterned(context, QLocale::c(), u"yyyy-MM-dd");
    }
    if (key == u"weekday") {
        return patterned(context, context.locale, u"EEEE");
    }
    if (key == u"clipboard") {
        return context.clipboard ? text::graphemePrefix(*context.clipboard, maxClipboardLength) : QString();
    }
    return customDate(name, context);
}

QString expand(QStringView body, const Context& context) {
    const QList<qsizetype> bounds = extras_text::characterBounds(body);
    const qsizetype count = bounds.size() - 1;
    // A brace only counts when it stands alone as a character (no mark joined to it).
    const auto is = [&](qsizetype character, char16_t brace) {
        return bounds[character + 1] - bounds[character] == 1 && body[bounds[character]] == brace;
    };
    // Within one pass a placeholder always has the same value: each is resolved once, so a
    // body full of dates formats each distinct one once.
    QHash<QString, std::optional<QString>> resolved;
    QString out;
    out.reserve(body.size());
    qsizetype at = 0;
    while (at < count) {
        if (at + 1 < count && ((is(at, u'{') && is(at + 1, u'{')) || (is(at, u'}') && is(at + 1, u'}')))) {
            out.append(body[bounds[at]]);
            at += 2;
            continue;
        }
        if (is(at, u'{')) {
            // A closing brace further away than this leaves a name too long to resolve.
            const qsizetype end = std::min(count, at + maxPlaceholderLength + 2);
            qsizetype close = at + 1;
            while (close < end && !is(close, u'}')) {
                ++close;
            }
            if (close < end) {
                const QStringView name = body.sliced(bounds[at + 1], bounds[close] - bounds[at + 1]);
                const QString key = resolvedKey(name);
                auto found = resolved.constFind(key);
                if (found == resolved.constEnd()) {
                    found = resolved.insert(key, resolve(name, context));
                }
                if (const std::optional<QString>& value = *found) {
                    out.append(*value);
                    at = close + 1;
                    continue;
                }
            }
        }
        out.append(body.sliced(bounds[at], bounds[at + 1] - bounds[at]));
        ++at;
    }
    return out;
}

}  // namespace orbly::SnippetExpander
