#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace corvana {

// Where the maker's apps find their update feeds.
namespace CorvanaUpdateFeed {

// The update endpoint of a website: its "updates/" folder.
QUrl endpoint(const QUrl& website);

// `base`/<slug>/appcast.xml, or none when the slug is not a non-empty run of a–z, 0–9
// and "-" that does not start with "-".
std::optional<QUrl> url(const QString& slug, const QUrl& base);

}  // namespace CorvanaUpdateFeed

}  // namespace corvana
