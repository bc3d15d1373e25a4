/*
 * Turns dropped text into either a link or a plain text clipping, and supplies the title,
 * extension and bytes for storing it as a file. Classification comes first and fixes the kind,
 * which every later step branches on. Links are written as a property list with a "URL" entry, and
 * reading looks up that same key. Titles from any source pass through one sanitising step that
 * makes them fit for a file name and limits their length.
 */
#include "kit/shelf/shelf_clipping.h"

#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"
#include "kit/foundation/url_parts.h"
#include "kit/shelf/property_list.h"
#include "kit/shelf/shelf_output_naming.h"
#include "kit/shelf/shelf_text.h"

#include <QChar>

#include <algorithm>

namespace orbly {
namespace {

// Counted in user-visible characters, not UTF-16 units; the ellipsis comes on top, so a shortened
// title can reach 49.
constexpr std::int64_t kTitleLimit = 48;
constexpr char16_t kEllipsis = u'\u2026';

// The scheme, host and path of a link as written; an IP literal's host without its
// brackets, and an empty host as none.
struct LinkParts {
    // These are views that own no characters, so the text given to `splitLink` must outlive the
    // parts.
    QStringView scheme;
    std::optional<QStringView> host;
    QStringView path;
};

std::optional<LinkParts> splitLink(QStringView text) {
    const auto url = splitUrl(text);
    if (!url) {
        return std::nullopt;
    }
    // The path ends at the first "?" or "#", which keeps queries and fragments out of titles.
    qsizetype pathEnd = 0;
    while (pathEnd < url->rest.size() && url->rest[pathEnd] != u'?' && url->rest[pathEnd] != u'#') {
        ++pathEnd;
    }
    LinkParts parts{url->scheme, std::nullopt, url->rest.first(pathEnd)};
    if (url->host) {
        QStringView host = *url->host;
        if (host.startsWith(u'[')) {
            const qsizetype close = host.indexOf(u']');
            // For "[::1]" the closing bracket is at 4, so the 3 characters from 1 give "::1".
            // Without a closing bracket the host stays as written.
            host = close > 0 ? host.sliced(1, close - 1) : host;
        }
        if (!host.isEmpty()) {
            parts.host = host;
        }
    }
    return parts;
}

QString percentDecoded(QStringView text) {
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// The lines of a text without the empty ones; CR LF is one break.
QStringList nonEmptyLines(QStringView text) {
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype start = i;
        const char32_t c = text::nextCodePoint(text, i);
        if (text::isNewline(c)) {
            if (!line.isEmpty()) {
                lines.append(line);
            }
            line.clear();
            continue;
        }
        line += text.sliced(start, i - start);
    }
    // The last line usually has no line break after it, so it is added here.
    if (!line.isEmpty()) {
        lines.append(line);
    }
    return lines;
}

QString withoutExtension(const QString& name) {
    const QString extension = ShelfOutputNaming::pathExtension(name);
    // The extra 1 removes the dot: "notes.txt" keeps 9 - 3 - 1 = 5 characters.
    return extension.isEmpty() ? name : name.first(name.size() - extension.size() - 1);
}

}  // namespace

std::optional<ShelfClipping> ShelfClipping::classify(QStringView dropped) {
    const QString trimmed = text::trimmed(dropped);
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // The text clipping keeps the drop's outer whitespace, while a link is made from the trimmed
    // form.
    const ShelfClipping asText = text(dropped.toString());
    // Whitespace inside the trimmed text rules out a link, so a sentence containing an address
    // stays text.
    for (qsizetype i = 0; i < trimmed.size();) {
        if (text::isWhitespace(text::nextCodePoint(trimmed, i))) {
            return asText;
        }
    }
    const auto parts = splitLink(trimmed);
    if (!parts || !QUrl(trimmed, QUrl::StrictMode).isValid()) {
        return asText;
    }
    const QString scheme = parts->scheme.toString().toLower();
    if (scheme == u"mailto") {
        return link(trimmed);
    }
    // These schemes need a host, unlike mailto; any other scheme is kept as text even when it
    // parses.
    if ((scheme == u"http" || scheme == u"https" || scheme == u"ftp") && parts->host) {
        return link(trimmed);
    }
    return asText;
}

QUrl ShelfClipping::url() const {
    return kind == Kind::link ? QUrl(value) : QUrl();
}

QString ShelfClipping::fileExtension() const {
    return kind == Kind::link ? QStringLiteral("webloc") : QStringLiteral("txt");
}

QString ShelfClipping::title(const std::optional<QString>& pageTitle) const {
    if (kind == Kind::text) {
        const QStringList lines = nonEmptyLines(value);
        const QString title = sanitizedTitle(lines.isEmpty() ? QString() : lines.first(), kTitleLimit);
        return title.isEmpty() ? QStringLiteral("Text") : title;
    }
    if (pageTitle) {
        if (QString title = sanitizedTitle(*pageTitle, kTitleLimit); !title.isEmpty()) {
            return title;
        }
    }
    const auto parts = splitLink(value);
    QString name;
    if (parts && parts->scheme.toString().toLower() == u"mailto") {
        name = value;
        name.remove(QStringLiteral("mailto:"));
    } else {
        QString host = parts && parts->host ? percentDecoded(*parts->host) : QStringLiteral("Link");
        if (host.startsWith(QLatin1String("www."))) {
            host.remove(0, 4);
        }
        name = host;
        if (parts) {
            // Decoding precedes the split, and only the last component is used:
            // "/docs/My%20File.html" adds "My File" after the dash.
            const QStringList components = percentDecoded(parts->path).split(u'/', Qt::SkipEmptyParts);
            if (!components.isEmpty()) {
                name += QStringLiteral(" \u2013 ") + withoutExtension(components.last());
            }
        }
    }
    const QString title = sanitizedTitle(name, kTitleLimit);
    return title.isEmpty() ? QStringLiteral("Link") : title;
}

std::optional<QByteArray> ShelfClipping::fileData() const {
    if (kind == Kind::text) {
        // Text always yields bytes; only the link form below can come back empty.
        return value.toUtf8();
    }
    return PropertyList::xmlDictionary(u"URL", value);
}

std::optional<QUrl> ShelfClipping::readWebloc(QByteArrayView bytes) {
    const auto text = PropertyList::topLevelString(bytes, u"URL");
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    const QUrl url(*text, QUrl::StrictMode);
    return url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
}

QString ShelfClipping::sanitizedTitle(QStringView input, std::int64_t limit) {
    QString replaced;
    replaced.reserve(input.size());
    for (qsizetype i = 0; i < input.size();) {
        const qsizetype start = i;
        const char32_t c = text::nextCodePoint(input, i);
        if (c == U'/' || c == U':') {
            replaced += u'-';
        } else if (ShelfText::isControlOrFormat(c) || text::isNewline(c)) {
            replaced += u' ';
        } else {
            replaced += input.sliced(start, i - start);
        }
    }
    // Splitting and joining collapses runs of spaces, including those just put in place of line
    // breaks and control characters.
    QString result = replaced.split(u' ', Qt::SkipEmptyParts).join(u' ');
    while (result.startsWith(u'.')) {
        result.remove(0, 1);
    }
    result = ShelfText::trimmedSpaces(result);
    limit = std::max<std::int64_t>(limit, 0);
    if (text::graphemeCount(result) <= limit) {
        return result;
    }
    // Cutting by grapheme cluster keeps an emoji or accented letter whole.
    const QStringList clusters = text::graphemes(result);
    QString cut;
    qsizetype lastSpace = -1;  // in characters
    for (qsizetype i = 0; i < limit; ++i) {
        if (clusters[i] == u" ") {
            lastSpace = i;
        }
        cut += clusters[i];
    }
    // Cuts at a word boundary only if that keeps more than half the limit. With 48, a last space
    // at 40 keeps 40 characters, while one at 24 is ignored and all 48 stay.
    if (lastSpace > limit / 2) {
        cut.clear();
        for (qsizetype i = 0; i < lastSpace; ++i) {
            cut += clusters[i];
        }
        cut = ShelfText::trimmedSpaces(cut);
    }
    return cut + kEllipsis;
}

}  // namespace orbly
