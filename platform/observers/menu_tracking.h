#pragma once

#include <QObject>
#include <QSet>

namespace orbly::platform {

// When the app's own menus open and close (the tray menu, context menus). began comes
// when the first menu opens, ended when the last one closes; signals come on the main
// thread.
class MenuTracking : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start() = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    void began();
    void ended();
};

class FakeMenuTracking final : public MenuTracking {
    Q_OBJECT
public:
    using MenuTracking::MenuTracking;
    void start() override {}
    void stop() override {}
};

// Watches every QMenu of the application show and hide through an event filter on the
// application object.
class QtMenuTracking final : public MenuTracking {
    Q_OBJECT
public:
    using MenuTracking::MenuTracking;
    ~QtMenuTracking() override;
    void start() override;
    void stop() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool running_ = false;
    QSet<QObject*> open_;
};

}  // namespace orbly::platform
