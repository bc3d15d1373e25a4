#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>

class QQmlEngine;

namespace orbly {

// Gives back what released QML views held. Their items go with the loop's deferred
// deletions, their script objects (and through them the compiled views they keep) only
// with the engine's next collection, which an idle app never runs, and glibc keeps the
// freed heap pages in the process. So, once, a moment after the last release: collect
// the engine's garbage, drop the compiled views no item uses, release the owner's window
// caches, and return the freed heap to the system. One-shot: an idle app never wakes for it.
// Main thread only.
class ReleasedViewSweep : public QObject {
public:
    explicit ReleasedViewSweep(QObject* parent = nullptr);

    // Where the released views were made; null: no collection, no cache trim.
    void setEngine(QQmlEngine* engine);
    // Run after the cache trim, before the heap goes back (a hidden window's scene graph).
    void setReleaseCaches(std::function<void()> release) { releaseCaches_ = std::move(release); }
    // Returns the freed heap (glibc's malloc_trim(0) by default); tests replace it.
    std::function<void()> returnFreedMemory;

    // A view was released: sweeps `delay` later; releases before then share the sweep.
    void schedule();
    bool pending() const { return timer_.isActive(); }
    void setDelay(std::chrono::milliseconds delay) { timer_.setInterval(delay); }

private:
    void sweep();

    QTimer timer_;
    QPointer<QQmlEngine> engine_;
    std::function<void()> releaseCaches_;
};

}  // namespace orbly
