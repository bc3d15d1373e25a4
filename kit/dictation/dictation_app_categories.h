#pragma once

#include "kit/dictation/app_category.h"
#include "kit/dictation/dictation_context.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace orbly {

// What the user set per app or site, keyed by lower-cased bundle identifier or host.
using DictationCategoryOverrides = QMap<QString, AppCategory>;

// Which category an app or a web page belongs to, from built-in tables and the user's
// overrides. The tables keep the bundle identifiers of the apps they name; the platform
// layer gives Linux counterparts those identifiers.
namespace DictationAppCategories {

// Page texts longer than this are not parsed: they give no host.
inline constexpr qsizetype maxPageTextLength = 65536;

// Lower-cased bundle identifier → category (70 apps).
const QHash<QString, AppCategory>& bundleCategories();
// Host → category (35 web apps), matched exactly.
const QHash<QString, AppCategory>& hostCategories();
// Lower-cased bundle identifiers of the web browsers whose page address counts (16).
const QSet<QString>& browsers();

bool isBrowser(const std::optional<QString>& bundleID);
// The page's host: trimmed and lower-cased, the host of a URL with a scheme, trailing dots
// dropped; none when empty or holding "/" or a space. A leading "www." stays.
std::optional<QString> normalizedHost(QStringView text);
// The host, then each parent domain that still has two labels: a.b.c.d gives a.b.c.d,
// b.c.d and c.d. A host of one label gives itself.
QStringList hostCandidates(const QString& host);
// Site overrides, then the app's override, then the site tables, then the app table,
// else other.
AppCategory category(const std::optional<QString>& bundleID, const std::optional<QString>& page,
                     const DictationCategoryOverrides& overrides);
// The front app as dictation sees it; the page's host counts only inside a known browser.
DictationContext context(const std::optional<QString>& bundleID, const std::optional<QString>& appName,
                         std::optional<std::int32_t> processID, const std::optional<QString>& page,
                         const DictationCategoryOverrides& overrides);

}  // namespace DictationAppCategories

// Other dictation apps that may answer the same key.
namespace DictationCompetitors {

struct Competitor {
    QString bundleID;
    QString name;
    bool operator==(const Competitor&) const = default;
};

const QList<Competitor>& known();
// The first known app, in table order, among the running ones (case ignored).
std::optional<QString> runningCompetitor(const QStringList& runningBundleIDs);

}  // namespace DictationCompetitors

}  // namespace orbly
