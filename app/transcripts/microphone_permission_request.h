#pragma once

#include "kit/foundation/main_thread.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace orbly {

// Asks the permission centre (reached as its object) for the microphone and answers whether
// it is granted: at once when its status is known, else after the centre read it again or
// after `bound` seconds on the scheduler, whichever comes first. An answer comes once, on the
// main thread.
class MicrophonePermissionRequest final : public QObject {
    Q_OBJECT
public:
    static constexpr double defaultBound = 5.0;

    // A null centre at the start grants (nothing to ask); a centre gone meanwhile does not.
    static void ask(QObject* centre, std::function<void(bool granted)> done,
                    MainThreadScheduler schedule = mainThreadTimerScheduler(), double bound = defaultBound);

    // The status's case name as the centre publishes it under "microphone"; empty when none.
    static QString status(QObject* centre);

private Q_SLOTS:
    void answer();

private:
    MicrophonePermissionRequest(QObject* centre, std::function<void(bool)> done);

    QPointer<QObject> centre_;
    std::function<void(bool)> done_;
};

}  // namespace orbly
