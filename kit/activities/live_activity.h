#pragma once

#include "kit/activities/activity_source.h"
#include "kit/activities/battery_alert_kind.h"
#include "kit/activities/bluetooth_kind.h"
#include "kit/activities/custom_activity.h"
#include "kit/activities/download_activity.h"
#include "kit/activities/drive_activity.h"
#include "kit/calls/call_transcript_activity.h"
#include "kit/dictation/dictation_activity.h"
#include "kit/timers/focus_phase.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace orbly {

// One live activity: what one source has to show in the ears and peeks beside the notch.
// Instants named `…At` are seconds since 2001-01-01 00:00:00 UTC; `start`, `end` and `due`
// are calendar dates. Texts compare by canonical equivalence, numbers numerically (a NaN
// equals nothing), dates by their instant.
class LiveActivity {
public:
    struct Charging {
        int percent = 0;
        bool isCharging = false;
        bool operator==(const Charging&) const = default;
    };
    struct Bluetooth {
        QString name;
        BluetoothKind kind = BluetoothKind::generic;
        std::optional<int> battery;  // percent; absent when the device reports none
        bool connected = false;
        bool operator==(const Bluetooth& other) const;
    };
    struct Timer {
        QString label;
        double endsAt = 0;
        double duration = 0;
        bool operator==(const Timer& other) const;
    };
    struct NowPlaying {
        QString title;
        QString artist;
        bool isPlaying = false;
        bool operator==(const NowPlaying& other) const;
    };
    struct Meeting {
        QString title;
        QDateTime start;
        QDateTime end;
        bool hasLink = false;  // the event carries a join link
        bool operator==(const Meeting& other) const;
    };
    struct Volume {
        double level = 0;  // 0...1
        bool muted = false;
        bool operator==(const Volume&) const = default;
    };
    struct Focus {
        FocusPhase phase = FocusPhase::work;
        int session = 1;
        double endsAt = 0;
        double duration = 0;
        bool operator==(const Focus&) const = default;
    };
    struct Reminder {
        QString title;
        QDateTime due;
        bool operator==(const Reminder& other) const;
    };
    struct DownloadFinished {
        QString name;
        QString path;
        std::int64_t bytes = 0;
        bool operator==(const DownloadFinished& other) const;
    };
    struct BatteryAlert {
        int percent = 0;
        BatteryAlertKind kind = BatteryAlertKind::low;
        bool operator==(const BatteryAlert&) const = default;
    };
    struct CapsLock {
        bool on = false;
        bool operator==(const CapsLock&) const = default;
    };

    // The cases, in the order of Payload's alternatives.
    enum class Kind {
        charging,
        bluetooth,
        timer,
        nowPlaying,
        meeting,
        volume,
        focus,
        reminder,
        download,
        downloadFinished,
        drive,
        batteryAlert,
        capsLock,
        custom,
        dictation,
        callTranscript,
    };

    using Payload = std::variant<Charging, Bluetooth, Timer, NowPlaying, Meeting, Volume, Focus, Reminder,
                                 DownloadActivity, DownloadFinished, DriveActivity, BatteryAlert, CapsLock,
                                 CustomActivity, DictationActivity, CallTranscriptActivity>;

    // Built from any one payload: `LiveActivity activity = LiveActivity::Timer{…};`.
    template <typename T>
        requires std::is_constructible_v<Payload, T&&> &&
                 (!std::is_same_v<std::remove_cvref_t<T>, LiveActivity>)
    LiveActivity(T&& payload) : payload_(std::forward<T>(payload)) {}

    Kind kind() const { return static_cast<Kind>(payload_.index()); }
    const Payload& payload() const { return payload_; }
    // The payload when the activity is of that case, else null.
    template <typename T>
    const T* get() const {
        return std::get_if<T>(&payload_);
    }

    // The source the activity belongs to; download and downloadFinished both give
    // download, batteryAlert gives battery. No activity gives privacy.
    ActivitySource source() const;
    // Whether and how strongly the activity claims an ear; 0 keeps it out of the ears.
    int earPriority() const;
    // How long a peek of the activity stays on screen, in seconds.
    double peekDuration() const;
    // Whether its peek carries action buttons.
    bool hasPeekActions() const;
    // Whether it may sit in an ear at all.
    bool belongsInEar() const;

    // True when `a` goes before `b` in the ears: higher priority first, then the source
    // whose name sorts lower by code point.
    static bool earOrder(const LiveActivity& a, const LiveActivity& b);

    bool operator==(const LiveActivity&) const = default;

private:
    Payload payload_;
};

}  // namespace orbly
