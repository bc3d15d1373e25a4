#pragma once

#include "kit/notch/hot_key_map.h"
#include "platform/input/input_error.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>

namespace orbly {

namespace platform {
class GlobalHotKeys;
}

// The user's global shortcuts (one per jar's tab, the panel toggle and the palette),
// registered with the desktop so they work whichever program is in front. Each binding
// gets the id of its place among the bindings sorted by target name, counted from 1, so
// a binding the desktop refuses leaves the others' ids alone. While suspended (a
// shortcut recorder waits for keys) presses are ignored. Main thread only.
class HotKeyCenter : public QObject {
    Q_OBJECT
public:
    explicit HotKeyCenter(platform::GlobalHotKeys& keys, QObject* parent = nullptr);
    ~HotKeyCenter() override;

    // Called with the target of each press; set by the notch controller.
    std::function<void(const HotKeyTarget&)> onPress = [](const HotKeyTarget&) {};
    // The bindings to register.
    HotKeyMap map;
    bool suspended = false;

    // The bindings the last apply could not register, by target, with the desktop's reason.
    using Refusals = std::map<HotKeyTarget, platform::InputError>;

    // Registers every binding of `map`, replacing what was registered. A chord the
    // desktop refuses (most often because another program holds it) is logged and left
    // out; the refusals are returned and kept for the settings to show.
    Refusals apply();
    void unregisterAll();

    // What the last apply refused; unregistering alone keeps it, as the map is unchanged.
    const Refusals& refusals() const { return refusals_; }

    // The registered bindings by id.
    const std::map<std::uint32_t, HotKeyTarget>& targets() const { return targets_; }
    // A press of an id, as the desktop reports it.
    void press(std::uint32_t id);

signals:
    // The refusals of an apply differ from the previous one's.
    void refusalsChanged();

private:
    QPointer<platform::GlobalHotKeys> keys_;
    std::map<std::uint32_t, HotKeyTarget> targets_;
    Refusals refusals_;
    QMetaObject::Connection handler_;
};

}  // namespace orbly
