/*
 * Keeps a list of bundle identifiers in normal form and tells whether the frontmost app is on it.
 * Construction, reading from storage and add all pass through normalised, and remove only takes
 * entries out, so the stored list stays unique by comparisonKey. Entries keep the spelling they
 * came with; the keys are worked out anew for each comparison.
 */
#include "kit/notch/app_hide_list.h"

#include "kit/foundation/qstring_text.h"
#include "kit/notch/compact_stored_text.h"

#include <QSet>

namespace orbly {

namespace {

// Bundle identifiers compare by their lower-cased, canonically composed form.
QString comparisonKey(QStringView bundleID) {
    return text::nfc(text::lowercased(bundleID));
}

QStringList normalised(const QStringList& entries) {
    QStringList result;
    QSet<QString> seen;
    for (const QString& raw : entries) {
        const QStringView entry = compactText::trimmedSpacesAndTabs(raw);
        // The semicolon separates entries in storedValue, so an entry containing one would come
        // back from fromStoredValue as two.
        if (entry.isEmpty() || entry.contains(u';')) {
            continue;
        }
        const QString key = comparisonKey(entry);
        if (seen.contains(key)) {
            continue;
        }
        seen.insert(key);
        result.append(entry.toString());
    }
    return result;
}

}  // namespace

AppHideList::AppHideList(const QStringList& bundleIDs) : bundleIDs_(normalised(bundleIDs)) {}

AppHideList AppHideList::fromStoredValue(const std::optional<QString>& stored) {
    if (!stored) {
        return {};
    }
    return AppHideList(stored->split(u';', Qt::SkipEmptyParts));
}

QString AppHideList::storedValue() const {
    return bundleIDs_.join(u';');
}

bool AppHideList::contains(const std::optional<QString>& bundleID) const {
    if (!bundleID) {
        return false;
    }
    const QString key = comparisonKey(*bundleID);
    if (key.isEmpty()) {
        return false;
    }
    for (const QString& entry : bundleIDs_) {
        if (comparisonKey(entry) == key) {
            return true;
        }
    }
    return false;
}

const AppHideList& AppHideList::add(const QString& bundleID) {
    // The new entry goes last and normalised keeps the first of equal keys, so an existing
    // spelling wins: with "com.a.B" listed, adding "COM.A.b" changes nothing.
    bundleIDs_ = normalised(bundleIDs_ + QStringList{bundleID});
    return *this;
}

void AppHideList::remove(const QString& bundleID) {
    const QString key = comparisonKey(bundleID);
    bundleIDs_.removeIf([&](const QString& entry) { return comparisonKey(entry) == key; });
}

bool NotchPanelVisibility::hidesFrontmostApp(const std::optional<QString>& frontBundleID,
                                             const std::optional<QString>& ownBundleID, const AppHideList& list) {
    if (!frontBundleID) {
        return false;
    }
    // This check precedes the list lookup, so a listed own identifier has no effect.
    if (ownBundleID && comparisonKey(*ownBundleID) == comparisonKey(*frontBundleID)) {
        return false;
    }
    return list.contains(frontBundleID);
}

}  // namespace orbly
