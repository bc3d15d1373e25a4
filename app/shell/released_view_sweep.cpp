#include "app/shell/released_view_sweep.h"

#include <QQmlEngine>

#include <malloc.h>

namespace orbly {

ReleasedViewSweep::ReleasedViewSweep(QObject* parent) : QObject(parent) {
    returnFreedMemory = [] { malloc_trim(0); };
    timer_.setSingleShot(true);
    // Long enough for the deferred deletions of the released items to have run.
    timer_.setInterval(std::chrono::seconds(1));
    connect(&timer_, &QTimer::timeout, this, &ReleasedViewSweep::sweep);
}

void ReleasedViewSweep::setEngine(QQmlEngine* engine) {
    engine_ = engine;
}

void ReleasedViewSweep::schedule() {
    timer_.start();
}

void ReleasedViewSweep::sweep() {
    if (engine_) {
        // After the items are gone: a collection before would find their script objects
        // still referenced and keep them, and the compiled views with them, until the next.
        engine_->collectGarbage();
        engine_->trimComponentCache();
    }
    if (releaseCaches_) {
        releaseCaches_();
    }
    if (returnFreedMemory) {
        returnFreedMemory();
    }
}

}  // namespace orbly
