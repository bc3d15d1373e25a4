#pragma once

#include "app/shelf/shelf_preview_panel.h"
#include "kit/shelf/shelf.h"

#include <QList>
#include <QUrl>

#include <optional>

namespace orbly {

class ShelfInteraction;

// Feeds the app's preview window with a surface's items, keeps the selection on the item
// shown and holds the notch open ("quickLook") while the window is up. Made only by its
// interaction, which owns it. Main thread only.
class ShelfQuickLook final : public ShelfPreviewSource {
public:
    explicit ShelfQuickLook(ShelfInteraction& interaction);
    ShelfQuickLook() = delete;
    ~ShelfQuickLook() override;

    const QList<ShelfItem>& items() const { return items_; }
    bool pinned() const { return pinned_; }

    // Closes a shown window; otherwise opens it on the items to preview, or beeps.
    void toggle();
    void close();
    // The window follows the focused item; the items stay as they are.
    void syncIndex();
    // Where the focused item is among the items; 0 when it is not there.
    int currentIndex() const;
    std::optional<QUrl> previewURL(int index) const;
    // Keys in the window: Space and Escape close it, Left and Right step and select.
    bool handleKey(int key);
    // The window went without being asked to.
    void panelClosed();

    int previewItemCount() const override { return static_cast<int>(items_.size()); }
    std::optional<QString> previewItemPath(int index) const override;
    bool handlePreviewKey(const QKeyEvent& event) override;
    void previewClosed() override { panelClosed(); }

private:
    void unpin();
    ShelfPreviewPanel* panel() const;

    ShelfInteraction& interaction_;
    QList<ShelfItem> items_;
    bool pinned_ = false;
};

}  // namespace orbly
