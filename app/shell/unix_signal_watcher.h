#pragma once

#include <QObject>

#include <initializer_list>

class QSocketNotifier;

namespace orbly {

// Turns SIGTERM/SIGINT/SIGHUP into a Qt signal on the main thread. The handler only
// writes the signal number to a pipe; everything else happens in the event loop.
class UnixSignalWatcher : public QObject {
    Q_OBJECT
public:
    // Installs the handlers at once, so a signal that arrives before the event loop
    // runs is delivered as soon as it does.
    explicit UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~UnixSignalWatcher() override;

signals:
    void received(int signalNumber);

private:
    void drain();
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace orbly
