/*
 * Returns freed heap pages to the system, either at once or through one shared timer that merges a
 * burst of requests.
 */
#include "platform/memory/heap_trim.h"

#include <QCoreApplication>
#include <QTimer>

#include <malloc.h>

namespace orbly::platform {

void returnFreedHeap() { malloc_trim(0); }

void returnFreedHeapSoon() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        returnFreedHeap();
        return;
    }
    QMetaObject::invokeMethod(application, [application] {
        static QTimer* const timer = [application] {
            auto* quiet = new QTimer(application);
            quiet->setSingleShot(true);
            quiet->setInterval(2000);
            QObject::connect(quiet, &QTimer::timeout, quiet, &returnFreedHeap);
            return quiet;
        }();
        // Starting a running timer restarts it: requests at 0 s and 1.5 s trim once, at 3.5 s.
        timer->start();
    });
}

}  // namespace orbly::platform
