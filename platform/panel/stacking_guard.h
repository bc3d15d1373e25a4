#pragma once

#include <QByteArray>
#include <QObject>

#include <xcb/xcb.h>

#include <deque>
#include <functional>
#include <memory>

namespace orbly::platform {

class X11Connection;

// How often a panel may raise itself within a short time: enough to answer windows
// opened or raised over it, not enough to fight a program that raises its own window
// back each time. Times are seconds on a monotonic clock.
class RaiseBudget {
public:
    explicit RaiseBudget(int raises = 6, double seconds = 2.0) : raises_(raises), seconds_(seconds) {}

    // True when a raise at `now` is within the budget (and counts it); false once the
    // budget is spent, until reset.
    bool spend(double now);
    // A fresh budget: the panel was shown or opened on purpose.
    void reset();
    bool exhausted() const { return exhausted_; }

private:
    int raises_;
    double seconds_;
    std::deque<double> recent_;
    bool exhausted_ = false;
};

// Keeps one window above the other top-levels of the screen: whenever a window of
// another program is mapped or stacked over it, it is raised again. Windows that cover
// the notch on purpose are left alone: full-screen windows (which hide the notch where
// the user wants that) and override-redirect ones (menus, tooltips, drag icons). Watches
// the root window's children on a connection of our own.
class X11StackingGuard : public QObject {
    Q_OBJECT
public:
    // An empty display name means $DISPLAY. `clock` gives monotonic seconds.
    explicit X11StackingGuard(QByteArray displayName = {}, std::function<double()> clock = {},
                              QObject* parent = nullptr);
    ~X11StackingGuard() override;

    // Starts keeping `window` above (with a fresh budget); 0 stops.
    void watch(xcb_window_t window);
    xcb_window_t watched() const { return window_; }
    // Raises made so far.
    int raises() const { return raises_; }

    // The windows above `window` that cover it and are not left alone (see above).
    bool isCovered();

Q_SIGNALS:
    // After each raise of the watched window.
    void raised();

private:
    bool open();
    void handleEvent(const xcb_generic_event_t& event);
    void scheduleCheck();
    void check();
    bool isFullScreen(xcb_window_t window, int depth);
    bool sameClient(xcb_window_t a, xcb_window_t b) const;

    QByteArray displayName_;
    std::function<double()> clock_;
    std::unique_ptr<X11Connection> connection_;
    xcb_window_t window_ = 0;
    RaiseBudget budget_;
    bool checkPending_ = false;
    bool warned_ = false;
    int raises_ = 0;
};

}  // namespace orbly::platform
