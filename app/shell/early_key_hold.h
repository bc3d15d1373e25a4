#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class QQuickWindow;

namespace orbly {

// Keeps the keys typed into a window while nothing in it takes them (its focus is on
// no item: the view that will take the keyboard is still being made, as a long note
// opens) and hands them, in order, to the first item that takes the focus. Keys older
// than `limit` seconds when that item comes are dropped, as a user no longer expects
// them; so is what is kept when `drop` is called. Main thread only.
class EarlyKeyHold : public QObject {
    Q_OBJECT
public:
    static constexpr double limit = 3.0;
    static constexpr std::size_t maximumKeys = 512;

    // `uptime` tells the time in seconds.
    explicit EarlyKeyHold(std::function<double()> uptime, QObject* parent = nullptr);
    ~EarlyKeyHold() override;

    // A key press the window got: true when it is kept (a key with text and no Control,
    // Alt or Meta while the window's focus is on no item, or while earlier keys wait).
    bool hold(QQuickWindow& window, const QKeyEvent& event);
    void drop();
    std::size_t heldCount() const { return held_.size(); }

private:
    void focusChanged();

    struct Held {
        std::unique_ptr<QKeyEvent> event;
        double at = 0;
    };
    std::function<double()> uptime_;
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection focusWatch_;
    std::vector<Held> held_;
    bool replaying_ = false;
};

}  // namespace orbly
