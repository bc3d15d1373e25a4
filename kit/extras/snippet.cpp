#include "kit/extras/snippet.h"

#include "kit/foundation/l10n.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"
#include "kit/notch/notch_text.h"

#include <QRegularExpression>
#include <QStringList>

namespace orbly {

namespace {

constexpr qsizetype kTitleLength = 40;
constexpr qsizetype kPreviewLength = 60;

// Lower case without any white space: every White_Space code point lies in the Basic
// Multilingual Plane, so the test runs one UTF-16 unit at a time.
QString normalizedKeyword(QStringView keyword) {
    QString lowered = text::lowercased(keyword);
    lowered.removeIf([](QChar unit) { return text::isWhitespace(unit.unicode()); });
    return text::graphemePrefix(lowered, Snippet::maxKeywordLength);
}

// For one line of text, which has no tab stops: a run of blanks that holds a tab would
// open a wide gap, so it reads as one space.
QString withoutTabStops(QString line) {
    static const QRegularExpression tabbedBlanks(QStringLiteral("[ \\t]*\\t[ \\t]*"));
    return line.replace(tabbedBlanks, QStringLiteral(" "));
}

}  // namespace

Snippet::Snippet(const Uuid& id, QStringView name, QStringView keyword, QStringView body)
    : id(id),
      name(text::graphemePrefix(notchtext::trimmedWhitespace(name), maxNameLength)),
      keyword(normalizedKeyword(keyword)),
      body(text::graphemePrefix(body, maxBodyLength)) {}

bool Snippet::hasContent() const {
    return !notchtext::trimmedWhitespace(body).isEmpty();
}

QString Snippet::displayTitle() const {
    if (!name.isEmpty()) {
        return name;
    }
    const QList<QStringView> lines = notchtext::lines(body);
    const QStringView first = lines.isEmpty() ? QStringView() : notchtext::trimmedSpaces(lines.first());
    if (!first.isEmpty()) {
        return text::graphemePrefix(withoutTabStops(first.toString()), kTitleLength);
    }
    return L10n::string(QStringLiteral("Extras"), QStringLiteral("Untitled Snippet"));
}

QString Snippet::preview() const {
    QString joined;
    joined.reserve(body.size());
    for (const QStringView line : notchtext::lines(body)) {
        if (!joined.isEmpty()) {
            joined.append(QLatin1Char(' '));
        }
        joined.append(line);
    }
    joined = withoutTabStops(joined);
    const QStringView line = notchtext::trimmedSpaces(joined);
    // A text of at most 60 UTF-16 units cannot have more characters than that.
    if (line.size() <= kPreviewLength || text::graphemeCount(line) <= kPreviewLength) {
        return line.toString();
    }
    return text::graphemePrefix(line, kPreviewLength - 1) + QChar(0x2026);
}

}  // namespace orbly
