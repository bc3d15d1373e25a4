#include "kit/foundation/main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

#include <utility>

namespace orbly {

void postToMainThread(QPointer<QObject> context, std::move_only_function<void()> call) {
    auto* app = QCoreApplication::instance();
    if (app == nullptr || context.isNull() || !call) {
        return;
    }
    // Posted to the application object, not to context: the background never touches
    // context itself, and the guard is read on the main thread, where context dies.
    QMetaObject::invokeMethod(
        app,
        [context = std::move(context), call = std::move(call)]() mutable {
            if (!context.isNull()) {
                call();
            }
        },
        Qt::QueuedConnection);
}

MainThreadScheduler mainThreadTimerScheduler() {
    return [](double seconds, std::function<void()> task) {
        auto* app = QCoreApplication::instance();
        if (app == nullptr || !task) {
            return;
        }
        const double ms = std::isnan(seconds) ? 0.0 : std::clamp(std::ceil(seconds * 1000), 0.0, double(INT_MAX));
        QTimer::singleShot(int(ms), Qt::PreciseTimer, app, std::move(task));
    };
}

}  // namespace orbly
