#pragma once

#include "app/shell/notch_services.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/main_thread.h"
#include "kit/foundation/serial_queue.h"
#include "kit/foundation/uuid.h"
#include "kit/shelf/drag_payload.h"
#include "kit/shelf/shelf.h"
#include "kit/shelf/shelf_clipping.h"
#include "kit/shelf/shelf_persistence.h"
#include "kit/shelf/shelf_pruning.h"
#include "kit/shelf/shelf_selection.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace orbly {

namespace platform {
class SystemClipboard;
}

// What a pasteboard offers the shelf, read once: its file URLs, its other URLs, a dragged
// link's title and its text.
struct ShelfPasteboard {
    QList<QUrl> fileURLs;
    QList<QUrl> urls;
    std::optional<QString> urlName;
    std::optional<QString> string;

    // A drop's formats: file URLs and links from "text/uri-list", links from
    // "text/x-moz-url" (UTF-16 "URL\ntitle", the title is `urlName`) and "_NETSCAPE_URL",
    // text from "text/plain".
    static ShelfPasteboard fromDrop(const DropData& drop);
    // The clipboard: file URLs, then its URL text, then its text.
    static ShelfPasteboard fromClipboard(platform::SystemClipboard& clipboard);
};

// The app's one shelf: its items, the selection and the shared drag state. Loads
// shelf.json when made and saves after every change; prunes items whose files are gone
// (never those on a volume that is only unplugged); takes files, links and text from
// drops and pastes. Main thread only.
class AppShelfStore : public QObject, public ShelfStore {
    Q_OBJECT

public:
    static constexpr std::int64_t maxItems = 200;

    struct Environment {
        // shelf.json; unset: the app folder's.
        std::optional<ShelfPersistence> persistence;
        // The folder that holds "Orbly" (clippings go into its "Orbly/Shelf Output").
        std::filesystem::path dataFolder;
        std::shared_ptr<const Clock> clock = SystemClock::shared();
        // The prune's 0.6 s wait (precise single-shot timers when unset).
        MainThreadScheduler schedule{};
        // Where the prune reads the mounts, and the folders removable volumes mount under.
        std::filesystem::path mountInfo = "/proc/self/mountinfo";
        QStringList volumeRoots;
        // The queues of the prune's file check and of the clipping writes (made when unset).
        std::shared_ptr<SerialQueue> pruneQueue;
        std::shared_ptr<SerialQueue> clippingQueue;
        // Ctrl+V reads it; none: pastes take nothing.
        platform::SystemClipboard* clipboard = nullptr;
        // Tests: runs on the clipping queue once a clipping's bytes are on disk, right
        // before the file takes its name.
        std::function<void(const std::filesystem::path& folder, const QString& name)> beforePlacing{};
    };

    explicit AppShelfStore(Environment environment, QObject* parent = nullptr);
    ~AppShelfStore() override;

    const Shelf& shelf() const { return shelf_; }
    const ShelfSelection& selection() const { return selection_; }
    const QList<Uuid>& draggingIDs() const { return draggingIDs_; }
    QList<Uuid> ids() const;
    // Whoever sets these keeps them consistent and saves.
    void setShelf(const Shelf& shelf);
    void setSelection(const ShelfSelection& selection);
    void setDraggingIDs(const QList<Uuid>& ids);

    // Parks the file URLs before the anchor (at the end without), selects the new ones,
    // saves and reports them; other URLs are ignored.
    void add(const QList<QUrl>& urls, const std::optional<Uuid>& anchor);
    void remove(const std::set<Uuid>& ids);
    // Swaps the focused item with the one `offset` places away.
    void moveFocused(std::int64_t offset);
    // A drop zone ("jar", "pebbles", "well:<id>") a drag is over, or left.
    void setTargeted(const QString& key, bool targeted);

    // A pasteboard dropped on the pebble strip or pasted; false when nothing was taken.
    bool acceptPasteboard(const ShelfPasteboard& pasteboard, const std::optional<Uuid>& anchor,
                          const std::optional<QString>& title);
    // Ctrl+V: the clipboard, no anchor.
    bool acceptClipboard();
    // Writes the clipping into "Shelf Output" in the background, then adds it.
    void writeClipping(const ShelfClipping& clipping, const std::optional<Uuid>& anchor,
                       const std::optional<QString>& title);
    std::filesystem::path outputFolder() const;
    // Whether the shelf file was read whole (or there was none yet): only then does the
    // store know which files are parked. A file set aside, unreadable or from a newer
    // version leaves it not knowing.
    bool knowsParkedFiles() const { return knowsParkedFiles_; }

    // The seam.
    std::set<QString> itemPaths() const override;
    std::vector<QString> orderedItemPaths() const override;
    void add(const std::vector<QString>& paths) override;
    void save() override;
    void schedulePrune() override;
    void removeAllItems() override;
    DragPayload dragPayload() const override { return dragPayload_; }
    void setDragPayload(DragPayload payload) override;
    bool acceptDrop(const DropData& drop, const std::optional<QUuid>& anchor) override;

    static QUuid toQUuid(const Uuid& id);
    static std::optional<Uuid> fromQUuid(const std::optional<QUuid>& id);

Q_SIGNALS:
    void shelfChanged();
    void selectionChanged();
    void dragPayloadChanged();
    void draggingIDsChanged();

private:
    void prune();
    void applyPrune(const std::set<Uuid>& missing, const QList<QPair<Uuid, QString>>& snapshot);

    Environment env_;
    ShelfPersistence persistence_;
    Shelf shelf_;
    ShelfSelection selection_;
    DragPayload dragPayload_ = DragPayload::none;
    QList<Uuid> draggingIDs_;
    std::set<QString> targeted_;
    // The scheduled prune: only the latest request's wait runs it.
    Generation pruneWork_;
    bool pruneScheduled_ = false;
    bool pruneInFlight_ = false;
    bool prunePending_ = false;
    bool knowsParkedFiles_ = true;
};

}  // namespace orbly
