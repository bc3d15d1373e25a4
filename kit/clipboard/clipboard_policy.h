#pragma once

#include "kit/clipboard/clipboard_content.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <set>

namespace orbly {

// Whether the current clipboard may be captured and which kind of content to read. The
// clipboard adapter hands over the type identifiers present, markers included (on Linux
// it translates MIME types and the password-manager hint into these identifiers).
namespace ClipboardPolicy {

namespace UTI {
inline constexpr QStringView fileURL = u"public.file-url";
inline constexpr QStringView png = u"public.png";
inline constexpr QStringView tiff = u"public.tiff";
inline constexpr QStringView jpeg = u"public.jpeg";
inline constexpr QStringView url = u"public.url";
inline constexpr QStringView utf8PlainText = u"public.utf8-plain-text";
inline constexpr QStringView plainText = u"public.plain-text";
}  // namespace UTI

// Markers by which apps ask clipboard tools not to record a copy.
const QSet<QString>& ignoredTypes();
// Password managers whose copies are never captured (bundle identifiers, exact case).
const QSet<QString>& ignoredApps();

// False for an empty clipboard, a marked copy, or a copy made in a password manager.
// `extraIgnoredApps` holds further app identities to treat as password managers, for
// identities the platform does not map onto the bundle identifiers above.
bool shouldCapture(const QStringList& types, const std::optional<QString>& frontmostBundleID,
                   const QSet<QString>& extraIgnoredApps = {});

// The kind of content to read: files before images before links before text.
std::optional<ClipboardContent::Kind> kind(const QStringList& types);

}  // namespace ClipboardPolicy

// Tells whether the clipboard's change count moved since the last poll.
struct ChangeCountGate {
    std::optional<std::int64_t> lastSeen;

    // True only when a count was seen before and differs; always remembers the count.
    bool accept(std::int64_t changeCount);
    // Remembers a count without reporting a change (the app's own writes).
    void prime(std::int64_t changeCount) { lastSeen = changeCount; }

    bool operator==(const ChangeCountGate&) const = default;
};

// Why capture is off for a while.
struct ClipboardCapturePause {
    enum class Reason { systemAsleep, displayAsleep, screenLocked, sessionInactive };

    std::set<Reason> reasons;

    bool isPaused() const { return !reasons.empty(); }
    // Inserts or removes a reason; true when the paused state changed.
    bool set(Reason reason, bool active);
    // Removes both sleep reasons (on wake); true when the paused state changed.
    bool clearSleep();

    bool operator==(const ClipboardCapturePause&) const = default;
};

inline constexpr std::array<ClipboardCapturePause::Reason, 4> kAllClipboardCapturePauseReasons = {
    ClipboardCapturePause::Reason::systemAsleep, ClipboardCapturePause::Reason::displayAsleep,
    ClipboardCapturePause::Reason::screenLocked, ClipboardCapturePause::Reason::sessionInactive};

QString toString(ClipboardCapturePause::Reason reason);
std::optional<ClipboardCapturePause::Reason> clipboardCapturePauseReasonFromString(QStringView rawValue);

}  // namespace orbly
