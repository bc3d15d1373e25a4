/*
 * Reads an RSS update feed into items and picks the one to offer. parse walks the XML once, from
 * rss through channel to item, and drops items whose version isn't dotted numbers. newestAbove
 * then ranks what is left with compareVersions, and both rest on numbers as the single test of a
 * well-formed version.
 */
#include "corvana/updates/appcast.h"

#include <QXmlStreamReader>

namespace corvana::Appcast {

namespace {

// Splits "2.10" into 2 and 10. An empty part, as in "1..2" or an empty string, makes the whole
// version invalid.
std::optional<std::vector<qulonglong>> numbers(const QString& version) {
    const QStringList parts = version.split(QLatin1Char('.'));
    std::vector<qulonglong> result;
    for (const QString& part : parts) {
        // Eighteen digits always fit in 64 bits, so the conversion below can't overflow.
        if (part.isEmpty() || part.size() > 18) {
            return std::nullopt;
        }
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                return std::nullopt;
            }
        }
        result.push_back(part.toULongLong());
    }
    return result;
}

}  // namespace

std::optional<int> compareVersions(const QString& a, const QString& b) {
    const auto left = numbers(a.trimmed());
    const auto right = numbers(b.trimmed());
    if (!left || !right) {
        return std::nullopt;
    }
    // Runs to the longer length with zeros filled in, so "1.2" equals "1.2.0", while "2.10" beats
    // "2.9" because 10 > 9.
    const size_t count = std::max(left->size(), right->size());
    for (size_t i = 0; i < count; ++i) {
        const qulonglong l = i < left->size() ? (*left)[i] : 0;
        const qulonglong r = i < right->size() ? (*right)[i] : 0;
        if (l != r) {
            return l < r ? -1 : 1;
        }
    }
    return 0;
}

std::expected<std::vector<UpdateItem>, QString> parse(const QByteArray& feed) {
    QXmlStreamReader xml(feed);
    std::vector<UpdateItem> items;
    bool sawChannel = false;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("rss")) {
        return std::unexpected(QStringLiteral("The update feed is not an RSS document."));
    }
    const QString ns = QLatin1String(kNamespace);
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("channel")) {
            xml.skipCurrentElement();
            continue;
        }
        sawChannel = true;
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("item")) {
                xml.skipCurrentElement();
                continue;
            }
            UpdateItem item;
            // Each branch must consume its element to the end, by reading its text or skipping it,
            // or the loop would descend into children instead of moving to the next sibling.
            while (xml.readNextStartElement()) {
                const bool ours = xml.namespaceUri() == ns;
                const bool plain = xml.namespaceUri().isEmpty();
                const auto name = xml.name();
                if (plain && name == QLatin1String("title")) {
                    item.title = xml.readElementText().trimmed();
                } else if (ours && name == QLatin1String("version")) {
                    item.version = xml.readElementText().trimmed();
                } else if (ours && name == QLatin1String("shortVersionString")) {
                    item.displayVersionString = xml.readElementText().trimmed();
                } else if (plain && name == QLatin1String("pubDate")) {
                    item.date = QDateTime::fromString(xml.readElementText().trimmed(), Qt::RFC2822Date);
                } else if (plain && name == QLatin1String("link")) {
                    item.releasePage = QUrl(xml.readElementText().trimmed(), QUrl::StrictMode);
                } else if (plain && name == QLatin1String("description")) {
                    item.notes = xml.readElementText().trimmed();
                } else {
                    xml.skipCurrentElement();
                }
            }
            if (!numbers(item.version)) {
                continue;
            }
            if (item.displayVersionString.isEmpty()) {
                item.displayVersionString = item.version;
            }
            // Only a web page is opened from the feed.
            const QString scheme = item.releasePage.scheme().toLower();
            // Any other scheme, or none, clears the link but keeps the item.
            if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
                item.releasePage = QUrl();
            }
            items.push_back(std::move(item));
        }
    }
    // The loops end the same way on a closing tag and on an XML error, so only this check tells
    // them apart. A feed that breaks off midway fails as a whole, even if items were already read.
    if (xml.hasError()) {
        return std::unexpected(QStringLiteral("The update feed could not be read: ") + xml.errorString());
    }
    if (!sawChannel) {
        return std::unexpected(QStringLiteral("The update feed has no channel."));
    }
    return items;
}

// If currentVersion is malformed, no comparison succeeds and nothing is offered.
std::optional<UpdateItem> newestAbove(const std::vector<UpdateItem>& items, const QString& currentVersion) {
    std::optional<UpdateItem> best;
    for (const UpdateItem& item : items) {
        const auto aboveCurrent = compareVersions(item.version, currentVersion);
        if (!aboveCurrent || *aboveCurrent <= 0) {
            continue;
        }
        // The strict comparison keeps the earlier of two items with equal versions.
        if (!best || compareVersions(item.version, best->version).value_or(0) > 0) {
            best = item;
        }
    }
    return best;
}

}  // namespace corvana::Appcast
