#pragma once

#include "kit/clipboard/clipboard_intake.h"
#include "kit/clipboard/clipboard_item.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace orbly {

class SettingsStore;

// How long unpinned items live.
enum class ClipboardRetention { day, week, never };

inline constexpr std::array<ClipboardRetention, 3> kAllClipboardRetentions = {
    ClipboardRetention::day, ClipboardRetention::week, ClipboardRetention::never};

// "24h", "7d", "never".
QString toString(ClipboardRetention retention);
// Exact raw value; nothing for anything else.
std::optional<ClipboardRetention> clipboardRetentionFromString(QStringView rawValue);
// A stored setting: a missing or unknown string reads as a day.
ClipboardRetention clipboardRetentionFromSetting(const std::optional<QString>& stored);
// Seconds, or nothing for never.
std::optional<double> interval(ClipboardRetention retention);
QString title(ClipboardRetention retention);

// The history size setting: the item limit and the history file's byte budget.
enum class ClipboardHistorySize : int { small = 50, medium = 200, large = 500 };

inline constexpr std::array<ClipboardHistorySize, 3> kAllClipboardHistorySizes = {
    ClipboardHistorySize::small, ClipboardHistorySize::medium, ClipboardHistorySize::large};

inline constexpr const char* kClipboardHistorySizeKey = "clipboardHistorySize";

// Exactly 50, 200 or 500; nothing otherwise.
std::optional<ClipboardHistorySize> clipboardHistorySizeFromRawValue(std::int64_t rawValue);
// 500 → large, 200 → medium, anything else (or nothing) → small.
ClipboardHistorySize clipboardHistorySizeFromStored(const std::optional<std::int64_t>& stored);
// The integer stored under "clipboardHistorySize"; a value of another type reads as small.
ClipboardHistorySize loadClipboardHistorySize(const SettingsStore& settings);
// "%lld items" with the item count.
QString title(ClipboardHistorySize size);
// The file budget of the size: 512 KiB, 1 MiB or 2 MiB.
std::int64_t persistBytes(ClipboardHistorySize size);
// The budget of the smallest size that holds `count` items; 2 MiB above 500.
std::int64_t clipboardPersistByteLimit(std::int64_t count);

// Whether choosing an item copies it or pastes it.
enum class ClipboardPick { copy, paste };

// Pastes exactly when pasting is possible and the pick is paste or Option is held.
bool shouldPaste(ClipboardPick pick, bool optionHeld, bool canPaste);

// The list of clipboard items, newest first, with the limits that keep it small. A plain
// value: every change happens in place on the owner's copy. Times are seconds since 1970.
class ClipboardHistory {
public:
    struct Limits {
        std::int64_t maxItems = 50;
        std::int64_t maxTextBytes = 1048576;
        std::int64_t maxImageBytes = 67108864;
        std::int64_t maxTotalTextBytes = 25165824;
        std::int64_t maxPinned = 50;
    };

    // Clamps the limits, sorts newest first (stable), keeps the newest of equal contents
    // and trims.
    ClipboardHistory(QList<ClipboardItem> items, std::int64_t maxItems, std::int64_t maxTextBytes,
                     std::int64_t maxImageBytes, std::int64_t maxTotalTextBytes, std::int64_t maxPinned);
    ClipboardHistory(QList<ClipboardItem> items, const Limits& limits);

    const QList<ClipboardItem>& items() const { return items_; }
    std::int64_t maxItems() const { return maxItems_; }
    std::int64_t maxTextBytes() const { return maxTextBytes_; }
    std::int64_t maxImageBytes() const { return maxImageBytes_; }
    std::int64_t maxTotalTextBytes() const { return maxTotalTextBytes_; }
    std::int64_t maxPinned() const { return maxPinned_; }
    // Removes nothing.
    void setMaxPinned(std::int64_t maxPinned) { maxPinned_ = std::max<std::int64_t>(maxPinned, 0); }

    // Records a capture: refuses blank or oversized text, empty images and file lists;
    // renews an item of equal content or inserts a new one at the front, then trims.
    // Returns the recorded item, or nothing when refused.
    std::optional<ClipboardItem> record(const ClipboardContent& content, double at,
                                        const std::optional<QString>& sourceBundleID,
                                        const std::optional<ClipboardSmart>& smart,
                                        const std::optional<ClipboardSecret>& secret);
    // The same with the annotation the intake computes for text.
    std::optional<ClipboardItem> record(const ClipboardContent& content, double at,
                                        const std::optional<QString>& sourceBundleID,
                                        const ClipboardIntake& intake);

    // Enforces the item count, then the image and text byte budgets; pinned items stay.
    void trim();

    std::optional<ClipboardItem> item(const Uuid& id) const;
    QList<ClipboardItem> pinned() const;
    QList<ClipboardItem> unpinned() const;

    void remove(const Uuid& id);
    void clear(bool includingPinned);
    void moveToFront(const Uuid& id, double at);
    // False for an unknown id, a secret, or a full pin list.
    bool setPinned(bool pinned, const Uuid& id);
    void togglePin(const Uuid& id);
    // The user keeps a possible secret: it expires 60 s after `now`, still unpinned.
    void keepSecret(const Uuid& id, double now);
    void setRecognizedText(const std::optional<QString>& text, const Uuid& id);
    void setMaxItems(std::int64_t maxItems);

    // Recomputes annotations after loading; with secret detection on, stored texts that
    // now read as secrets are dropped. Returns how many were dropped.
    std::int64_t reannotate(const ClipboardIntake& intake);

    // Removes expired secrets and, with a retention interval, unpinned items copied at or
    // before now minus the interval. Returns how many were removed.
    std::int64_t prune(const std::optional<double>& retentionInterval, double now);
    // When prune would next remove something, or nothing.
    std::optional<double> nextExpiry(const std::optional<double>& retentionInterval) const;
    bool hasExpiringItems() const;

    bool operator==(const ClipboardHistory&) const = default;

private:
    qsizetype indexOf(const Uuid& id) const;

    QList<ClipboardItem> items_;
    std::int64_t maxItems_ = 1;
    std::int64_t maxTextBytes_ = 1;
    std::int64_t maxImageBytes_ = 0;
    std::int64_t maxTotalTextBytes_ = 1;
    std::int64_t maxPinned_ = 0;
};

}  // namespace orbly
