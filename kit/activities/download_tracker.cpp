/*
 * Follows downloads by comparing a folder listing with the state kept from the one before.
 * `ingest` splits names into partial and final files; a partial file that vanishes becomes a
 * finished or cancelled event, or is dropped without one. Size changes and `reportProgress` keep
 * an item active, while `progressEnded` makes it stall. Reports for a file not tracked yet wait in
 * `pending_` until `ingest` adds its item. Time comes from the caller, and the calls must share
 * one clock, because stall checks subtract stored times from `now`.
 */
#include "kit/activities/download_tracker.h"

#include "kit/foundation/l10n.h"
#include "kit/foundation/qstring_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace orbly {

namespace DownloadNaming {

bool isIgnored(QStringView name) {
    return name.isEmpty() || name.startsWith(u'.') || name == u"Icon\r";
}

std::optional<QString> fileExtension(QStringView name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    // `dot <= 0` covers both a name without a dot (-1) and ".part"; the second test covers
    // "report.". "archive.tar.gz" gives "gz".
    if (dot <= 0 || dot + 1 >= name.size()) {
        return std::nullopt;
    }
    return name.mid(dot + 1).toString();
}

bool isPartial(QStringView name) {
    if (isIgnored(name)) {
        return false;
    }
    const auto extension = fileExtension(name);
    if (!extension) {
        return false;
    }
    const QString lowered = text::lowercased(*extension);
    return std::any_of(partialExtensions.begin(), partialExtensions.end(),
                       [&](const char* partial) { return lowered == QLatin1String(partial); });
}

QString finalName(QStringView name) {
    if (isPartial(name)) {
        // Strips one extension: "a.pdf.part.download" becomes "a.pdf.part". `isPartial` has
        // already established that a dot exists.
        const QStringView base = name.first(name.lastIndexOf(u'.'));
        if (!base.isEmpty()) {
            return base.toString();
        }
    }
    return name.toString();
}

QString displayName(QStringView name) {
    const QString final = finalName(name);
    if (final.startsWith(QLatin1String("Unconfirmed "))) {
        return L10n::string(QStringLiteral("Download"));
    }
    return final;
}

}  // namespace DownloadNaming

// NaN needs its own test because `NaN < 1` is false; a NaN timeout would make every unpublished
// item look stalled.
DownloadTracker::DownloadTracker(double stallTimeout)
    : stallTimeout_(std::isnan(stallTimeout) || stallTimeout < 1 ? 1 : stallTimeout) {}

// The comparison is strict: with a timeout of 10, growth at 90 counts as active at 99.9 and as
// stalled at 100.
bool DownloadTracker::isActive(const Item& item, double now) const {
    return item.published || now - item.lastGrowth < stallTimeout_;
}

std::optional<QString> DownloadTracker::itemKey(const QString& name) const {
    if (items_.contains(name)) {
        return name;
    }
    // When several partial files share a final name, the first in map order wins:
    // "a.pdf.crdownload" comes before "a.pdf.part".
    for (const auto& [key, item] : items_) {
        if (DownloadNaming::finalName(key) == name) {
            return key;
        }
    }
    return std::nullopt;
}

QList<DownloadEvent> DownloadTracker::ingest(const QList<DownloadEntry>& listing, double now) {
    std::map<QString, DownloadEntry> partials;
    std::map<QString, DownloadEntry> finalEntries;
    // `try_emplace` keeps the first entry when a name occurs twice in the listing.
    for (const DownloadEntry& entry : listing) {
        if (DownloadNaming::isIgnored(entry.name)) {
            continue;
        }
        (DownloadNaming::isPartial(entry.name) ? partials : finalEntries).try_emplace(entry.name, entry);
    }
    // Read before the flag is set, since new items below get a different growth time on the first
    // listing.
    const bool scannedBefore = scanned_;
    scanned_ = true;

    std::vector<QString> gone;
    for (const auto& [key, item] : items_) {
        if (!partials.contains(key)) {
            gone.push_back(key);
        }
    }
    std::vector<QString> added;
    for (const auto& [name, entry] : partials) {
        if (!items_.contains(name)) {
            added.push_back(name);
        }
    }

    // One partial file gone and one new, with no final file for the old one: the
    // downloader renamed its partial file.
    if (gone.size() == 1 && added.size() == 1 && !finalEntries.contains(DownloadNaming::finalName(gone.front()))) {
        // The item moves to the new key with its `firstSeen`, `fraction`, `published` and
        // `wasActive`, so the download keeps its place and progress.
        auto node = items_.extract(gone.front());
        Item item = node.mapped();
        const DownloadEntry& entry = partials.at(added.front());
        item.name = added.front();
        if (entry.size != item.size) {
            item.size = entry.size;
            item.lastGrowth = now;
        }
        items_.insert_or_assign(added.front(), item);
        // Without this the loops below would report the old name as cancelled and replace the
        // moved item with a new one.
        gone.clear();
        added.clear();
    }

    // Final files absent from the previous listing; one of them may be the result of a partial
    // file whose name gives no hint of it.
    std::vector<QString> freshFinals;
    for (const auto& [name, entry] : finalEntries) {
        if (!finals_.contains(name)) {
            freshFinals.push_back(name);
        }
    }

    QList<DownloadEvent> events;
    for (const QString& name : gone) {
        // A copy, because the erase on the next line destroys the stored item.
        const Item item = items_.at(name);
        items_.erase(name);
        // A leftover that was stalled throughout gives no finished event. `wasActive` lets a
        // download that stalled before completing still count.
        const bool counts = item.wasActive || isActive(item, now);
        if (const auto final = finalEntries.find(DownloadNaming::finalName(name)); final != finalEntries.end()) {
            if (counts) {
                events.append(DownloadEvent::finished(final->second.name, final->second.size));
            }
        } else if (gone.size() == 1 && freshFinals.size() == 1) {
            // The names don't match, but one file left and one arrived: "Unconfirmed
            // 123.crdownload" gone and "report.pdf" new counts as "report.pdf" finished. With two
            // of either, the pairing would be ambiguous.
            if (counts) {
                const DownloadEntry& fresh = finalEntries.at(freshFinals.front());
                events.append(DownloadEvent::finished(fresh.name, fresh.size));
            }
        } else {
            events.append(DownloadEvent::cancelled(name));
        }
    }

    for (const QString& name : added) {
        const DownloadEntry& entry = partials.at(name);
        Item item;
        item.name = name;
        item.size = entry.size;
        // Growth times never lie ahead of `now`. At `now` 100, a file modified at 50 gets 50 on
        // the first listing, stalled for a timeout of 10, but 99.999 on a later one.
        item.firstSeen = now;
        // Partial files left over from before the first listing count as stalled when
        // they are old; later ones count as growing.
        item.lastGrowth = scannedBefore ? std::min(now, std::max(entry.modified, now - 0.001))
                                        : std::min(now, entry.modified);
        // Progress may have been reported under the partial or the final name, so both are tried.
        // The entry is then erased, as the item holds the progress from here on.
        auto waiting = pending_.find(name);
        if (waiting == pending_.end()) {
            waiting = pending_.find(DownloadNaming::finalName(name));
        }
        if (waiting != pending_.end()) {
            item.fraction = waiting->second;
            item.published = true;
            pending_.erase(waiting);
        }
        items_.insert_or_assign(name, item);
    }

    for (const auto& [name, entry] : partials) {
        const auto found = items_.find(name);
        if (found == items_.end()) {
            continue;
        }
        Item& item = found->second;
        if (entry.size != item.size) {
            // Any difference restarts the stall clock, a shrink included. New items already hold
            // this size, so their growth time from above stays.
            item.size = entry.size;
            item.lastGrowth = now;
        }
        if (isActive(item, now)) {
            item.wasActive = true;
        }
    }

    // Replaced only now, because `freshFinals` above needed the names of the previous listing.
    finals_.clear();
    for (const auto& [name, entry] : finalEntries) {
        finals_.insert(name);
    }
    return events;
}

