/*
 * Keeps the copied items newest first, with no content twice, inside limits on count, image bytes
 * and text bytes. record checks new content, moves a known copy to the front or adds a new item,
 * and then trim drops older items, sparing pinned ones. Items also go by time: prune removes what
 * is due, and nextExpiry tells when the next one will be. Times are passed in by the caller in
 * seconds, and no clock is read here. The first part converts the retention and history size
 * settings.
 */
#include "kit/clipboard/clipboard_history.h"

#include "kit/clipboard/secret_detector.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/settings_store.h"
#include "kit/foundation/text.h"

#include <QSet>

#include <limits>

namespace orbly {
namespace {

struct RetentionInfo {
    ClipboardRetention retention;
    const char16_t* raw;
    std::optional<double> interval;
    const char* title;
};
const RetentionInfo kRetentions[] = {
    {ClipboardRetention::day, u"24h", 86400.0, "After 24 hours"},
    {ClipboardRetention::week, u"7d", 604800.0, "After 7 days"},
    {ClipboardRetention::never, u"never", std::nullopt, "Never"},
};

const RetentionInfo& retentionInfo(ClipboardRetention retention) {
    for (const RetentionInfo& entry : kRetentions) {
        if (entry.retention == retention) {
            return entry;
        }
    }
    return kRetentions[0];
}

// True when the text holds nothing but white space and newlines.
bool isBlank(QStringView text) {
    // Every white-space character lies in the Basic Multilingual Plane.
    for (const QChar c : text) {
        if (c.isSurrogate() || !text::isWhitespace(c.unicode())) {
            return false;
        }
    }
    return true;
}

// Stops at the largest 64-bit value instead of overflowing, and counts a negative amount as 0.
// With sum 10 below the maximum and amount 20, 20 exceeds the room of 10, so the maximum is
// returned. sum must not be negative, or the subtraction itself would overflow.
std::int64_t saturatingAdd(std::int64_t sum, std::int64_t amount) {
    amount = std::max<std::int64_t>(amount, 0);
    return amount > std::numeric_limits<std::int64_t>::max() - sum ? std::numeric_limits<std::int64_t>::max()
                                                                    : sum + amount;
}

// Keeps the items for which `keep` (called in order, newest first) returns true.
template <typename Keep>
void keepInOrder(QList<ClipboardItem>& items, Keep keep) {
    // Compacts in place: from A, B, C with B refused, C moves into slot 1 and the list shrinks to
    // 2. keep runs once for each item, so it may carry running totals.
    qsizetype write = 0;
    for (qsizetype read = 0; read < items.size(); ++read) {
        if (keep(std::as_const(items[read]))) {
            if (write != read) {
                items[write] = std::move(items[read]);
            }
            ++write;
        }
    }
    items.resize(write);
}

}  // namespace

QString toString(ClipboardRetention retention) {
    return QString::fromUtf16(retentionInfo(retention).raw);
}

std::optional<ClipboardRetention> clipboardRetentionFromString(QStringView rawValue) {
    for (const RetentionInfo& entry : kRetentions) {
        if (rawValue == QStringView(entry.raw)) {
            return entry.retention;
        }
    }
    return std::nullopt;
}

ClipboardRetention clipboardRetentionFromSetting(const std::optional<QString>& stored) {
    if (!stored) {
        return ClipboardRetention::day;
    }
    return clipboardRetentionFromString(*stored).value_or(ClipboardRetention::day);
}

std::optional<double> interval(ClipboardRetention retention) {
    return retentionInfo(retention).interval;
}

QString title(ClipboardRetention retention) {
    return L10n::string(QString::fromUtf8(retentionInfo(retention).title));
}

std::optional<ClipboardHistorySize> clipboardHistorySizeFromRawValue(std::int64_t rawValue) {
    for (const ClipboardHistorySize size : kAllClipboardHistorySizes) {
        if (static_cast<std::int64_t>(size) == rawValue) {
            return size;
        }
    }
    return std::nullopt;
}

ClipboardHistorySize clipboardHistorySizeFromStored(const std::optional<std::int64_t>& stored) {
    if (stored == 500) {
        return ClipboardHistorySize::large;
    }
    if (stored == 200) {
        return ClipboardHistorySize::medium;
    }
    return ClipboardHistorySize::small;
}

ClipboardHistorySize loadClipboardHistorySize(const SettingsStore& settings) {
    const QVariant value = settings.value(QString::fromLatin1(kClipboardHistorySizeKey));
    // The type is checked before converting, so a value stored as the string "500" gives small,
    // not large.
    if (value.typeId() != QMetaType::LongLong && value.typeId() != QMetaType::Int) {
        return ClipboardHistorySize::small;
    }
    return clipboardHistorySizeFromStored(value.toLongLong());
}

QString title(ClipboardHistorySize size) {
    QList<FormatArg> args;
    args.append(FormatArg(static_cast<long long>(size)));
    return L10n::format(QStringLiteral("%lld items"), args);
}

std::int64_t persistBytes(ClipboardHistorySize size) {
    switch (size) {
    case ClipboardHistorySize::small:
        return 524288;
    case ClipboardHistorySize::medium:
        return 1048576;
    case ClipboardHistorySize::large:
        return 2097152;
    }
    return 524288;
}

std::int64_t clipboardPersistByteLimit(std::int64_t count) {
    // Takes the first listed size that holds count items, which is the smallest fit only while
    // kAllClipboardHistorySizes is in ascending order. A count above them all gets the limit of
    // the large size.
    for (const ClipboardHistorySize size : kAllClipboardHistorySizes) {
        if (static_cast<std::int64_t>(size) >= count) {
            return persistBytes(size);
        }
    }
    return 2097152;
}

bool shouldPaste(ClipboardPick pick, bool optionHeld, bool canPaste) {
    return canPaste && (pick == ClipboardPick::paste || optionHeld);
}

// Brings the limits into a usable range, then sorts, removes duplicates and trims the items. The
// total text limit is raised to at least the limit for one text, so a text that record accepts
// always fits. That reads maxTextBytes_, which must be declared before maxTotalTextBytes_, as
// members are initialised in declaration order.
ClipboardHistory::ClipboardHistory(QList<ClipboardItem> items, std::int64_t maxItems,
                                   std::int64_t maxTextBytes, std::int64_t maxImageBytes,
                                   std::int64_t maxTotalTextBytes, std::int64_t maxPinned)
    : maxItems_(std::max<std::int64_t>(maxItems, 1)),
      maxTextBytes_(std::max<std::int64_t>(maxTextBytes, 1)),
      maxImageBytes_(std::max<std::int64_t>(maxImageBytes, 0)),
      maxTotalTextBytes_(std::max(maxTotalTextBytes, maxTextBytes_)),
      maxPinned_(std::max<std::int64_t>(maxPinned, 0)) {
    std::stable_sort(items.begin(), items.end(),
                     [](const ClipboardItem& a, const ClipboardItem& b) { return a.copiedAt > b.copiedAt; });
    QSet<ClipboardContent> seen;
    seen.reserve(items.size());
    // Sorting came first, so the copy kept is the newest; items with equal times stay in their
    // given order.
    keepInOrder(items, [&](const ClipboardItem& item) {
        if (seen.contains(item.content)) {
            return false;
        }
        seen.insert(item.content);
        return true;
    });
    items_ = std::move(items);
    trim();
    for (ClipboardItem& item : items_) {
        item.prepareSearchText();
    }
}

ClipboardHistory::ClipboardHistory(QList<ClipboardItem> items, const Limits& limits)
    : ClipboardHistory(std::move(items), limits.maxItems, limits.maxTextBytes, limits.maxImageBytes,
                       limits.maxTotalTextBytes, limits.maxPinned) {}

qsizetype ClipboardHistory::indexOf(const Uuid& id) const {
    for (qsizetype i = 0; i < items_.size(); ++i) {
        if (items_[i].id == id) {
            return i;
        }
    }
    return -1;
}

// Refused content returns nothing and leaves the history as it was. Otherwise the item ends up in
// front and a copy of it is returned. It survives trim, since it is counted first and its size was
// checked against limits no greater than the ones trim uses.
std::optional<ClipboardItem> ClipboardHistory::record(const ClipboardContent& content, double at,
                                                      const std::optional<QString>& sourceBundleID,
                                                      const std::optional<ClipboardSmart>& smart,
                                                      const std::optional<ClipboardSecret>& secret) {
    switch (content.kind()) {
    case ClipboardContent::Kind::text:
    case ClipboardContent::Kind::url:
        if (content.utf8Size() > maxTextBytes_ || isBlank(content.string())) {
            return std::nullopt;
        }
        break;
    case ClipboardContent::Kind::image: {
        const ClipboardImageInfo& info = content.imageInfo();
        if (info.pixelWidth < 1 || info.pixelHeight < 1 || info.byteCount > maxImageBytes_) {
            return std::nullopt;
        }
        break;
    }
    case ClipboardContent::Kind::files:
        if (content.paths().isEmpty()) {
            return std::nullopt;
        }
        break;
    }
    const std::optional<double> expiry =
        secret ? std::optional<double>(at + ClipboardSecret::lifetime) : std::nullopt;

    Uuid id;
    qsizetype found = -1;
    for (qsizetype i = 0; i < items_.size(); ++i) {
        if (items_[i].content == content) {
            found = i;
            break;
        }
    }
    // A repeated copy keeps its id, its recognised text and, unless it is now a secret, its pin.
    // The source and smart value are replaced only when new ones are given, so a copy without them
    // does not erase what is known.
    if (found >= 0) {
        ClipboardItem item = items_.takeAt(found);
        item.copiedAt = at;
        if (sourceBundleID) {
            item.sourceBundleID = sourceBundleID;
        }
        if (smart) {
            item.smart = smart;
        }
        // A secret starts a fresh lifetime and loses its pin, in line with setPinned, which
        // refuses secrets. Without a new secret, an earlier expiry stays as it was.
        if (secret) {
            item.secret = secret;
            item.expiresAt = expiry;
            item.isPinned = false;
        }
        item.prepareSearchText();
        id = item.id;
        items_.prepend(std::move(item));
    } else {
        ClipboardItem item;
        item.id = Uuid::random();
        item.content = content;
        item.copiedAt = at;
        item.sourceBundleID = sourceBundleID;
        item.smart = smart;
        item.secret = secret;
        item.expiresAt = expiry;
        item.prepareSearchText();
        id = item.id;
        items_.prepend(std::move(item));
    }
    trim();
    return item(id);
}

std::optional<ClipboardItem> ClipboardHistory::record(const ClipboardContent& content, double at,
                                                      const std::optional<QString>& sourceBundleID,
                                                      const ClipboardIntake& intake) {
    // Links, images and files are recorded with neither a smart value nor a secret; only plain
    // text goes to the intake.
    ClipboardAnnotation annotation;
    if (content.kind() == ClipboardContent::Kind::text) {
        annotation = intake.annotate(content);
    }
    return record(content, at, sourceBundleID, annotation.smart, annotation.secret);
}

// Drops unpinned items in three passes, newest first, so the oldest ones lose. The count comes
// first so that items it removes use up none of the byte limits. Pinned items stay in every pass,
// but their bytes count towards the image and text totals.
void ClipboardHistory::trim() {
    std::int64_t unpinnedCount = 0;
    keepInOrder(items_, [&](const ClipboardItem& item) {
        return item.isPinned || ++unpinnedCount <= maxItems_;
    });
    std::int64_t imageBytes = 0;
    keepInOrder(items_, [&](const ClipboardItem& item) {
        if (item.kind() != ClipboardContent::Kind::image) {
            return true;
        }
        // A dropped image's bytes stay in the sum, so no unpinned image behind it is kept: with a
        // limit of 100, sizes 60, 50, 10 give sums 60, 110, 120 and only the first stays.
        imageBytes = saturatingAdd(imageBytes, item.content.imageInfo().byteCount);
        return item.isPinned || imageBytes <= maxImageBytes_;
    });
    std::int64_t textBytes = 0;
    keepInOrder(items_, [&](const ClipboardItem& item) {
        if (!item.content.isTextual()) {
            return true;
        }
        textBytes = saturatingAdd(textBytes, item.content.utf8Size());
        return item.isPinned || textBytes <= maxTotalTextBytes_;
    });
}

std::optional<ClipboardItem> ClipboardHistory::item(const Uuid& id) const {
    const qsizetype index = indexOf(id);
    if (index < 0) {
        return std::nullopt;
    }
    return items_[index];
}

QList<ClipboardItem> ClipboardHistory::pinned() const {
    QList<ClipboardItem> result;
    for (const ClipboardItem& item : items_) {
        if (item.isPinned) {
            result.append(item);
        }
    }
    return result;
}

QList<ClipboardItem> ClipboardHistory::unpinned() const {
    QList<ClipboardItem> result;
    for (const ClipboardItem& item : items_) {
        if (!item.isPinned) {
            result.append(item);
        }
    }
    return result;
}

void ClipboardHistory::remove(const Uuid& id) {
    keepInOrder(items_, [&](const ClipboardItem& item) { return item.id != id; });
}

void ClipboardHistory::clear(bool includingPinned) {
    if (includingPinned) {
        items_.clear();
    } else {
        keepInOrder(items_, [](const ClipboardItem& item) { return item.isPinned; });
    }
}

void ClipboardHistory::moveToFront(const Uuid& id, double at) {
    const qsizetype index = indexOf(id);
    if (index < 0) {
        return;
    }
    ClipboardItem item = items_.takeAt(index);
    item.copiedAt = at;
    items_.prepend(std::move(item));
}

// Returns false only when the id is unknown, a secret would be pinned or the pin limit is reached.
// Pinning an item that is already pinned succeeds even at the limit.
bool ClipboardHistory::setPinned(bool pinned, const Uuid& id) {
    const qsizetype index = indexOf(id);
    if (index < 0) {
        return false;
    }
    ClipboardItem& item = items_[index];
    if (pinned) {
        if (item.secret) {
            return false;
        }
        if (!item.isPinned) {
            const auto pinnedCount = std::count_if(items_.cbegin(), items_.cend(),
                                                   [](const ClipboardItem& i) { return i.isPinned; });
            if (pinnedCount >= maxPinned_) {
                return false;
            }
        }
    }
    item.isPinned = pinned;
    // Unpinning puts the item back under the limits: with maxItems_ 2 and two newer unpinned items
    // it is dropped at once, and the result is still true. The reference item must not be used
    // after this.
    trim();
    return true;
}

void ClipboardHistory::togglePin(const Uuid& id) {
    const qsizetype index = indexOf(id);
    if (index < 0) {
        return;
    }
    setPinned(!items_[index].isPinned, id);
}

void ClipboardHistory::keepSecret(const Uuid& id, double now) {
    const qsizetype index = indexOf(id);
    if (index < 0 || !items_[index].secret) {
        return;
    }
    // The item stays a secret: it cannot be pinned, and it still expires, one lifetime counted
    // from now.
    items_[index].secret->kept = true;
    items_[index].expiresAt = now + ClipboardSecret::lifetime;
}

void ClipboardHistory::setRecognizedText(const std::optional<QString>& text, const Uuid& id) {
    const qsizetype index = indexOf(id);
    if (index < 0) {
        return;
    }
    const QString trimmed = text ? text::trimmed(*text) : QString();
    items_[index].recognizedText = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    items_[index].prepareSearchText();
}

void ClipboardHistory::setMaxItems(std::int64_t maxItems) {
    maxItems_ = std::max<std::int64_t>(maxItems, 1);
    trim();
}

// Runs detection again over the whole history and returns how many texts were dropped for holding
// a secret, pinned or not. With detectSecrets off nothing is dropped. Texts that stay get a new
// smart value, or none if nothing is recognised; an existing secret mark and expiry are not
// touched.
std::int64_t ClipboardHistory::reannotate(const ClipboardIntake& intake) {
    std::int64_t dropped = 0;
    QList<ClipboardItem> kept;
    kept.reserve(items_.size());
    for (ClipboardItem& item : items_) {
        if (item.kind() == ClipboardContent::Kind::text) {
            if (intake.detectSecrets && SecretDetector::detect(item.content.string())) {
                ++dropped;
                continue;
            }
            item.smart = intake.detector.detect(item.content.string());
        } else {
            item.smart.reset();
        }
        kept.append(std::move(item));
    }
    items_ = std::move(kept);
    return dropped;
}

// Removes the items due at now and returns how many. An item's own expiry applies even when it is
// pinned or there is no retention interval; the interval applies to unpinned items only. Both
// tests include the exact moment: with interval 86400 and now 100000 the cutoff is 13600, and an
// unpinned item copied at 13600 goes.
std::int64_t ClipboardHistory::prune(const std::optional<double>& retentionInterval, double now) {
    const bool hasCutoff = retentionInterval.has_value();
    const double cutoff = hasCutoff ? now - *retentionInterval : 0;
    const qsizetype before = items_.size();
    keepInOrder(items_, [&](const ClipboardItem& item) {
        if (item.expiresAt && *item.expiresAt <= now) {
            return false;
        }
        return !(hasCutoff && !item.isPinned && item.copiedAt <= cutoff);
    });
    return before - items_.size();
}

// Gives the earliest moment at which prune with the same interval would remove something, or
// nothing if no item has a due time. An expiry of 500 and an oldest unpinned copy at 100 with
// interval 86400 give 500 and 86500, so 500 is returned.
std::optional<double> ClipboardHistory::nextExpiry(const std::optional<double>& retentionInterval) const {
    std::optional<double> secretDue;
    std::optional<double> oldestUnpinned;
    for (const ClipboardItem& item : items_) {
        if (item.expiresAt && (!secretDue || *item.expiresAt < *secretDue)) {
            secretDue = item.expiresAt;
        }
        if (!item.isPinned && (!oldestUnpinned || item.copiedAt < *oldestUnpinned)) {
            oldestUnpinned = item.copiedAt;
        }
    }
    std::optional<double> retentionDue;
    if (retentionInterval && oldestUnpinned) {
        retentionDue = *oldestUnpinned + *retentionInterval;
    }
    if (secretDue && retentionDue) {
        return std::min(*secretDue, *retentionDue);
    }
    return secretDue ? secretDue : retentionDue;
}

// Looks at the items' own expiries only; items that merely age out under a retention interval do
// not count.
bool ClipboardHistory::hasExpiringItems() const {
    return std::any_of(items_.cbegin(), items_.cend(),
                       [](const ClipboardItem& item) { return item.expiresAt.has_value(); });
}

}  // namespace orbly
