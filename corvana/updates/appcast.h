#pragma once

#include "corvana/updates/update_framework.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>
#include <vector>

namespace corvana::Appcast {

// The XML namespace of the feed's own elements (version, shortVersionString).
inline constexpr char kNamespace[] = "https://corvana.app/xml-namespaces/updates";

// The items of an RSS 2.0 feed, or why it could not be read. An item without a
// well-formed version is left out.
std::expected<std::vector<UpdateItem>, QString> parse(const QByteArray& feed);

// Compares dotted numbers ("2.10" > "2.9"; missing parts count as 0); none when either
// is not a run of digits and dots.
std::optional<int> compareVersions(const QString& a, const QString& b);

// The newest item above `currentVersion`, if any.
std::optional<UpdateItem> newestAbove(const std::vector<UpdateItem>& items, const QString& currentVersion);

}  // namespace corvana::Appcast
