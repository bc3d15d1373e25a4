#pragma once

#include <QEvent>
#include <QObject>

namespace orbly {

// Remembers the kind of the input event the application is delivering, so a view can
// tell whether a focus change came from a key press or from the pointer. An application
// event filter; installed once, on first use. Main thread only.
class KeyEventRecorder : public QObject {
    Q_OBJECT
public:
    // The app's one instance (installed on the application when it exists).
    using QObject::QObject;
    static KeyEventRecorder& shared();

    // Whether the last input event delivered was a key press.
    bool currentIsKeyPress() const { return last_ == QEvent::KeyPress; }
    // For tests and the filter: records an event's kind when it is an input event.
    void record(QEvent::Type type);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QEvent::Type last_ = QEvent::None;
};

}  // namespace orbly
