/*
 * Turns the show and hide events of single menus into one began and one ended for the whole
 * stretch in which some menu is open. The application-wide event filter keeps the open menus in a
 * set, and signals are sent when that set stops or starts being empty.
 */
#include "platform/observers/menu_tracking.h"

#include <QCoreApplication>
#include <QEvent>

namespace orbly::platform {

QtMenuTracking::~QtMenuTracking() {
    stop();
}

void QtMenuTracking::start() {
    if (running_ || !QCoreApplication::instance()) {
        return;
    }
    running_ = true;
    QCoreApplication::instance()->installEventFilter(this);
}

void QtMenuTracking::stop() {
    if (!running_) {
        return;
    }
    running_ = false;
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
    open_.clear();
}

bool QtMenuTracking::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Checked by class name, which also matches subclasses of QMenu. A submenu opening over its
    // parent takes the set from one to two and sends nothing.
    if ((type == QEvent::Show || type == QEvent::Hide) && watched->inherits("QMenu")) {
        const bool wasOpen = !open_.isEmpty();
        if (type == QEvent::Show) {
            open_.insert(watched);
        } else {
            open_.remove(watched);
        }
        const bool isOpen = !open_.isEmpty();
        if (isOpen && !wasOpen) {
            Q_EMIT began();
        } else if (!isOpen && wasOpen) {
            Q_EMIT ended();
        }
    }
    // Never consumes the event, so the menus go on working as usual.
    return false;
}

}  // namespace orbly::platform
