/*
 * Gives the palette tests control over time, over waiting and over scripts on disk. Tasks handed
 * to the scheduler are queued with a due time taken from the manual clock and run only inside
 * advance(), in order of due time. waitFor() pumps the real event loop instead, for work that does
 * not follow that clock, such as a script running in its own process.
 */
#pragma once

#include "kit/foundation/clock.h"
#include "kit/foundation/main_thread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace orbly::testing {

// Tasks of a MainThreadScheduler on a manual clock: they run when the test moves time.
class PaletteTimers {
public:
    ManualClock clock{100.0, 1.7e9};

    // The returned function keeps a pointer to this object, so the object must outlive whoever
    // holds the scheduler.
    MainThreadScheduler scheduler() {
        return [this](double seconds, std::function<void()> task) {
            entries_.push_back({clock.uptime() + seconds, next_++, std::move(task)});
        };
    }
    void advance(double seconds) {
        const double until = clock.uptime() + seconds;
        // The earliest entry is looked up afresh on each pass because a task may schedule another.
        // With the clock at 100, advance(5) runs a task due at 102 and also the one it schedules 2
        // s later, then leaves the clock at 105.
        for (;;) {
            auto due = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
                return a.due < b.due || (a.due == b.due && a.order < b.order);
            });
            if (due == entries_.end() || due->due > until) {
                break;
            }
            // Taken out before it runs: a task that schedules again grows the vector, which would
            // invalidate the iterator.
            Entry entry = std::move(*due);
            entries_.erase(due);
            clock.setUptime(entry.due);
            entry.task();
        }
        clock.setUptime(until);
    }

private:
    struct Entry {
        double due;
        int order;
        std::function<void()> task;
    };
    std::vector<Entry> entries_;
    int next_ = 0;
};

// Spins the event loop until the condition holds, for at most a generous bound.
inline bool waitFor(const std::function<bool()>& condition, int boundMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > boundMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Writes an executable script into the folder.
inline QString writeScript(const QString& folder, const QString& name, const QByteArray& body,
                           mode_t mode = 0755) {
    const QString path = folder + u'/' + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

}  // namespace orbly::testing
