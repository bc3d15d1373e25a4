#pragma once

#include "kit/notch/notch_message.h"
#include "kit/notch/notch_tab.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace orbly {

class NotchPanel;

// How the notch actions, the panel keyboard and the features see the notch controller.
class NotchHost {
public:
    virtual ~NotchHost() = default;
    // The panel is open (the hover machine reports open).
    virtual bool isOpen() const = 0;
    // The panel on the display that hosts the notch; null while there is none.
    virtual NotchPanel* panel() const = 0;
    // Opens the panel, on a tab when given; with `focus` the panel takes the keyboard.
    // An unusable notch (no display, full screen, asleep) beeps instead.
    virtual void open(std::optional<NotchTab> tab, bool focus) = 0;
    // Closes the panel (and a timer alert in it).
    virtual void dismiss() = 0;
    // Shows the message in the notch for its seconds; false when the notch is open or
    // cannot show anything now.
    virtual bool showMessage(const NotchMessage& message) = 0;
};

// A host held weakly: null once the object behind it is gone.
class NotchHostRef {
public:
    NotchHostRef() = default;
    NotchHostRef(NotchHost* host, QObject* object) : host_(host), object_(object) {}

    NotchHost* get() const { return object_ ? host_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    NotchHost* operator->() const { return get(); }

private:
    NotchHost* host_ = nullptr;
    QPointer<QObject> object_;
};

}  // namespace orbly
