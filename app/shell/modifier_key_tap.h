#pragma once

#include "app/shell/key_tap_lease.h"
#include "kit/dictation/modifier_hold_detector.h"
#include "platform/input/key_event_tap.h"

#include <QMetaObject>
#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace orbly {

// Watches the keyboard of the whole desktop, without taking a key, for a hold of the
// dictation trigger (Fn or right Option alone) and reports its press, release or abort
// to the dictation feature. The app's delegate owns one (`modifierKeyTap`). Main thread only.
class ModifierKeyTap : public QObject {
    Q_OBJECT
public:
    explicit ModifierKeyTap(platform::KeyEventTap* tap, QObject* parent = nullptr);
    ~ModifierKeyTap() override;

    // Called with each press, release or abort of the hold.
    std::function<void(ModifierHoldDetector::Event)> onEvent = [](ModifierHoldDetector::Event) {};

    // Watches this key; false (logged) when the keyboard cannot be watched for it. A
    // shortcut trigger needs no tap: it stops the tap and answers true.
    bool start(DictationTriggerKey key);
    void stop();
    bool isRunning() const { return key_.has_value(); }
    const std::optional<DictationTriggerKey>& key() const { return key_; }
    const ModifierHoldDetector& detector() const { return detector_; }

    // Whether the desktop gives the Fn key an action of its own; none does here.
    static bool fnKeyHasSystemAction();
    // The detector's flag bits for the tap's flags.
    static std::uint64_t detectorFlags(platform::ModifierFlags flags);

private:
    void report(std::optional<ModifierHoldDetector::Event> event);

    KeyTapLease lease_;
    std::optional<DictationTriggerKey> key_;
    ModifierHoldDetector detector_;
    std::vector<QMetaObject::Connection> connections_;
};

}  // namespace orbly
