#pragma once

#include "kit/shelf/drag_payload.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <set>

namespace orbly {

// The shelf's keys in the settings store.
namespace ShelfDefaults {
// Text: the drop-target list's JSON; missing or empty means the default list.
inline constexpr const char* dropTargetsKey = "shelfDropTargets";
// Bool: whether new screenshots and recordings are staged on the shelf; off when unset.
inline constexpr const char* stageScreenshotsKey = "shelfStageScreenshots";
}  // namespace ShelfDefaults

// What a drop well does.
struct DropTargetKind {
    enum class Case { airDrop, convert, zip, moveTo, folder };

    Case kind = Case::airDrop;
    // folder: a standardised absolute path, and whether dropped files are copied (else moved).
    QString path;
    bool copy = false;

    static DropTargetKind airDrop() { return {Case::airDrop, {}, false}; }
    static DropTargetKind convert() { return {Case::convert, {}, false}; }
    static DropTargetKind zip() { return {Case::zip, {}, false}; }
    static DropTargetKind moveTo() { return {Case::moveTo, {}, false}; }
    static DropTargetKind folder(QString path, bool copy) { return {Case::folder, std::move(path), copy}; }

    bool isFolder() const { return kind == Case::folder; }
    // "AirDrop" (not localised), "Convert…", "Zip", "Move to…", "Copy to %@"/"Move to %@"
    // with the folder's name.
    QString title() const;
    // The settings' wording: "Move to a folder you choose" for moveTo, else the title.
    QString longTitle() const;
    QString symbolName() const;

    // Only a folder's path and flag count.
    friend bool operator==(const DropTargetKind& a, const DropTargetKind& b);
};

size_t qHash(const DropTargetKind& kind, size_t seed = 0);

// One well.
struct DropTarget {
    // "airDrop", "convert", "zip", "moveTo", or "folder:" and the folder's path.
    QString id;
    DropTargetKind kind;
    bool enabled = true;

    bool operator==(const DropTarget&) const = default;
};

size_t qHash(const DropTarget& target, size_t seed = 0);

// The user's ordered wells: ids unique, each built-in well present once.
class DropTargetList {
public:
    // Later targets with an id taken already are dropped; missing built-ins are appended,
    // enabled when `targets` is empty and disabled otherwise.
    explicit DropTargetList(const QList<DropTarget>& targets = {});

    // airDrop, convert, zip, moveTo, each enabled.
    static const QList<DropTarget>& builtIns();
    static DropTargetList defaultList();

    // The stored JSON text; nothing for text that is not a valid list.
    static std::optional<DropTargetList> decode(const QString& text);
    // Compact JSON with sorted keys and "\/"; empty when it cannot be written.
    QString encoded() const;

    const QList<DropTarget>& targets() const { return targets_; }

    // The wells shown while files are dragged: the enabled ones in order (AirDrop only when
    // available), at most four; none for other drags.
    QList<DropTarget> visibleTargets(DragPayload payload, bool airDropAvailable) const;

    void setEnabled(const QString& id, bool enabled);
    // The settings list's drag reorder: the targets at `offsets` go before `destination`.
    void move(const std::set<std::int64_t>& offsets, std::int64_t destination);
    // Exchanges the target with the one `offset` places away, when that place exists.
    void moveBy(const QString& id, std::int64_t offset);
    // Adds a folder well (or updates and enables the one for the same folder); its id.
    QString addFolder(const QString& path, bool copy);
    void setCopy(const QString& id, bool copy);
    // Removes folder wells only; built-ins can only be disabled.
    void remove(const QString& id);

    bool operator==(const DropTargetList&) const = default;

private:
    qsizetype indexOf(const QString& id) const;

    QList<DropTarget> targets_;
};

// The last batch of files moved or copied into a folder well, undoable for 30 s.
struct ShelfFileTransfer {
    struct Move {
        QString from;
        QString to;

        bool operator==(const Move&) const = default;
    };

    static constexpr double undoWindow = 30;

    QList<Move> moves;
    bool copied = false;
    // When the batch finished, seconds since 1970.
    double date = 0;

    // Something to undo and at most `undoWindow` seconds old (a future date counts).
    bool isUndoable(double now) const;
    // "Copied 1 item to %@", "Moved %lld items to %@", …
    QString message(const QString& folderName) const;

    bool operator==(const ShelfFileTransfer&) const = default;
};

}  // namespace orbly
