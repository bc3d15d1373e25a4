#pragma once

#include "kit/dictation/app_category.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace orbly {

// How finished text goes into the target app.
enum class DictationInsertionRoute {
    refuseSecure,            // a password field or secure keyboard entry: nothing is inserted
    needsAccessibility,      // the app is not trusted to insert into the target
    accessibilityThenPaste,  // replace the selection through accessibility, paste when that fails
    paste,                   // put the text on the clipboard and send the paste keystroke
    type,                    // synthetic key events in chunks
};

// Role names are the accessibility roles the inserter maps the focused element onto;
// bundle identifiers are lower case.
namespace DictationInsertionPolicy {

inline constexpr qsizetype typingLimit = 2000;  // characters

const QStringList& secureRoles();
const QStringList& secureSubroles();
const QStringList& textRoles();
// Remote desktops and virtual machines: typed, as a paste would land on the local machine.
const QStringList& remoteApps();
// Terminals, editors and chat apps whose text views take pastes better than accessibility.
const QStringList& pasteApps();

// The first rule that applies: secure input or a secure field refuses, no accessibility
// trust asks for it, remote apps are typed up to the typing limit, browsers, paste apps and
// code are pasted, text roles go through accessibility, everything else is pasted.
// `length` counts characters.
DictationInsertionRoute route(bool secureInput, const std::optional<QString>& role,
                              const std::optional<QString>& subrole, bool accessibilityTrusted,
                              const std::optional<QString>& bundleID, bool isBrowser, AppCategory category,
                              qsizetype length);

}  // namespace DictationInsertionPolicy

namespace DictationSpacing {

// The text without its leading spaces (U+0020 only), with one space in front after a
// character that is no white space and when the text does not begin with closing
// punctuation, and one space behind unless it ends in white space. Nothing for text of
// spaces only. `previous` is the character before the insertion point, when known.
std::optional<QString> apply(const QString& text, const std::optional<QString>& previous);

}  // namespace DictationSpacing

namespace DictationTypingChunks {

struct Chunk {
    enum class Kind { text, newline };

    Kind kind = Kind::text;
    QString text;  // text only

    static Chunk textOf(QString text) { return {Kind::text, std::move(text)}; }
    static Chunk newline() { return {Kind::newline, {}}; }

    bool operator==(const Chunk& other) const {
        return kind == other.kind && (kind == Kind::newline || text == other.text);
    }
};

// The first `limit` characters as runs of at most `maxUnits` UTF-16 units and one chunk
// per line break. A character is never split: one longer than `maxUnits` is a chunk of
// its own.
std::vector<Chunk> split(const QString& text, qsizetype maxUnits, qsizetype limit);

}  // namespace DictationTypingChunks

namespace DictationClipboardRestore {

// Seconds between the paste keystroke and giving the clipboard back.
inline constexpr double restoreDelay = 0.6;

// Written with empty texts beside the dictated text, so clipboard tools skip it.
const QStringList& markerTypes();
// Added with empty data to each restored item that lacks it.
const QStringList& restoreMarkerTypes();

// The clipboard still holds the app's own write.
inline bool shouldRestore(std::int64_t currentChangeCount, std::optional<std::int64_t> ours) {
    return ours.has_value() && *ours == currentChangeCount;
}

}  // namespace DictationClipboardRestore

// Lets pastes borrow the user's clipboard and give it back once, after the last of
// overlapping pastes; a copy the user makes meanwhile is neither overwritten nor lost.
template <typename Snapshot>
class DictationClipboardRestoreQueue {
public:
    // Before writing: takes a snapshot unless another paste is in flight and the clipboard
    // still holds the app's own earlier text.
    template <typename SnapshotFunction>
    void willPaste(std::int64_t changeCount, SnapshotFunction&& snapshot) {
        const bool stillOurs = inFlight_ > 0 && saved_.has_value() && lastOurs_ == changeCount;
        if (!stillOurs) {
            saved_ = snapshot();
        }
        ++inFlight_;
    }

    // After writing: the change count of the app's write.
    void markOurs(std::int64_t changeCount) { lastOurs_ = changeCount; }

    // After the paste: the snapshot to write back when this was the last paste in flight
    // and the clipboard still holds the app's write; nothing otherwise.
    std::optional<Snapshot> pasteFinished(std::int64_t changeCount) {
        if (inFlight_ == 0) {
            return std::nullopt;
        }
        --inFlight_;
        if (inFlight_ > 0) {
            return std::nullopt;
        }
        std::optional<Snapshot> result;
        if (DictationClipboardRestore::shouldRestore(changeCount, lastOurs_)) {
            result = std::move(saved_);
        }
        saved_.reset();
        lastOurs_.reset();
        return result;
    }

    int inFlight() const { return inFlight_; }
    const std::optional<Snapshot>& saved() const { return saved_; }
    std::optional<std::int64_t> lastOurs() const { return lastOurs_; }

private:
    std::optional<Snapshot> saved_;
    int inFlight_ = 0;
    std::optional<std::int64_t> lastOurs_;
};

}  // namespace orbly
