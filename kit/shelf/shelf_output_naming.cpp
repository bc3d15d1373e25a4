#include "kit/shelf/shelf_output_naming.h"

#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

#include <QChar>
#include <QDir>
#include <QUuid>

namespace orbly::ShelfOutputNaming {

namespace {

constexpr qsizetype maximumNameLength = 200;
constexpr qsizetype maximumKeptExtension = 16;

bool isReplaced(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format || text::isNewline(c) || c == U'/' ||
           c == U'\\' || c == U':';
}

// Space separators and the tab.
QString trimSpaces(const QString& value) {
    const auto isSpace = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = value.size();
    while (start < end && isSpace(value.at(start))) {
        ++start;
    }
    while (end > start && isSpace(value.at(end - 1))) {
        --end;
    }
    return value.mid(start, end - start);
}

QString joined(const QString& folder, const QString& name) {
    return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

}  // namespace

QString outputFolder(const QString& base) {
    return QDir::cleanPath(base + QStringLiteral("/Orbly/Shelf Output"));
}

QString pathExtension(QStringView name) {
    const qsizetype dot = name.lastIndexOf(u'.');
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
        const char32_t c = text::nextCodePoint(value, i);
        if (isReplaced(c)) {
            replaced += QLatin1Char('-');
        } else {
            replaced += value.mid(start, i - start);
        }
    }
    QString result = trimSpaces(replaced);
    while (result.startsWith(QLatin1Char('.'))) {
        result.remove(0, 1);
    }
    result = trimSpaces(result);
    if (text::graphemeCount(result) > maximumNameLength) {
        const QString extension = pathExtension(result);
        QString tail;
        if (!extension.isEmpty() && text::graphemeCount(extension) <= maximumKeptExtension) {
            tail = QLatin1Char('.') + extension;
        }
        result = text::graphemePrefix(result, maximumNameLength - text::graphemeCount(tail)) + tail;
    }
    return result.isEmpty() ? fallback : result;
}

QString uniqueURL(const QString& name, const QString& folder, const std::function<bool(const QString&)>& exists) {
    const QString extension = pathExtension(name);
    const QString stem = extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
    const auto named = [&](const QString& base) {
        return extension.isEmpty() ? base : base + QLatin1Char('.') + extension;
    };
    for (int n = 1; n <= 9999; ++n) {
        const QString candidate = joined(folder, n == 1 ? name : named(stem + QLatin1Char(' ') + QString::number(n)));
        if (!exists(candidate)) {
            return candidate;
        }
    }
    return joined(folder, named(stem + QLatin1Char(' ') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));
}

}  // namespace orbly::ShelfOutputNaming
