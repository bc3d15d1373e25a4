/*
 * Builds feed addresses by extending a URL's path, adding a slash where one is missing. From
 * "/site", endpoint() gives "/site/updates/", and url() with slug "notes" then gives
 * "/site/updates/notes/appcast.xml".
 */
#include "corvana/updates/update_feed.h"

namespace corvana::CorvanaUpdateFeed {

QUrl endpoint(const QUrl& website) {
    QUrl result = website;
    QString path = website.path();
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    result.setPath(path + QStringLiteral("updates/"));
    return result;
}

std::optional<QUrl> url(const QString& slug, const QUrl& base) {
    if (slug.isEmpty() || slug.startsWith(QLatin1Char('-'))) {
        return std::nullopt;
    }
    // Dots, slashes and percent signs are refused, so the slug stays a single path segment.
    for (const QChar c : slug) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-')) {
            return std::nullopt;
        }
    }
    QString path = base.path();
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    QUrl result = base;
    result.setPath(path + slug + QStringLiteral("/appcast.xml"));
    return result;
}

}  // namespace corvana::CorvanaUpdateFeed
