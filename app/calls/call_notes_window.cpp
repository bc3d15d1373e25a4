/*
 * Builds the call-notes panel window, loads its QML content when there is an engine, and looks
 * after its geometry and focus. A frame set from outside is stored as given and converted to
 * desktop pixels for the real window. The object filters its own panel's events: Escape becomes a
 * cancel call, and a mouse press is checked against the item tree to decide whether the panel
 * should become key before the press is delivered.
 */
#include "app/calls/call_notes_window.h"

#include "app/calls/call_notes_panel_view_model.h"
#include "app/shell/capture_shield.h"
#include "app/shell/notch_panel.h"
#include "kit/foundation/l10n.h"
#include "platform/screens/screen_service.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>

#include <algorithm>

namespace orbly {

CallNotesWindow::CallNotesWindow(Environment environment, std::unique_ptr<CallNotesPanelViewModel> view,
                                 QObject* parent)
    : QObject(parent), env_(environment), view_(std::move(view)) {
    // The panel system and the shield are dereferenced here, so both must be set; the engine and
    // the screen service may be null. The size is a placeholder until setFrame is called.
    panel_ = std::make_unique<NotchPanel>(QRect(0, 0, 380, 300), *env_.panels, *env_.shield);
    panel_->setLevel(level);
    panel_->setTitle(L10n::string(QStringLiteral("CallNotes"), QStringLiteral("Call notes")));
    if (env_.engine) {
        content_ = NotchHostingView::install(*panel_, *env_.engine, QUrl(QString::fromLatin1(viewURL)),
                                            {{QStringLiteral("view"), QVariant::fromValue<QObject*>(view_.get())}});
        if (content_) {
            // Without a compositing manager the window is cut to the card.
            panel_->setOutlineItem(content_->property("surface").value<QQuickItem*>());
        }
    }
    panel_->installEventFilter(this);
    // The callback is looked up when the signal arrives, so it can be set or replaced after
    // construction.
    connect(panel_.get(), &QWindow::activeChanged, this, [this] {
        if (onKeyChanged) {
            onKeyChanged(panel_->isActive());
        }
    });
}

CallNotesWindow::~CallNotesWindow() {
    // The filter comes off first, so events sent while the content and the panel are torn down do
    // not reach this half-destroyed object.
    panel_->removeEventFilter(this);
    // The view goes before the model it reads.
    delete content_;
}

void CallNotesWindow::setFrame(const Rect& frame) {
    // frame() returns this value as it was given, not what the window system made of it.
    frame_ = frame;
    const platform::ScreenCoordinates coordinates =
        env_.screens ? env_.screens->coordinates() : platform::ScreenCoordinates{};
    // The mouse area starts at (0, 0) because it is relative to the window, and the margin is
    // taken off in pixels. A window of 380 by 300 pixels takes the mouse in 352 by 272, starting
    // at (14, 14).
    const QRect pixels = coordinates.toDesktopPixels(frame);
    panel_->setGeometry(pixels);
    // The margins around the card let clicks through to the windows below.
    panel_->setIgnoresMouseEvents(false, QRect(QPoint(0, 0), pixels.size()).adjusted(margin, margin, -margin, -margin));
}

void CallNotesWindow::setContentOpacity(double opacity) {
    if (content_) {
        content_->setOpacity(opacity);
    }
}

void CallNotesWindow::orderFront() {
    panel_->orderFront();
}

void CallNotesWindow::orderOut() {
    panel_->orderOut();
}

void CallNotesWindow::makeKey() {
    panel_->makeKey();
}

bool CallNotesWindow::isVisible() const {
    return panel_->isVisible();
}

bool CallNotesWindow::isKey() const {
    return panel_->isKey();
}

namespace {

// Whether an item that takes typing (a text field or editor) lies under the scene point.
bool typingItemAt(QQuickItem* item, QPointF scenePoint) {
    // Qt Quick passes both states down to the children, so the whole subtree can be skipped.
    if (!item->isVisible() || !item->isEnabled()) {
        return false;
    }
    const bool inside = item->contains(item->mapFromScene(scenePoint));
    // Children may lie outside their parent in Qt Quick, so a miss ends the search only when the
    // item clips.
    if (!inside && item->clip()) {
        return false;
    }
    // Qt Quick's own editable text items set this flag, so no item types have to be named here.
    if (inside && (item->flags() & QQuickItem::ItemAcceptsInputMethod)) {
        return true;
    }
    // Later children are stacked on top by default, so they are tried first. Any hit counts, even
    // a text item that lies under another item.
    const QList<QQuickItem*> children = item->childItems();
    return std::any_of(children.crbegin(), children.crend(),
                       [&](QQuickItem* child) { return typingItemAt(child, scenePoint); });
}

}  // namespace

bool CallNotesWindow::takesTyping(QPointF point) const {
    return typingItemAt(panel_->contentItem(), point);
}

bool CallNotesWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != panel_.get()) {
        return false;
    }
    // The key press is consumed even when no onCancel is set, so it goes no further to the panel.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (onCancel) {
            onCancel();
        }
        return true;
    }
    // The filter still returns false after this, so the same press goes on to the text item.
    if (event->type() == QEvent::MouseButtonPress && !panel_->isKey() &&
        takesTyping(static_cast<QMouseEvent*>(event)->scenePosition())) {
        panel_->makeKey();
    }
    return false;
}

}  // namespace orbly
