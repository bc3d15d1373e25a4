/*
 * Filters the application's events for key presses sent to this item's own window and turns arrows
 * and Escape into pager actions. A press passes a chain of checks: window focus, open popups,
 * modifiers, then the focused item; the first that fails lets it travel on untouched. The pager
 * then decides what the key means on the current page, and the action goes to the callback and the
 * signal. Page and page count may be set in either order.
 */
#include "corvana/ui/onboarding/onboarding_key_monitor.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QThread>

namespace corvana {
namespace {

// Matches by class name through the meta-object, so subclasses count and no private Qt Quick
// headers are needed.
bool inheritsAny(const QObject* object, std::initializer_list<const char*> classes) {
    for (const char* name : classes) {
        if (object->inherits(name)) {
            return true;
        }
    }
    return false;
}

}  // namespace

CorvanaOnboardingKeyMonitor::CorvanaOnboardingKeyMonitor(QQuickItem* parent) : QQuickItem(parent) {
    setSize(QSizeF(0, 0));
    // Installed on the application, the filter sees events for objects in its thread, whichever
    // item has focus.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
}

CorvanaOnboardingKeyMonitor::~CorvanaOnboardingKeyMonitor() {
    // The application object may already be gone when the item is destroyed.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

void CorvanaOnboardingKeyMonitor::setPage(int page) {
    // Keeps the page as asked, before clamping. If page 2 arrives while the count is still 1, the
    // pager shows page 0; once the count becomes 3, `setPageCount` clamps the kept 2 again and
    // page 2 is restored.
    requestedPage_ = page;
    const CorvanaOnboardingPager next(pager_.pageCount, page);
    if (next != pager_) {
        pager_ = next;
        Q_EMIT changed();
    }
}

void CorvanaOnboardingKeyMonitor::setPageCount(int count) {
    const CorvanaOnboardingPager next(count, requestedPage_);
    if (next != pager_) {
        pager_ = next;
        Q_EMIT changed();
    }
}

void CorvanaOnboardingKeyMonitor::setIsEnabled(bool value) {
    if (value != isEnabled_) {
        isEnabled_ = value;
        Q_EMIT changed();
    }
}

void CorvanaOnboardingKeyMonitor::setEscapeDismisses(bool value) {
    if (value != escapeDismisses_) {
        escapeDismisses_ = value;
        Q_EMIT changed();
    }
}

bool CorvanaOnboardingKeyMonitor::usesArrows(const QQuickItem* item) {
    // Sliders, spin boxes, combo boxes, tab bars (segmented) and the list-like views.
    for (const QQuickItem* at = item; at; at = at->parentItem()) {
        if (inheritsAny(at, {"QQuickSlider", "QQuickRangeSlider", "QQuickDial", "QQuickSpinBox", "QQuickComboBox",
                             "QQuickTabBar", "QQuickItemView", "QQuickTableView", "QQuickPathView"})) {
            return true;
        }
    }
    return false;
}

bool CorvanaOnboardingKeyMonitor::isTextObject(const QQuickItem* item) {
    return item && inheritsAny(item, {"QQuickTextInput", "QQuickTextEdit"});
}

// Reads the window without a null check, so `handle` calls it only after making sure there is one.
bool CorvanaOnboardingKeyMonitor::hasSheet() const {
    QQuickWindow* host = window();
    if (QWindow* modal = QGuiApplication::modalWindow(); modal && modal != host) {
        return true;
    }
    // Qt Quick Controls' popups live in the window's overlay item, a child of the content
    // item or of the root above it.
    QList<const QQuickItem*> places{host->contentItem()};
    if (host->contentItem() && host->contentItem()->parentItem()) {
        places.append(host->contentItem()->parentItem());
    }
    for (const QQuickItem* place : places) {
        for (const QQuickItem* child : place ? place->childItems() : QList<QQuickItem*>{}) {
            if (!child->inherits("QQuickOverlay")) {
                continue;
            }
            // The overlay item can stay in the tree while nothing is open, so only a visible child
            // counts as a popup.
            for (const QQuickItem* popup : child->childItems()) {
                if (popup->isVisible()) {
                    return true;
                }
            }
        }
    }
    return false;
}

bool CorvanaOnboardingKeyMonitor::handle(QWindow* target, const QKeyEvent& event) {
    if (!isEnabled_) {
        return false;
    }
    QQuickWindow* host = window();
    // A press in another window, or one that comes while this window lacks focus, is left alone.
    if (!host || target != host || QGuiApplication::focusWindow() != host) {
        return false;
    }
    if (hasSheet()) {
        return false;
    }
    // Keypad and the like ride along with arrows and do not count.
    if (event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    using Key = CorvanaOnboardingPager::Key;
    using Action = CorvanaOnboardingPager::Action;
    std::optional<Key> key;
    switch (event.key()) {
    case Qt::Key_Escape:
        // With this off the key stays unset, and Escape goes on to whoever else wants it.
        if (escapeDismisses_) {
            key = Key::escape;
        }
        break;
    case Qt::Key_Left:
        key = Key::leftArrow;
        break;
    case Qt::Key_Right:
        key = Key::rightArrow;
        break;
    default:
        break;
    }
    if (!key) {
        return false;
    }
    const QQuickItem* focus = host->activeFocusItem();
    // Escape skips this test, so it still works from a focused slider or list; the text test below
    // holds for Escape too.
    if (*key != Key::escape && usesArrows(focus)) {
        return false;
    }
    if (isTextObject(focus)) {
        return false;
    }
    const Action action = pager_.monitorAction(*key, false);
    // Left on the first page and Right on the last do nothing here, so the press is not consumed.
    if (action == Action::none) {
        return false;
    }
    // With neither a callback nor a connected slot, consuming the key would swallow it with no
    // effect.
    const bool qmlListens = isSignalConnected(QMetaMethod::fromSignal(&CorvanaOnboardingKeyMonitor::performed));
    if (!perform_ && !qmlListens) {
        return false;
    }
    if (perform_) {
        perform_(action);
    }
    Q_EMIT performed(QString::fromLatin1(toString(action)));
    return true;
}

bool CorvanaOnboardingKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    // Key presses reach the window first, then the focused item: act once, on the window's.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        Q_ASSERT(QThread::currentThread() == thread());
        if (handle(static_cast<QWindow*>(watched), *static_cast<QKeyEvent*>(event))) {
            return true;
        }
    }
    return QQuickItem::eventFilter(watched, event);
}

}  // namespace corvana
