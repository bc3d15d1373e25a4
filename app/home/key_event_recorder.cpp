#include "app/home/key_event_recorder.h"

#include <QCoreApplication>

namespace orbly {

KeyEventRecorder& KeyEventRecorder::shared() {
    static KeyEventRecorder* recorder = [] {
        auto* made = new KeyEventRecorder(QCoreApplication::instance());
        if (QCoreApplication::instance()) {
            QCoreApplication::instance()->installEventFilter(made);
        }
        return made;
    }();
    return *recorder;
}

void KeyEventRecorder::record(QEvent::Type type) {
    switch (type) {
    // Focus, paint and timer events are delivered inside an input event's handling:
    // only input events change what "the current event" is.
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::Wheel:
        last_ = type;
        break;
    default:
        break;
    }
}

bool KeyEventRecorder::eventFilter(QObject* watched, QEvent* event) {
    record(event->type());
    return QObject::eventFilter(watched, event);
}

}  // namespace orbly
