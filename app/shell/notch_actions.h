#pragma once

#include "kit/notch/notch_command.h"
#include "kit/notch/notch_tab.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace orbly {

class NotchPanel;
class NotchViewModel;

// How the notch actions and the features see the notch controller.
class NotchHost {
public:
    virtual ~NotchHost() = default;
    // The panel is open (the hover machine reports open).
    virtual bool isOpen() const = 0;
    virtual NotchPanel* panel() const = 0;
    // Opens the panel, on a tab when given; with `focus` the panel takes the keyboard.
    virtual void open(std::optional<NotchTab> tab, bool focus) = 0;
    virtual void dismiss() = 0;
};

// Where every command for the notch ends: orbly:// URLs, the command palette, the
// Shortcuts actions, feature code. Commands that arrive before the controller attached
// wait for it. Main thread only; the app makes one.
class NotchActions : public QObject {
    Q_OBJECT
public:
    explicit NotchActions(std::function<void()> beep, QObject* parent = nullptr);

    // The controller attaches itself once it started; waiting callers then run in the
    // order they arrived.
    void attach(NotchViewModel* model, NotchHost* host, QObject* hostObject);
    bool isReady() const;
    // Runs `task` now when ready, else once the controller attaches.
    void whenReady(std::function<void()> task);

    // Executes one command; true when it was handled. Before the controller attached,
    // false without a sound.
    bool perform(const NotchCommand& command);

    // Parses each URL in order: a bad one beeps at once, a good one is performed (after
    // the current event) once the actions are ready. Returns without waiting for them.
    void handleURLs(const QStringList& urls);

private:
    void beep() const;

    std::function<void()> beep_;
    QPointer<NotchViewModel> model_;
    NotchHost* host_ = nullptr;
    QPointer<QObject> hostObject_;
    std::vector<std::function<void()>> waiters_;
};

}  // namespace orbly
