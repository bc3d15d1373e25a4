/*
 * Lends a surface's items to the shared preview window and answers the window's questions about
 * paths and keys. Opening takes a snapshot of the items, sets the pin and becomes the window's
 * source; closing hides the window, drops the pin and gives the focus back. The window can pass to
 * another source, so some steps first check that it is still this one's.
 */
#include "app/shelf/shelf_quick_look.h"

#include "app/shelf/shelf_action_runner.h"
#include "app/shelf/shelf_interaction.h"

#include <QKeyEvent>

#include <algorithm>

namespace orbly {

namespace {

const QString kPin = QStringLiteral("quickLook");

}  // namespace

ShelfQuickLook::ShelfQuickLook(ShelfInteraction& interaction) : interaction_(interaction) {}

// Another source may have taken the window over; then it is left alone and only the pin is
// dropped.
ShelfQuickLook::~ShelfQuickLook() {
    if (ShelfPreviewPanel* shown = panel(); shown && shown->source() == this) {
        shown->orderOut();
        shown->setSource(nullptr);
    }
    unpin();
}

ShelfPreviewPanel* ShelfQuickLook::panel() const { return interaction_.previewPanel(); }

void ShelfQuickLook::toggle() {
    ShelfPreviewPanel* shown = panel();
    if (shown && shown->isVisible()) {
        close();
        return;
    }
    items_ = interaction_.previewItems();
    if (items_.isEmpty() || !shown) {
        interaction_.beep();
        return;
    }
    // The flag pairs each setPin(true) with one setPin(false), however the window goes away.
    if (!pinned_) {
        pinned_ = true;
        interaction_.runner().setPin(kPin, true);
    }
    // The order matters: setCurrentIndex() asks the source for the path, and present() should open
    // a window that is already filled.
    shown->setSource(this);
    shown->setCurrentIndex(currentIndex());
    shown->present();
}

void ShelfQuickLook::unpin() {
    if (pinned_) {
        pinned_ = false;
        // This also runs from the destructor, when the runner may be gone, so the live one is
        // asked for.
        if (ShelfActionRunner* runner = interaction_.liveRunner()) {
            runner->setPin(kPin, false);
        }
    }
}

// orderOut() does not call previewClosed(), so the pin and the focus are handled here.
void ShelfQuickLook::close() {
    if (ShelfPreviewPanel* shown = panel()) {
        shown->orderOut();
    }
    unpin();
    interaction_.focusKeyView();
}

void ShelfQuickLook::panelClosed() {
    unpin();
    interaction_.focusKeyView();
}

void ShelfQuickLook::syncIndex() {
    ShelfPreviewPanel* shown = panel();
    if (shown && shown->isVisible() && shown->source() == this) {
        shown->setCurrentIndex(currentIndex());
    }
}

int ShelfQuickLook::currentIndex() const {
    const auto& focus = interaction_.store().selection().focus;
    if (!focus) {
        return 0;
    }
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const ShelfItem& item) { return item.id == *focus; });
    return it == items_.end() ? 0 : static_cast<int>(it - items_.begin());
}

std::optional<QUrl> ShelfQuickLook::previewURL(int index) const {
    if (index < 0 || index >= items_.size()) {
        return std::nullopt;
    }
    return items_[index].url();
}

std::optional<QString> ShelfQuickLook::previewItemPath(int index) const {
    if (index < 0 || index >= items_.size()) {
        return std::nullopt;
    }
    return items_[index].path;
}

bool ShelfQuickLook::handleKey(int key) {
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        ShelfPreviewPanel* shown = panel();
        if (!shown || items_.isEmpty()) {
            return false;
        }
        const int step = key == Qt::Key_Left ? -1 : 1;
        // Stepping stops at the ends: with three items, Right at index 2 gives 3, clamped back to
        // 2.
        const int index = std::clamp(shown->currentIndex() + step, 0, static_cast<int>(items_.size()) - 1);
        shown->setCurrentIndex(index);
        interaction_.selectOnly(items_[index].id);
        return true;
    }
    default:
        return false;
    }
}

bool ShelfQuickLook::handlePreviewKey(const QKeyEvent& event) {
    // Other key events, such as releases, are refused so that one stroke acts once.
    if (event.type() != QEvent::KeyPress) {
        return false;
    }
    return handleKey(event.key());
}

}  // namespace orbly