bool DownloadTracker::reportProgress(const QString& name, std::optional<double> fraction) {
    std::optional<double> value;
    // NaN and infinity count as a report without a value; 1.2 is clamped to 1.
    if (fraction && std::isfinite(*fraction)) {
        value = std::clamp(*fraction, 0.0, 1.0);
    }
    const auto key = itemKey(name);
    if (!key) {
        // Bounds the waiting reports. A full map still accepts updates for names it already holds.
        if (pending_.size() >= maxPending && !pending_.contains(name)) {
            return false;
        }
        // Returns false since no item changed; a report without a value waits as 0.
        pending_.insert_or_assign(name, value.value_or(0));
        return false;
    }
    Item& item = items_.at(*key);
    const Item before = item;
    item.published = true;
    if (value) {
        // Values that map to the same percent leave the item equal to `before`, so the call
        // returns false. A report without a value keeps the earlier fraction.
        item.fraction = static_cast<double>(wholePercentDown(*value)) / 100;
    }
    item.wasActive = true;
    return item != before;
}

bool DownloadTracker::progressEnded(const QString& name, double now) {
    // Done before the lookup, so that a report still waiting under this name can't mark a later
    // item as published.
    pending_.erase(name);
    const auto key = itemKey(name);
    if (!key) {
        return false;
    }
    Item& item = items_.at(*key);
    if (!item.published) {
        return false;
    }
    item.published = false;
    // Puts the item at its stall limit: `now` 100 and timeout 10 give 90, and 100 - 90 < 10 is
    // false. A later size change makes it active again.
    item.lastGrowth = now - stallTimeout_;
    return true;
}

QList<DownloadActivity> DownloadTracker::activities(double now) const {
    std::vector<const Item*> active;
    for (const auto& [name, item] : items_) {
        if (isActive(item, now)) {
            active.push_back(&item);
        }
    }
    // A NaN time sorts last, so the order stays a strict weak one.
    const auto seen = [](const Item* item) {
        return std::isnan(item->firstSeen) ? std::numeric_limits<double>::infinity() : item->firstSeen;
    };
    // Names break ties between downloads first seen in the same listing.
    std::sort(active.begin(), active.end(), [&](const Item* a, const Item* b) {
        if (seen(a) != seen(b)) {
            return seen(a) < seen(b);
        }
        return a->name < b->name;
    });
    QList<DownloadActivity> result;
    for (const Item* item : active) {
        result.append(DownloadActivity(item->name, DownloadNaming::displayName(item->name), item->fraction,
                                       std::max<std::int64_t>(item->size, 0)));
    }
    return result;
}

std::optional<DownloadActivity> DownloadTracker::current(double now) const {
    const QList<DownloadActivity> all = activities(now);
    if (all.isEmpty()) {
        return std::nullopt;
    }
    return all.front();
}

std::optional<double> DownloadTracker::nextStallDeadline(double now) const {
    std::optional<double> earliest;
    for (const auto& [name, item] : items_) {
        // Published items don't stall by time, and stalled ones have no deadline ahead. Growth at
        // 95 with a timeout of 10 gives 105.
        if (item.published || !(now - item.lastGrowth < stallTimeout_)) {
            continue;
        }
        const double at = item.lastGrowth + stallTimeout_;
        if (!earliest || at < *earliest) {
            earliest = at;
        }
    }
    return earliest;
}

}  // namespace orbly
