#pragma once

#include <QObject>

#include <atomic>
#include <memory>
#include <thread>

namespace orbly::platform {

// Tells when the pointer moved anywhere on the desktop, over any application's windows,
// without grabbing it. Receivers read the position themselves (ScreenService) when they
// handle the signal, so a burst of moves costs one read.
class PointerMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // False when the desktop offers no way to watch the pointer.
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

Q_SIGNALS:
    void moved();
};

// X11 RECORD on connections of its own: motion events of every client, delivered by the
// server to a reader thread and handed to the main thread coalesced (at most one queued
// notification at a time).
class X11PointerMonitor : public PointerMonitor {
    Q_OBJECT
public:
    explicit X11PointerMonitor(QObject* parent = nullptr);
    ~X11PointerMonitor() override;

    bool start() override;
    void stop() override;
    bool isRunning() const override { return running_; }

private:
    struct Connections;
    std::unique_ptr<Connections> connections_;
    std::thread reader_;
    std::shared_ptr<std::atomic<bool>> pending_;
    bool running_ = false;
};

// For tests: moves are announced by hand.
class FakePointerMonitor : public PointerMonitor {
    Q_OBJECT
public:
    using PointerMonitor::PointerMonitor;

    bool start() override {
        running_ = true;
        return true;
    }
    void stop() override { running_ = false; }
    bool isRunning() const override { return running_; }
    // Announces a move while running.
    void move() {
        if (running_) {
            Q_EMIT moved();
        }
    }

private:
    bool running_ = false;
};

}  // namespace orbly::platform
