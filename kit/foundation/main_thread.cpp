#include "kit/foundation/main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>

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

}  // namespace orbly
